// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxPopupMenu: a popup menu whose items Kelvo paints itself: an image box at each item's left
// edge with the item's picture cut from a 16x16 toolbar strip (none for a command the strip does
// not hold), raised when the item is under the pointer, embossed when the item is disabled;
// separators as an etched line 6 pixels high; a text split at its first tab into a left and a
// right-aligned part; the default item in bold. Items are enabled through the target's
// command-update routing: a command nobody handles is greyed out.
//
// Use: add the items (each action's data() is its command id), LoadToolBarImages,
// ConvertToOwnerDraw, UpdateMenuUI, then exec.
#pragma once

#include <QHash>
#include <QImage>
#include <QMenu>
#include <QSize>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kelvo {

class CGfxPopupMenu : public QMenu {
    Q_OBJECT

public:
    // The command-update routing of a target window: nullopt when the window has no handler for
    // the command, else whether it is enabled.
    using CommandUpdate = std::function<std::optional<bool>(int command)>;

    explicit CGfxPopupMenu(QWidget* parent = nullptr);
    ~CGfxPopupMenu() override;

    // The images of the toolbar `id` of the resource library (its strip and its command list);
    // false when there is no such toolbar, and the menu then shows no images.
    bool LoadToolBarImages(int id);
    // The same from a strip of images `imageSize` wide side by side, one per non-zero command
    // (0 marks a separator of the toolbar and has no image); pixels of the colour `key` are
    // transparent.
    bool LoadToolBarImages(const QImage& strip, QSize imageSize, std::span<const int> commands,
                           QRgb key);
    // Gives every item of `menu` (this menu or one of its sub-menus), recursively, its image.
    void ConvertToOwnerDraw(QMenu* menu);
    // Enables or disables every command item of `menu`, recursively, by `update`.
    static void UpdateMenuUI(QMenu* menu, const CommandUpdate& update);

    // The image index of a command in the loaded strip, -1 when it has none.
    int ImageIndexOf(int command) const;
    QSize ImageSize() const { return m_imageSize; }

private:
    QSize m_imageSize{20, 20};
    std::vector<QImage> m_images;
    QHash<int, int> m_commandMap;  // command id -> image index
};

}  // namespace kelvo
