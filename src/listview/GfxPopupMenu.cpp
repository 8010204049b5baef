// SPDX-License-Identifier: GPL-3.0-or-later
#include "listview/GfxPopupMenu.h"

#include <QAction>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

#include "ResourceIds.h"
#include "art/KelvoArt.h"

namespace kelvo {

namespace {

// Paints the items of a CGfxPopupMenu from their style options: the action's icon is the item's
// image, its text may hold a tab, the default item comes with menuItemType DefaultItem.
class PopupMenuStyle : public QProxyStyle {
public:
    // Keeps the menu only to ask it for its image size when measuring and painting; the style does
    // not own it.
    explicit PopupMenuStyle(const CGfxPopupMenu* menu) : m_menu(menu) {}

    // Measures a menu item. A separator is 10 by 6, an item without text 100 wide and the image
    // height plus 5 high. Any other item is as high as the larger of the image height plus 5 and
    // its font's line height, and as wide as its text plus 17 plus a square image box of the
    // larger of the image width and that height. With 16 by 16 images, a line height of 15 and 80
    // pixels of text: 21 high, 80 + 17 + 21 = 118 wide.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const QSize image = m_menu->ImageSize();
        if (item->menuItemType == QStyleOptionMenuItem::Separator) return {10, 6};
        if (item->text.isEmpty()) return {100, image.height() + 5};
        const QFontMetrics metrics(ItemFont(*item));
        // A tab is measured as four spaces, leaving a gap between the label and the right-aligned
        // part that drawControl puts after the tab.
        const QString text = QString(item->text).replace(QLatin1Char('\t'), QStringLiteral("    "));
        const int height = std::max(image.height() + 5, metrics.height());
        return {metrics.horizontalAdvance(text) + 17 + std::max(image.width(), height), height};
    }

    // One pixel of margin on every side of the item column inside a two-pixel panel frame; other
    // metrics come from the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_MenuHMargin:
            case PM_MenuVMargin:
                return 1;
            case PM_MenuPanelWidth:
                return 2;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QPalette& pal = item->palette;
        const QColor menuBk = pal.color(QPalette::Window);
        const QColor shadow = pal.color(QPalette::Dark);
        const QColor light = pal.color(QPalette::Light);
        const QRect r = item->rect;
        painter->save();
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            painter->fillRect(r, menuBk);
            painter->setPen(shadow);
            painter->drawLine(r.left() + 2, r.top() + 2, r.right() - 2, r.top() + 2);
            painter->setPen(light);
            painter->drawLine(r.left() + 2, r.top() + 3, r.right() - 2, r.top() + 3);
            painter->restore();
            return;
        }
        const bool selected = item->state & State_Selected;
        const bool enabled = item->state & State_Enabled;
        // The image box is a square as high as the row at its left; the text starts 2 pixels to
        // its right and runs to the row's right edge. For a row 120 wide and 21 high at x 0: box 0
        // to 20, text from 22, 98 wide.
        const QRect box(r.left(), r.top(), r.height(), r.height());
        QRect textArea(box.right() + 2, r.top(), r.right() - box.right() - 1, r.height());
        const bool hasImage = !item->icon.isNull();
        const QColor fill = selected ? pal.color(QPalette::Highlight) : menuBk;
        // With an image the box keeps the menu background while only the text area takes the
        // highlight; without one the whole row does.
        painter->fillRect(hasImage ? textArea : r, fill);
        if (hasImage) {
            painter->fillRect(box, menuBk);
            // A selected, enabled item's image box looks raised: light lines top and left, dark
            // lines bottom and right.
            if (selected && enabled) {
                painter->setPen(light);
                painter->drawLine(box.topLeft(), box.topRight());
                painter->drawLine(box.topLeft(), box.bottomLeft());
                painter->setPen(shadow);
                painter->drawLine(box.bottomLeft(), box.bottomRight());
                painter->drawLine(box.topRight(), box.bottomRight());
            }
            const QSize size = m_menu->ImageSize();
            const QPixmap pixmap =
                item->icon.pixmap(size, enabled ? QIcon::Normal : QIcon::Disabled);
            // Centres the icon, rendered at the menu's image size, in the square box.
            const QPoint at(box.left() + (box.width() - size.width()) / 2,
                            box.top() + (box.height() - size.height()) / 2);
            painter->drawPixmap(at, pixmap);
        }
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
            // The sub-menu's arrow in the 15 pixels kept free at the right.
            QStyleOption arrow = *item;
            // A 9 by 9 arrow 13 pixels in from the right, centred vertically, in the text colour
            // the item's state calls for.
            arrow.rect = QRect(r.right() - 13, r.top() + (r.height() - 9) / 2, 9, 9);
            arrow.palette.setColor(
                QPalette::ButtonText,
                pal.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
            proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
        }
        painter->setFont(ItemFont(*item));
        // Two pixels of padding after the box, and the 15 pixels at the right kept clear for a
        // sub-menu arrow even when there is none.
        textArea.adjust(2, 0, -15, 0);
        const auto drawText = [&](const QRect& area, const QColor& colour) {
            painter->setPen(colour);
            const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
            const qsizetype tab = item->text.indexOf(QLatin1Char('\t'));
            // Text after the first tab is drawn right-aligned in the same area, as a shortcut
            // column; without a tab, any tabs are expanded.
            if (tab >= 0) {
                painter->drawText(area, flags | Qt::AlignLeft, item->text.left(tab));
                painter->drawText(area, flags | Qt::AlignRight, item->text.mid(tab + 1));
            } else {
                painter->drawText(area, flags | Qt::AlignLeft | Qt::TextExpandTabs, item->text);
            }
        };
        if (enabled) {
            drawText(textArea,
                     pal.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
        } else if (selected) {
            drawText(textArea, menuBk);
        } else {
            drawText(textArea.translated(1, 1), light);
            drawText(textArea, pal.color(QPalette::Disabled, QPalette::WindowText));
        }
        painter->restore();
    }

private:
    // The default item is bold, both when measured and when drawn, so its row is sized for the
    // wider text.
    static QFont ItemFont(const QStyleOptionMenuItem& item) {
        QFont font = item.font;
        if (item.menuItemType == QStyleOptionMenuItem::DefaultItem) font.setBold(true);
        return font;
    }

