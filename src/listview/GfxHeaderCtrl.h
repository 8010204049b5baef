// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxHeaderCtrl: the header row of the report list. It paints its sections itself (button face,
// text with ellipsis, the sort arrow drawn from the list's own sort state), and it keeps the user
// from resizing fixed-width columns: no divider drag, no auto-size on a double-click, and the arrow
// cursor near their dividers. Columns that may be resized cannot be made narrower than 16 pixels
// by dragging, except the first.
//
// Masks, indexed by column id (ColumnBit): direction (bit set: the last sort by that column was
// ascending, so the next one is descending), no-arrow and fixed-width. Applying a column manager
// only adds bits to them.
#pragma once

#include <QHeaderView>

#include <cstdint>

#include "listview/GfxListDefs.h"

namespace kelvo {

class CGfxHeaderCtrl : public QHeaderView {
    Q_OBJECT

public:
    static constexpr int kMinDragWidth = 16;

    explicit CGfxHeaderCtrl(QWidget* parent = nullptr);

    // Records the sort column and direction, sets (ascending) or clears the column's direction
    // bit, has the header draw the section itself, repaints. Returns the previous sort column.
    int SetSortImage(int position, bool ascending);
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsSortAscending() const { return m_bSortAscending; }

    std::uint32_t GetDirectionMask() const { return m_dwDirectionMask; }
    std::uint32_t GetNoArrowMask() const { return m_dwNoArrowMask; }
    std::uint32_t GetFixedWidthMask() const { return m_dwFixedWidthMask; }
    // Adds bits to the three masks and re-applies the resize rule of every section.
    void AddMasks(std::uint32_t direction, std::uint32_t noArrow, std::uint32_t fixedWidth);
    void UpdateResizeModes();

    // Column reordering by dragging header items.
    void SetDragEnabled(bool enabled);

    // Whether the user may resize at this x (header coordinates): false within half a cursor
    // width of the right edge of a fixed-width column.
    bool IsResizeAllowedAt(int x) const;
    bool IsResizeAllowed() const { return m_bResizeAllowed; }

    // The column id of a section (a section is a header position).
    ColumnId ColumnIdOf(int logicalIndex) const;
    bool IsFixedWidth(int logicalIndex) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void OnSectionResized(int logicalIndex, int oldSize, int newSize);

    std::uint32_t m_dwDirectionMask = 0;
    std::uint32_t m_dwNoArrowMask = 0;
    std::uint32_t m_dwFixedWidthMask = 0;
    int m_nSortColumn = -1;
    bool m_bSortAscending = false;
    bool m_bResizeAllowed = true;
    bool m_bArrowCursorSet = false;
    bool m_bUserDrag = false;
    bool m_bRefusing = false;
    int m_nPressedSection = -1;
};

}  // namespace kelvo
