// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxRowPresenter: what a report list's owner adds to the rows beyond their text: the colour of a
// row, the pictures of a cell, and what a cell says in words to a screen reader; and
// CGfxCellCanvas, the painted cell as the owner sees it. The list stays general: it knows where
// and when to paint or speak, its owner knows what a row means.
#pragma once

#include <QColor>
#include <QRect>

#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace kelvo {

class CGfxListView;

// One cell while the list paints it. Valid only during the call it is passed to.
class CGfxCellCanvas {
public:
    CGfxCellCanvas(QPainter& painter, const CGfxListView& list, int row, int position,
                   const QRect& cell, const QColor& under)
        : m_painter(painter),
          m_list(list),
          m_row(row),
          m_position(position),
          m_cell(cell),
          m_under(under) {}

    int Row() const { return m_row; }
    // The header position, which is the number of the cell it shows.
    int Position() const { return m_position; }
    // The cell's rectangle in the viewport: its full column width and the row's height.
    const QRect& Rect() const { return m_cell; }
    // Another cell of the same row, as GBK text.
    std::string_view Text(int cell) const;

    // The width of one of the program's pictures (an art id), in device-independent pixels.
    int PictureWidth(int id) const;
    // Draws a picture with its left edge at `x`, centred in the cell's height, combined with the
    // row's colour by AND, so that white leaves the row's colour. A picture that cannot be
    // loaded is not drawn.
    void DrawPicture(int id, int x) const;

private:
    QPainter& m_painter;
    const CGfxListView& m_list;
    int m_row;
    int m_position;
    QRect m_cell;
    QColor m_under;
};

class CGfxRowPresenter {
public:
    virtual ~CGfxRowPresenter() = default;
    // The colour under a row's cells; none keeps the list's alternating colours.
    virtual std::optional<QColor> RowColour(const CGfxListView& list, int row) const = 0;
    // Draws a cell's pictures, after its text.
    virtual void PaintCellPictures(const CGfxCellCanvas& cell) const = 0;
    // What the cell at header position `position` says in words (GBK), pictures included.
    virtual std::string CellWords(const CGfxListView& list, int row, int position) const = 0;
};

}  // namespace kelvo
