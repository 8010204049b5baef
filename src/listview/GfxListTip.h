// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxListTip: the tip that shows the whole text of a cut-off title cell of the report list, with
// the hint line under it, inside a thin border. A tool-tip window (above the others, never managed
// by the window manager) that never takes the focus and lets every
// click, double-click, wheel turn and move through to the list underneath, so a double-click on a
// title under its tip still opens the item. It never grabs the pointer: the list hides it when the
// pointer leaves the hover area, on a key press and on scrolling.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <string_view>

namespace kelvo {

class CGfxListView;

class CGfxListTip : public QWidget {
    Q_OBJECT

public:
    // The hidden tip of `list` (its parent: the tip goes with the list).
    explicit CGfxListTip(CGfxListView* list);

    // Shows the tip over `cell` (viewport coordinates of the list) for `text` (GBK) drawn
    // `offset` pixels right of the cell's left edge, when the text does not fit in the cell.
    // Returns true when the tip is shown.
    bool ShowTip(const QRect& cell, std::string_view text, int offset);
    // True while `globalPos` lies in the area the pointer may move in without closing the tip.
    bool InHoverArea(const QPoint& globalPos) const;
    QString Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CGfxListView* m_pList;
    QRect m_rcHover;  // tip coordinates
    QString m_text;
};

}  // namespace kelvo
