// SPDX-License-Identifier: GPL-3.0-or-later
// GfxListDefs: the vocabulary the report list shares with its owner: column definitions and their
// flags, the list's style bits and item states, and the ExInfo record through which the list asks
// its owner how to show a cell (or lets it draw into a row's band or take an edited value).
//
// Texts that cross this boundary (cells, captions, edited values) are GBK bytes, as everywhere in
// Kelvo's core; the list converts them for painting only.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace kelvo {

class CGfxListView;

// --- Column flags (ColDef::flags) -----------------------------------------------------------
// Bits above COLDEF_HEADERIMAGE are carried and stored but do nothing.
inline constexpr std::uint32_t COLDEF_COMBO = 0x001;       // focus cell opens a drop-down list
inline constexpr std::uint32_t COLDEF_COMBOEDIT = 0x002;   // ... whose text is editable
inline constexpr std::uint32_t COLDEF_EDIT = 0x004;        // focus cell opens a text editor
inline constexpr std::uint32_t COLDEF_NUMERIC = 0x008;     // header sort compares integers
inline constexpr std::uint32_t COLDEF_DOTNUMERIC = 0x010;  // integers after removing every '.'
inline constexpr std::uint32_t COLDEF_SORTABLE = 0x020;    // a header click sorts by the column
inline constexpr std::uint32_t COLDEF_IMAGE = 0x040;       // with GLS_IMAGECELLS: cell text = image
inline constexpr std::uint32_t COLDEF_NOSORTARROW = 0x080;  // the header draws no sort arrow
inline constexpr std::uint32_t COLDEF_FIXEDWIDTH = 0x100;   // the user cannot resize the column
inline constexpr std::uint32_t COLDEF_HEADERIMAGE = 0x200;  // header text becomes "<image>_"

// A column's id: the number a stored layout and the column masks know the column by. It is not
// the column's place in the header: the column at header position n shows a row's cell n,
// whatever its id (positions and cells are one number, ids are another).
enum class ColumnId : int {};
inline constexpr ColumnId kNoColumnId{-1};

// One column the list knows. Texts are GBK; "none" (nullopt) and the empty text are distinct.
struct ColDef {
    ColumnId id{};  // id mod 32 is the column's bit in every column mask
    int align = 0;  // 0 left, 1 right, 2 centre
    int width = 0;  // pixels when applied; 0 keeps the column invisible
    int image = -1;
    std::uint32_t flags = 0;
    std::optional<std::string> text;    // header text
    std::optional<std::string> textdt;  // second text: stored and restored, never shown
    std::optional<std::string> descr;   // description: stored and restored, never shown
};

// The horizontal alignment of a column's format (its low two bits: 0 left, 1 right, 2 centre),
// shared by the painted and the printed list.
inline Qt::Alignment ColumnAlignment(int format) {
    switch (format & 3) {
        case 1:
            return Qt::AlignRight;
        case 2:
            return Qt::AlignHCenter;
        default:
            return Qt::AlignLeft;
    }
}

// Bit of a column id in the per-column masks.
inline constexpr std::uint32_t ColumnBit(ColumnId id) {
    return std::uint32_t{1} << (static_cast<std::uint32_t>(id) & 31u);
}

