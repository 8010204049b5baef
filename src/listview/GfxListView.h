// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxListView: Kelvo's report list. Rows of GBK text cells under a header, every row painted by
// the list's own code (alternating row colours, the selection colour, grid lines, the band under
// each row, the focus cell and the dotted focus frame); the owner is asked how to format each cell
// (font, colour, a trend arrow, two lines) and for a cell's tip through the ExInfo exchange, and
// colours rows, paints a cell's pictures and words a cell through a CGfxRowPresenter. Sorting by
// header clicks, stored column layouts through a CGfxColumnManager, printing as a paged table,
// and a table a screen reader reads (GfxListAccessible.h).
//
// It knows nothing of searches: an owner (the result view) fills the rows, answers the queries and
// acts on the notifications (double-click, right button, Enter).
//
// Built on QTreeView rather than an own scroll area: it brings scrolling, row selection with the
// keyboard and mouse, and painting of only the exposed rows; with uniform row heights a list of
// 100,000 rows paints as fast as a short one. The flat model (CGfxListModel) keeps the rows; the
// whole row is painted by drawRow. Qt's cell copy, select-all and type-ahead are switched off, the
// header and the sort are the list's own, and nothing is sorted until the user or the owner asks.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listview/GfxListDefs.h"

class QHelpEvent;
class QPrinter;

namespace kelvo {

class CGfxCellCanvas;
class CGfxColumnManager;
class CGfxHeaderCtrl;
class CGfxRowPresenter;
class CGfxListTip;
class CGfxListModel;

class CGfxListView : public QTreeView {
    Q_OBJECT

public:
    // Header format bit of columns the header paints itself (all columns of a column manager).
    static constexpr int kHeaderOwnerDraw = 0x8000;

    // One list column as the column manager inserts it.
    struct ColumnSpec {
        std::string heading;  // GBK
        int format = 0;       // alignment (0 left, 1 right, 2 centre) | kHeaderOwnerDraw
        int width = 0;
        ColumnId id{};
    };
    // Per-column flag masks, bit (id mod 32): ColumnBit. The first six belong to the list and are
    // replaced when a manager is applied; the last three belong to the header and only gain bits.
    struct ColumnMasks {
        std::uint32_t combo = 0, comboEdit = 0, edit = 0, numeric = 0, dotNumeric = 0, image = 0;
        std::uint32_t sortDirection = 0, noSortArrow = 0, fixedWidth = 0;
    };
    // State images (drawn at a row's corner by the state index in bits 12 to 15) and the images
    // of COLDEF_IMAGE cells.
    enum ImageListKind { kImageListState = 2, kImageListCells = 3 };

    // Print settings flags.
    static constexpr unsigned kPrintTextColours = 0x01;
    static constexpr unsigned kPrintFonts = 0x02;
    static constexpr unsigned kPrintTitle = 0x04;
    static constexpr unsigned kPrintPageNumber = 0x08;
    static constexpr unsigned kPrintDate = 0x10;

    explicit CGfxListView(QWidget* parent = nullptr);
    ~CGfxListView() override;

    CGfxListModel* GetListModel() const { return m_pModel; }
    CGfxHeaderCtrl* GetHeaderCtrl() const { return m_pHeader; }

    // --- Rows (texts are GBK) ---------------------------------------------------------------
    int GetItemCount() const;
    // Inserts a row before `row` (clamped to the end) with cell 0 = text; returns its index.
    int InsertItem(int row, std::string_view text, std::uint32_t itemData = 0);
    // Appends `count` rows of `cellCount` cells at once (one model change, however many rows).
    void AppendRows(std::size_t count, int cellCount,
                    const std::function<std::string_view(std::size_t row, int cell)>& text);
    // A row's cell `cell`: the column at header position `cell` shows it, whatever
    // that column's id. Texts are valid until the row changes.
    bool SetItemText(int row, int cell, std::string_view text);
    std::string_view GetItemText(int row, int cell) const;
    bool SetItemData(int row, std::uint32_t data);
    std::uint32_t GetItemData(int row) const;
    bool DeleteItem(int row);
    void DeleteAllItems();

    // Item states: GLIS_SELECTED and GLIS_FOCUSED are the view's selection and current row; the
    // others are kept with the row. Row -1 sets the state of every row.
    bool SetItemState(int row, unsigned state, unsigned mask);
    unsigned GetItemState(int row, unsigned mask) const;
    std::vector<int> GetSelectedItems() const;  // ascending
    int GetFirstSelectedItem() const;           // -1 when none
    int GetFocusedItem() const;                 // -1 when none
    // Removes the selected and focused states from every selected row.
    void ClearSelection();
    void EnsureRowVisible(int row);