    const CGfxPopupMenu* m_menu;
};

}  // namespace

CGfxPopupMenu::CGfxPopupMenu(QWidget* parent) : QMenu(parent) {
    // The style is parented to the menu so it is deleted with it; ConvertToOwnerDraw hands the
    // same style to sub-menus.
    auto* style = new PopupMenuStyle(this);
    style->setParent(this);
    setStyle(style);
}

CGfxPopupMenu::~CGfxPopupMenu() = default;

bool CGfxPopupMenu::LoadToolBarImages(int id) {
    // Only the menu toolbar bitmap is known; any other id, a missing entry or an empty rendering
    // answers false and leaves the current images as they are.
    if (id != res::IDB_MENU_TOOLBAR) return false;
    const art::Entry* entry = art::Find(art::Type::Bitmap, id);
    if (!entry) return false;
    // Rendered at the screen's pixel ratio, so the images stay sharp on a HiDPI screen.
    const QImage strip = art::Render(*entry, devicePixelRatioF());
    if (strip.isNull()) return false;
    return LoadToolBarImages(strip, QSize(16, 16), res::kMenuToolbarCommands, entry->key.rgb());
}

bool CGfxPopupMenu::LoadToolBarImages(const QImage& strip, QSize imageSize,
                                      std::span<const int> commands, QRgb key) {
    // Replaces every image and command mapping, even when the strip yields fewer pictures than
    // commands.
    if (strip.isNull() || imageSize.isEmpty()) return false;
    m_imageSize = imageSize;
    m_images.clear();
    m_commandMap.clear();
    const QList<QImage> pictures = art::CutStrip(strip, imageSize.width(), key);
    int index = 0;
    // Pictures are taken in strip order for the non-zero commands; a zero command takes none. With
    // commands {10, 0, 11} and two pictures, 10 gets picture 0 and 11 picture 1. Once the pictures
    // run out, the remaining commands get no image, yet the call still answers true.
    for (const int command : commands) {
        if (command == 0) continue;
        if (index >= pictures.size()) break;  // the strip holds no more pictures
        m_images.push_back(pictures[index]);
        m_commandMap.insert(command, index);
        ++index;
    }
    return true;
}

// -1 for a command that has no picture.
int CGfxPopupMenu::ImageIndexOf(int command) const { return m_commandMap.value(command, -1); }

// Walks the menu and its sub-menus; an action that leads to a sub-menu gets no icon itself. Any
// other action whose data is an integer command with a picture shows it; the rest lose their icon.
void CGfxPopupMenu::ConvertToOwnerDraw(QMenu* menu) {
    if (!menu) return;
    if (menu != this) menu->setStyle(style());
    const QList<QAction*> actions = menu->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QAction* action = *it;
        if (QMenu* sub = action->menu()) {
            ConvertToOwnerDraw(sub);
            continue;
        }
        if (action->isSeparator()) continue;
        bool ok = false;
        const int command = action->data().toInt(&ok);
        const int image = ok ? ImageIndexOf(command) : -1;
        action->setIcon(image >= 0
                            ? QIcon(QPixmap::fromImage(m_images[static_cast<std::size_t>(image)]))
                            : QIcon());
        action->setIconVisibleInMenu(image >= 0);
    }
}

// Asks `update` about each command action in the menu and its sub-menus. An action is disabled
// when its data is not an integer, when there is no callback, or when the callback gives no
// answer. Separators and sub-menu entries are left as they are.
void CGfxPopupMenu::UpdateMenuUI(QMenu* menu, const CommandUpdate& update) {
    if (!menu) return;
    const QList<QAction*> actions = menu->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QAction* action = *it;
        if (QMenu* sub = action->menu()) {
            UpdateMenuUI(sub, update);
            continue;
        }
        if (action->isSeparator()) continue;
        bool ok = false;
        const int command = action->data().toInt(&ok);
        const std::optional<bool> enabled = ok && update ? update(command) : std::nullopt;
        action->setEnabled(enabled.value_or(false));
    }
}

}  // namespace kelvo