// --- List style bits (CGfxListView::ModifyListStyle) ----------------------------------------
inline constexpr std::uint32_t GLS_VGRID = 0x0002;        // vertical grid line after every cell
inline constexpr std::uint32_t GLS_HGRID = 0x0004;        // horizontal grid line under every row
inline constexpr std::uint32_t GLS_SORTONCLICK = 0x0008;  // header clicks sort the rows
inline constexpr std::uint32_t GLS_EXINFO = 0x0010;       // cells are formatted by the owner
inline constexpr std::uint32_t GLS_IMAGECELLS = 0x0020;   // COLDEF_IMAGE cells draw an image
inline constexpr std::uint32_t GLS_MULTIEDIT = 0x0040;    // an edit applies to every selected row
inline constexpr std::uint32_t GLS_ROWENDHOOK = 0x0080;   // the owner draws each row's bottom edge
inline constexpr std::uint32_t GLS_CELLTIPS = 0x0100;     // tips over cut-off cells
inline constexpr std::uint32_t GLS_EXINFOROW = 0x0200;    // only the first column is queried
inline constexpr std::uint32_t GLS_ENTERDBLCLK = 0x0800;  // Enter notifies a double-click
inline constexpr std::uint32_t GLS_ENTEREDIT = 0x1000;    // Enter opens the focus cell's editor
inline constexpr std::uint32_t GLS_SCROLLBARS = 0x2000;   // no horizontal scrolling while empty
inline constexpr std::uint32_t GLS_CELLFOCUS = 0x4000;    // the focus cell is marked
inline constexpr std::uint32_t kInitialListStyle = 0x793F;

// --- Item states (CGfxListView::SetItemState / GetItemState) --------------------------------
inline constexpr unsigned GLIS_FOCUSED = 0x0001;
inline constexpr unsigned GLIS_SELECTED = 0x0002;
inline constexpr unsigned GLIS_CUT = 0x0004;
inline constexpr unsigned GLIS_DROPHILITED = 0x0008;
inline constexpr unsigned GLIS_OVERLAYMASK = 0x0F00;     // overlay image index, bits 8 to 11
inline constexpr unsigned GLIS_STATEIMAGEMASK = 0xF000;  // state image index, bits 12 to 15

// --- The owner query ------------------------------------------------------------------------
inline constexpr int NTEX_CELLFORMAT = 0;   // a cell is drawn or printed: answer font and colour
inline constexpr int NTEX_COMBOITEMS = 1;   // an in-place drop-down opens: fill `items`
inline constexpr int NTEX_SETVALUE = 2;     // an editor commits: nonzero takes `text`
inline constexpr int NTEX_ROWEND = 3;       // draw the row's bottom edge into dc/rect
inline constexpr int NTEX_AUTOPREVIEW = 4;  // draw into the row's band dc/rect
inline constexpr int NTEX_CELLTIP = 5;      // the pointer rests on a cell: answer its tip `text`

inline constexpr std::uint32_t EXF_BOLD = 0x01;
inline constexpr std::uint32_t EXF_ITALIC = 0x02;
inline constexpr std::uint32_t EXF_UNDERLINE = 0x04;
inline constexpr std::uint32_t EXF_FONT = 0x08;       // use `font`
inline constexpr std::uint32_t EXF_TEXTCOLOR = 0x10;  // use `textColor`
inline constexpr std::uint32_t EXF_BKCOLOR = 0x20;    // carried; the list never uses it
inline constexpr std::uint32_t EXF_TWOLINES = 0x40;   // the text is two lines, "\r\n" between

// One query to the owner. The owner answers by setting fields and returning nonzero.
struct ExInfo {
    int code = -1;
    int ctrlId = -1;  // the list's control-id override, or its own id
    int row = 0;
    ColumnId columnId{};  // kNoColumnId for the row queries NTEX_ROWEND and NTEX_AUTOPREVIEW
    std::uint32_t itemData = 0;
    std::uint32_t flags = 0;  // EXF_* answer flags
    QColor textColor;
    QColor bkColor;
    QFont font;
    // NTEX_CELLFORMAT answer: 1 draws a small red up arrow, -1 a green down arrow at the right
    // edge of the cell's first line (the list marks nothing else with an arrow).
    int trendMarker = 0;
    std::string text;                // GBK: the current cell text or the committed value
    std::vector<std::string> items;  // GBK texts for NTEX_COMBOITEMS
    QPainter* dc = nullptr;          // NTEX_ROWEND and NTEX_AUTOPREVIEW only
    QRect rect;
};

// Called synchronously on the GUI thread; must not keep the record. Nonzero = answered.
using ExInfoCallback = std::function<int(CGfxListView* owner, ExInfo& info)>;

}  // namespace kelvo