    // --- Filter ------------------------------------------------------------------------------
    // The list keeps every row and shows those the owner's predicate accepts, in their order;
    // every row index above (selection, focus, painting, printing) is a shown row. Sorts order
    // all kept rows, so a filter and a sort go together in any order. The predicate gets a kept
    // row (its place among all rows in the current order) and may read it with GetKeptItemText;
    // it must only read, as a long list is asked about by two threads at once (each about its
    // own rows); null shows every row. Setting it asks about every row at once, keeps the selection
    // and focus of the rows that stay shown, and drops the rest; rows appended later are asked too.
    void SetRowFilter(std::function<bool(int keptRow)> accepts);
    int GetKeptItemCount() const;
    std::string_view GetKeptItemText(int keptRow, int cell) const;

    // --- Columns ----------------------------------------------------------------------------
    int InsertColumn(int position, std::string_view heading, int format, int width, ColumnId id);
    bool DeleteColumn(int position);
    int GetColumnCount() const;
    int GetColumnWidth(int position) const;
    void SetColumnWidth(int position, int width);
    ColumnId GetColumnId(int position) const;  // kNoColumnId when there is no such column
    // Replaces all columns and the list's masks; adds the header's masks. (Column manager.)
    void ApplyColumns(std::vector<ColumnSpec> columns, const ColumnMasks& masks);
    const ColumnMasks& GetColumnMasks() const { return m_masks; }

    CGfxColumnManager* CreateColumnManager();
    CGfxColumnManager* GetColumnManager() const { return m_pColumnManager.get(); }
    void ApplyColumnManager();

    // --- Configuration ----------------------------------------------------------------------
    void ModifyListStyle(std::uint32_t remove, std::uint32_t add);
    std::uint32_t GetListStyle() const { return m_dwStyle; }
    void SetRowHeight(int height);
    int GetRowHeight() const { return m_nRowHeight; }
    void SetAutoPreviewHeight(int height);
    int GetAutoPreviewHeight() const { return m_nAutoPreviewHeight; }
    void SetExInfoCallback(ExInfoCallback callback) { m_exInfoCallback = std::move(callback); }
    // The owner's row colours, cell pictures and cell words; none: plain rows, whose cells say
    // their text. The presenter outlives the list.
    void SetRowPresenter(const CGfxRowPresenter* presenter) { m_pRowPresenter = presenter; }
    const CGfxRowPresenter* GetRowPresenter() const { return m_pRowPresenter; }
    // What a cell says to a screen reader (GBK): the presenter's words, else its text on one
    // line.
    std::string CellWords(int row, int position) const;
    // The header positions of the columns the user sees (wider than nothing), left to right.
    std::vector<int> ShownPositions() const;
    void SetHeaderDragEnabled(bool enabled);
    void SetSelectionColor(QColor colour);
    QColor GetSelectionColor() const { return m_crSelection; }
    void SetTextBkColor(QColor colour);
    void SetBkColor(QColor colour) { m_crBk = colour; }
    // Selected rows look selected while the list has no focus too.
    void SetShowSelectionAlways(bool show);
    // The text an empty list shows (GBK); the prompt to enter an item link until the owner sets
    // another (the result view shows its loading text while a search runs).
    void SetEmptyText(std::string_view gbk);
    const std::string& GetEmptyText() const { return m_strEmptyText; }
    void SetCtrlIdOverride(int id) { m_nCtrlIdOverride = id; }
    int GetCtrlId() const { return m_nCtrlIdOverride >= 0 ? m_nCtrlIdOverride : m_nCtrlId; }
    void SetImageList(ImageListKind kind, QList<QImage> images);
    int GetFocusColumn() const { return m_nFocusColumn; }
    void SetFocusColumn(int position);
    // The font of the list, its header and its tips; 9 pt, whatever the desktop's font.
    static QFont ListFont();
    // The cell tip (with GLS_CELLTIPS), hidden while no cut-off title is under the pointer.
    CGfxListTip* GetCellTip() const { return m_pTip; }

    // --- Queries ----------------------------------------------------------------------------
    // Row under a viewport point, or -1; the column position in *position.
    int HitTestItem(const QPoint& point, int* position = nullptr) const;
    // As HitTestItem without the band under the row; the cell clipped to the viewport.
    int HitTestCell(const QPoint& point, int* position, QRect* cell) const;
    // A cell's rectangle in viewport coordinates; false for no column or one of 4 pixels or less.
    bool GetCellRect(int row, int position, QRect* rect) const;
    // Scrolls horizontally until the column is shown; false for no column or one under 5 pixels.
    bool EnsureColumnVisible(int position);
    // The row's full rectangle (cells and band) in viewport coordinates.
    QRect GetRowRect(int row) const;

