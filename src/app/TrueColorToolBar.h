// SPDX-License-Identifier: GPL-3.0-or-later
// CTrueColorToolBar: the frame's four sort buttons (commands 32771, 32774, 32775, 32776: score,
// price, sales, rebate). They start with toolbar 130's own 16x16 pictures; LoadTrueColorToolBar
// replaces them with the 24-bit strips, cut into button-wide pictures whose transparent colour is
// the strip's first pixel in memory (the bottom-left one of the bottom-up bitmap). The strips hold
// three pictures and six empty cells, so the fourth button shows no picture. The buttons carry no
// text and no tool tip; a click raises the button's command.
#pragma once

#include <QImage>
#include <QList>
#include <QToolBar>

class QAction;
class QToolButton;

namespace kelvo::app {

class CTrueColorToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit CTrueColorToolBar(QWidget* parent = nullptr);

    // Replaces the pictures: normal, hot (under the mouse) and, when `disabledId` is not 0,
    // disabled, each from its strip. True only when every attempted strip loaded; a failed step
    // leaves what was there before it.
    bool LoadTrueColorToolBar(int buttonWidth, int normalId, int hotId, int disabledId);

    // The action and the button of a command (null for another id).
    QAction* CommandAction(int command) const;
    QToolButton* CommandButton(int command) const;

signals:
    void commandTriggered(int command);

private:
    // Cuts the strip `id` at every pixel ratio the toolbar's icons carry into `mode`'s pictures.
    bool LoadStrip(int id, int buttonWidth, QIcon::Mode mode, bool firstPixelMask);
    void ApplyIcons();

    QList<QAction*> m_actions;
    // Per mode (Normal, Disabled, Active), per pixel ratio: the cut pictures.
    QList<QList<QImage>> m_pictures[3];
};

}  // namespace kelvo::app