    // --- Sorting ----------------------------------------------------------------------------
    // A click on the header at `position`: sorts by that column if it may be sorted,
    // alternating the direction (the first click on a sortable column sorts descending).
    void OnColumnClick(int position);
    // Stable sorts by one 32-bit key per kept row in the current order (the owner's orders),
    // shown or not; selection and focus follow their rows, the header is left alone.
    void SortRowsByKeys(std::span<const std::int32_t> keys, bool ascending);
    // The same with the keys read from the texts at `position`: the leading integer, after
    // removing every '.' when `dotNumeric` (so "25.00" is 2500).
    void SortRowsByNumber(int position, bool dotNumeric, bool ascending);
    // Stable sorts with a comparison of kept rows (GetKeptItemText).
    void SortRows(const std::function<bool(int a, int b)>& less);

    // --- Owner queries ----------------------------------------------------------------------
    // Asks the owner: the ExInfo callback when one is registered, else OnExInfoQuery.
    int SendExInfo(ExInfo& info);

    // --- In-place editors ------------------------------------------------------------------
    // Opens the text editor or the drop-down over a cell (scrolled into view); the drop-down only
    // when the owner gives its items (NTEX_COMBOITEMS). False when none opens.
    bool OpenTextEditor(int row, int position, bool byClick);
    bool OpenComboEditor(int row, int position, bool editable, bool byClick);
    // The open editor (a CGfxInEdit or CGfxInCombo), null when none is open.
    QWidget* GetCellEditor() const { return m_pEditor.data(); }
    // An editor closed: `text` (GBK) is its new text, none when it was cancelled or unchanged.
    // The owner is asked NTEX_SETVALUE for the row (with GLS_MULTIEDIT for every selected row)
    // and may rewrite the text; a text the owner does not answer is kept as it was committed.
    void OnEndLabelEdit(int row, int position, const std::optional<std::string>& text);
    // Navigation out of an editor at (row, position): 0 the next editable cell, 1 the previous
    // one, 2 and 3 the focus column left and right, 4 and 5 the row above and below.
    void OnEditorNavigate(int code, int row, int position);

    // --- Printing ---------------------------------------------------------------------------
    struct PrintSettings {
        unsigned flags = 0x1F;
        std::string title = "here's the data name";                                // GBK
        int marginLeft = 15, marginTop = 10, marginRight = 10, marginBottom = 10;  // mm
    };
    PrintSettings& GetPrintSettings() { return m_print; }
    // The three print hooks, for any paged device (printer, PDF, image): prepare the layout of
    // `device`, draw page `page` (1-based) with `painter` on it, release the print fonts.
    void OnBeginPrinting(QPaintDevice& device);
    void OnPrint(QPainter& painter, int page);
    void OnEndPrinting();
    int GetPrintPageCount() const { return m_printLayout.pages; }
    int GetPrintRowsPerPage() const { return m_printLayout.rowsPerPage; }
    // Prints every page to `printer` (a PDF file or a printer); false when it cannot start.
    bool PrintTo(QPrinter& printer);
    void FilePrint();  // the print dialog, then the pages

signals:
    // A double-click of the left button on the list: the row and column position under it
    // (-1 when it was not on a row).
    void listDoubleClicked(int row, int position);
    // The right button went down on the list, before the list's own handling of it.
    void rightButtonPressed(int row, int position, const QPoint& globalPos);
    // Enter with GLS_ENTERDBLCLK (and no editor to open): the double-click notification.
    void doubleClickNotify(int ctrlId);
    // The focus cell of an editable column was clicked again or Enter was pressed on it;
    // `editFlag` is COLDEF_EDIT, COLDEF_COMBO or COLDEF_COMBOEDIT.
    void cellEditRequested(int row, int position, std::uint32_t editFlag);
    // A double-click on an open drop-down editor: the list's control id.
    void editorDoubleClicked(int ctrlId);

protected:
    // The owner query when no callback is registered: for a subclass. Answers 0 (not handled).
    virtual int OnExInfoQuery(ExInfo& info);
    // Opens the in-place editor of a cell, then emits cellEditRequested.
    virtual void OpenCellEditor(int row, int position, std::uint32_t editFlag);
    // Hides a visible cell tip (with GLS_CELLTIPS: on scrolling, keys, clicks and leaving).
    virtual void HideCellTip();
    // The keys a header click on `position` sorts the rows by, one per kept row in the current
    // order;
    // none (the default): the column's numbers or texts, as its flags say.
    virtual std::optional<std::vector<std::int32_t>> HeaderSortKeys(int position,
                                                                    bool ascending) const;

    // QTreeView
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class CGfxCellCanvas;  // draws the list's pictures the list's way

    struct PrintLayout {
        bool active = false;
        QRect page;  // device units, margins taken off
        int lineHeight = 1, titleHeight = 1, rowsPerPage = 1, pages = 1;
        QFont fonts[4];  // normal, bold, italic, underlined
    };

    // A visible row and the column under a viewport point; row and position -1 for none.
    struct CellHit {
        int row = -1;
        int position = -1;
        QRect cell;  // the column's part of the row, unclipped
    };

    int RowStride() const { return m_nRowHeight + m_nAutoPreviewHeight; }
    int RowTop(int row) const;
    // The cell under `point`, counting the top `rowHeight` pixels of each row as the row.
    CellHit CellAt(const QPoint& point, int rowHeight) const;
    int FirstVisibleRow() const;
    int VisibleRowCount() const;
    void UpdateRowMetrics();
    void KeepRowStates(const std::function<void()>& changeColumns);
    void ApplyRowOrder(const std::vector<int>& order);
    void SelectRows(std::vector<int> rows);  // exactly these rows, as few ranges as they make
    void UpdateScrollBarState();
    // The column shown `step` places left (-1) or right (+1) of `position` in the header's order,
    // held to the first and the last; no position (-1) counts as just before the first.
    int ShownNeighbour(int position, int step) const;
    bool IsCellQueried(int position) const;
    std::uint32_t EditFlagOf(int position) const;
    void RepaintCell(int row, int position);
    bool EditorRect(int row, int position, bool keepRight, QRect* rect);
    // The owner query `code` about one cell: control id, row, column id and the row's data. A
    // query about the whole row passes position -1 and carries column id -1.
    ExInfo CellQuery(int code, int row, int position) const;
    // The normal font and its bold, italic and underlined forms, in that order.
    static void MakeFonts(const QFont& normal, QFont (&fonts)[4]);
    // The font an owner's cell-format answer asks for: its own (EXF_FONT), else the bold, italic
    // or underlined one of `fonts`; null when the answer asks for none.
    static const QFont* AnsweredFont(const ExInfo& info, const QFont (&fonts)[4]);
    void ApplyCellFormat(int row, int position, QWidget* editor);
    void OnClick(const QPoint& point, Qt::KeyboardModifiers modifiers);
    void ShowOwnerTip(const QHelpEvent& help);
    QColor RowTextBkColor() const;
    const QImage& Picture(int id, qreal ratio) const;
    void PaintEmptyState(QPainter& painter);
    void PaintRow(QPainter& painter, int row, int top) const;
    void DrawPicture(QPainter& painter, int id, int x, int cellTop, int cellHeight,
                     const QColor& under) const;
    void PrintHeaderLine(QPainter& painter, int y, const std::vector<int>& xs) const;
    std::vector<int> PrintColumnEdges() const;

    CGfxListModel* m_pModel = nullptr;
    CGfxHeaderCtrl* m_pHeader = nullptr;
    CGfxListTip* m_pTip = nullptr;
    QPointer<QWidget> m_pEditor;
    bool m_bEditByClick = false;
    std::unique_ptr<CGfxColumnManager> m_pColumnManager;
    ExInfoCallback m_exInfoCallback;
    const CGfxRowPresenter* m_pRowPresenter = nullptr;
    ColumnMasks m_masks;

    std::uint32_t m_dwStyle = kInitialListStyle;
    QColor m_crSelection{252, 235, 168};
    QColor m_crTextBk;  // invalid: the palette's base colour
    QColor m_crBk;
    int m_nRowHeight = 17;
    int m_nAutoPreviewHeight = 0;
    int m_nFocusColumn = -1;
    int m_nCtrlId = 0;
    int m_nCtrlIdOverride = -1;
    int m_nStateImageWidth = 0;
    bool m_bShowSelectionAlways = false;
    std::string m_strEmptyText;
    QFont m_fonts[4];  // normal, bold, italic, underlined
    QList<QImage> m_stateImages, m_cellImages;

    // Click bookkeeping: the focused row when the left button went down.
    int m_nPressFocusedRow = -1;
    bool m_bLeftPressed = false;

    mutable QRect m_rcPaintClip;  // the exposed part of the viewport during a paint
    mutable QHash<int, QImage> m_pictures;
    mutable qreal m_pictureRatio = 0;

    PrintSettings m_print;
    PrintLayout m_printLayout;
};

}  // namespace kelvo
