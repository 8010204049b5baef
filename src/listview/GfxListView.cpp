// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxListView: rows, columns, configuration, hit tests, input and sorting of the report list.
// Painting is in GfxListDraw.cpp, printing in GfxListPrint.cpp.
#include "listview/GfxListView.h"

#include <QAbstractItemDelegate>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

#include "art/QtText.h"
#include "kelvo/Texts.h"
#include "listview/GfxColumnManager.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxInCombo.h"
#include "listview/GfxInEdit.h"
#include "listview/GfxListAccessible.h"
#include "listview/GfxListModel.h"
#include "listview/GfxListTip.h"
#include "listview/GfxRowPresenter.h"

namespace kelvo {
namespace {

// The row height the tree view lays out by: row height plus the band under it. Painting is the
// list's own (drawRow), so the delegate paints nothing.
class RowHeightDelegate : public QAbstractItemDelegate {
public:
    // The list owns the delegate (it is its parent). It only reports a row height to the tree
    // view's layout, and UpdateRowMetrics changes that height through SetHeight.
    explicit RowHeightDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    // A width of 0 leaves the column widths to the header; only the height counts. With uniform
    // row heights the tree view lays out every row by one row's hint.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(0, m_nHeight);
    }
    // The height is clamped to at least 1, so a stride of 0 (row height 0 and no band) still gives
    // each row some height: SetHeight(0) stores 1.
    void SetHeight(int height) { m_nHeight = std::max(1, height); }

private:
    // This default holds only until the constructor's UpdateRowMetrics sets the real stride.
    int m_nHeight = 17;
};

// The wait cursor for the length of a sort.
class WaitCursor {
public:
    // Override cursors stack in QGuiApplication. The constructor pushes one cursor and the
    // destructor pops it, so an early return from OnColumnClick still restores the cursor.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time for one push, which is why copying is deleted.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// A new font is built on each call. The list, its header and the four variants in m_fonts all
// start from it.
QFont CGfxListView::ListFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(9);
    return font;
}

// The header is set before the model, so the custom header sees the model's columns from the
// start.
CGfxListView::CGfxListView(QWidget* parent) : QTreeView(parent) {
    InstallListAccessibility();
    m_pModel = new CGfxListModel(this);
    m_pHeader = new CGfxHeaderCtrl(this);
    setHeader(m_pHeader);
    setModel(m_pModel);
    // This delegate must stay the item delegate: UpdateRowMetrics static_casts itemDelegate() to
    // RowHeightDelegate, so a different delegate installed elsewhere would break that cast.
    setItemDelegate(new RowHeightDelegate(this));

    // Uniform heights let the tree view take every row's height from the delegate's single hint,
    // which is the same for all rows.
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(0);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No edit trigger opens the view's own editors. Cells are edited only through OpenCellEditor,
    // with CGfxInEdit and CGfxInCombo.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);  // rows keep their order until the user or the owner sorts
    m_pHeader->setSectionsClickable(true);  // (switching sorting off made the header deaf)
    setTabKeyNavigation(false);
    setDragEnabled(false);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Per-item vertical scrolling keeps the vertical offset at whole rows. RowTop and
    // FirstVisibleRow multiply and divide that offset by RowStride.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    const QFont font = ListFont();
    setFont(font);
    m_pHeader->setFont(font);
    // m_fonts holds normal, bold, italic and underlined copies of the list font, in the order
    // AnsweredFont indexes them.
    MakeFonts(font, m_fonts);

    // This text is shown while the list has no rows; SetEmptyText replaces it.
    m_strEmptyText = std::string(text::kPromptText);
    m_pTip = new CGfxListTip(this);
    // Mouse tracking makes mouseMoveEvent arrive with no button held, which the cell tip in
    // mouseMoveEvent depends on.
    viewport()->setMouseTracking(true);

    connect(m_pHeader, &QHeaderView::sectionClicked, this, &CGfxListView::OnColumnClick);
    // Every change in the row count re-checks whether the horizontal scroll bar is enabled (this
    // happens only under GLS_SCROLLBARS).
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, [this] { UpdateScrollBarState(); });
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateScrollBarState(); });
    connect(m_pModel, &QAbstractItemModel::modelReset, this, [this] { UpdateScrollBarState(); });
    // Scrolling with the scroll bars takes the keyboard focus.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this](int) {
            // actionTriggered fires on user actions on the bar, not on setValue, so
            // EnsureColumnVisible scrolling the bar does not move the focus.
            if (!hasFocus()) setFocus(Qt::OtherFocusReason);
        });
    // Gives the delegate the initial stride before the first layout, then sets the scroll bar
    // state for the empty list.
    UpdateRowMetrics();
    UpdateScrollBarState();
}

CGfxListView::~CGfxListView() {
    // An open editor goes first, while the list is whole: left to the widget teardown it would
    // see the focus leave and commit into a list that is half destroyed.
    delete m_pEditor.data();
}

// --- Rows -----------------------------------------------------------------------------------

int CGfxListView::GetItemCount() const { return m_pModel->RowCount(); }

// The row the item really lands at is whatever the model's InsertRow returns.
int CGfxListView::InsertItem(int row, std::string_view text, std::uint32_t itemData) {
    return m_pModel->InsertRow(row, text, itemData);
}

void CGfxListView::AppendRows(
    std::size_t count, int cellCount,
    const std::function<std::string_view(std::size_t row, int cell)>& text) {
    m_pModel->AppendRows(count, cellCount, text);
}

bool CGfxListView::SetItemText(int row, int cell, std::string_view text) {
    return m_pModel->SetCell(row, cell, text);
}

std::string_view CGfxListView::GetItemText(int row, int cell) const {
    return m_pModel->Cell(row, cell);
}

// A row presenter, when set, decides the words alone. Otherwise only CR LF pairs become one space;
// a lone '\r' or '\n' is copied unchanged.
std::string CGfxListView::CellWords(int row, int position) const {
    if (m_pRowPresenter) return m_pRowPresenter->CellWords(*this, row, position);
    // One line: each line break a space.
    const std::string_view text = GetItemText(row, position);
    std::string words;
    words.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Example: "ab\r\ncd" is read as a, b, then the pair at index 2 gives one space and skips
        // index 3, then c, d, giving "ab cd".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            words += ' ';
            ++i;
        } else {
            words += text[i];
        }
    }
    return words;
}

// Returns logical column positions in the order the header shows them, leaving out hidden and
// zero-width sections. With visual order 2, 0, 1 and column 0 hidden, the result is {2, 1}.
std::vector<int> CGfxListView::ShownPositions() const {
    std::vector<int> shown;
    for (int visual = 0; visual < m_pHeader->count(); ++visual) {
        const int position = m_pHeader->logicalIndex(visual);
        if (!m_pHeader->isSectionHidden(position) && m_pHeader->sectionSize(position) > 0)
            shown.push_back(position);
    }
    return shown;
}

bool CGfxListView::SetItemData(int row, std::uint32_t data) {
    return m_pModel->SetItemData(row, data);
}

std::uint32_t CGfxListView::GetItemData(int row) const { return m_pModel->ItemData(row); }

bool CGfxListView::DeleteItem(int row) { return m_pModel->RemoveRow(row); }

void CGfxListView::DeleteAllItems() { m_pModel->RemoveAllRows(); }

// Row -1 means every row, and any other row out of range fails. Selection and focus go to the
// selection model; any other mask bits are stored per row by the model.
bool CGfxListView::SetItemState(int row, unsigned state, unsigned mask) {
    const int count = GetItemCount();
    if (row < -1 || row >= count) return false;
    QItemSelectionModel* selection = selectionModel();
    const int first = row < 0 ? 0 : row;
    const int last = row < 0 ? count - 1 : row;
    // The range check comes first, so row -1 on an empty list reports success after doing nothing.
    if (count == 0) return true;
    // Without a column the model has no valid index to select, so the selection part is skipped.
    if ((mask & GLIS_SELECTED) && GetColumnCount() > 0) {
        const QItemSelection range(m_pModel->index(first, 0), m_pModel->index(last, 0));
        selection->select(range, ((state & GLIS_SELECTED) ? QItemSelectionModel::Select
                                                          : QItemSelectionModel::Deselect) |
                                     QItemSelectionModel::Rows);
    }
    if (mask & GLIS_FOCUSED) {
        if (state & GLIS_FOCUSED) {
            // For row -1 the focus goes to the last row, since only one row can be current.
            if (GetColumnCount() > 0)
                selection->setCurrentIndex(m_pModel->index(last, 0), QItemSelectionModel::NoUpdate);
        } else {
            // Removing focus clears the current index only when the focused row lies inside
            // first..last.
            const int focused = GetFocusedItem();
            if (focused >= first && focused <= last)
                selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }
    // Example: mask GLIS_SELECTED plus one other bit leaves only that other bit in kept, and it is
    // written to each row from first to last.
    const unsigned kept = mask & ~(GLIS_SELECTED | GLIS_FOCUSED);
    if (kept)
        for (int r = first; r <= last; ++r) m_pModel->SetState(r, state, kept);
    return true;
}

// The model's stored bits are merged with the live selection and focus, then masked, so callers
// see only the bits they asked for.
unsigned CGfxListView::GetItemState(int row, unsigned mask) const {
    if (row < 0 || row >= GetItemCount()) return 0;
    unsigned state = m_pModel->State(row);
    if (selectionModel()->isRowSelected(row, QModelIndex())) state |= GLIS_SELECTED;
    if (GetFocusedItem() == row) state |= GLIS_FOCUSED;
    return state & mask;
}

// The selection's ranges can repeat a row or come in any order, so the rows are sorted and
// duplicates are removed.
std::vector<int> CGfxListView::GetSelectedItems() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Takes the lowest top of any range without building a list. Returns -1 when nothing is selected.
int CGfxListView::GetFirstSelectedItem() const {
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first) first = range.top();
    return first;
}

int CGfxListView::GetFocusedItem() const {
    const QModelIndex current = selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The focus is dropped only when the focused row is selected, so a focused row that is not
// selected keeps its focus.
void CGfxListView::ClearSelection() {
    const int focused = GetFocusedItem();
    if (focused >= 0 && selectionModel()->isRowSelected(focused, QModelIndex()))
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    selectionModel()->clearSelection();
}

// scrollTo needs a valid index, and there is none without a column.
void CGfxListView::EnsureRowVisible(int row) {
    if (row < 0 || row >= GetItemCount() || GetColumnCount() == 0) return;
    scrollTo(m_pModel->index(row, 0), QAbstractItemView::EnsureVisible);
}

int CGfxListView::GetKeptItemCount() const { return m_pModel->KeptRowCount(); }

// A kept row is indexed apart from the shown rows; the filter in SetRowFilter chooses among kept
// rows.
std::string_view CGfxListView::GetKeptItemText(int keptRow, int cell) const {
    return m_pModel->KeptCell(keptRow, cell);
}

void CGfxListView::SetRowFilter(std::function<bool(int keptRow)> accepts) {
    // The model shows its new rows as a reset, which empties the selection: the selected and
    // focused rows that stay shown are selected again at their new places.
    std::vector<int> selected;
    // Shown row numbers shift when the filter changes, so the selection is saved by kept row
    // before the change.
    for (const int row : GetSelectedItems()) selected.push_back(m_pModel->KeptRowOf(row));
    const int focused = m_pModel->KeptRowOf(GetFocusedItem());
    m_pModel->SetRowFilter(std::move(accepts));
    UpdateScrollBarState();
    viewport()->update();
    // With no column there is no index to select, so the saved selection is dropped.
    if (GetColumnCount() == 0) return;
    std::vector<int> rows;
    for (const int kept : selected)
        if (const int row = m_pModel->ShownRowOf(kept); row >= 0) rows.push_back(row);
    if (!rows.empty()) SelectRows(std::move(rows));
    if (const int row = m_pModel->ShownRowOf(focused); row >= 0)
        selectionModel()->setCurrentIndex(m_pModel->index(row, 0), QItemSelectionModel::NoUpdate);
}

// --- Columns --------------------------------------------------------------------------------

void CGfxListView::KeepRowStates(const std::function<void()>& changeColumns) {
    // Selection and focus are states of rows: a change of columns must not take them away (the
    // view's selection lives in cells, which come and go with the columns).
    const std::vector<int> selected = GetSelectedItems();
    // The selection and focus are taken before changeColumns runs, while the old columns still
    // hold them.
    const int focused = GetFocusedItem();
    changeColumns();
    // If the change left no column, nothing can be selected again and the selection stays empty.
    if (GetColumnCount() == 0) return;
    // SelectRows makes each range span all the new columns and replaces whatever the column change
    // left behind.
    SelectRows(selected);
    if (focused >= 0)
        selectionModel()->setCurrentIndex(m_pModel->index(focused, 0),
                                          QItemSelectionModel::NoUpdate);
}

// Returns the position where the model really put the column. The width is applied at that
// position, and a negative width becomes 0.
int CGfxListView::InsertColumn(int position, std::string_view heading, int format, int width,
                               ColumnId id) {
    CGfxListModel::Column column;
    column.heading = std::string(heading);
    column.format = format;
    column.id = id;
    // (The header sets the new section's resize mode itself as its count changes.)
    KeepRowStates([&] {
        // position is captured by reference, so the value returned below is the model's.
        position = m_pModel->InsertColumn(position, std::move(column));
        m_pHeader->resizeSection(position, std::max(0, width));
    });
    return position;
}

bool CGfxListView::DeleteColumn(int position) {
    bool removed = false;
    KeepRowStates([&] { removed = m_pModel->RemoveColumn(position); });
    return removed;
}

int CGfxListView::GetColumnCount() const { return m_pModel->columnCount(); }

// A position out of range gives 0.
int CGfxListView::GetColumnWidth(int position) const {
    if (position < 0 || position >= GetColumnCount()) return 0;
    return m_pHeader->sectionSize(position);
}

void CGfxListView::SetColumnWidth(int position, int width) {
    if (position < 0 || position >= GetColumnCount()) return;
    m_pHeader->resizeSection(position, std::max(0, width));
}

// A position out of range gives kNoColumnId, which ColumnBit and the mask tests then receive.
ColumnId CGfxListView::GetColumnId(int position) const {
    if (position < 0 || position >= GetColumnCount()) return kNoColumnId;
    return m_pModel->Columns()[static_cast<std::size_t>(position)].id;
}

// Six masks are copied into m_masks. The sort direction, no-arrow and fixed-width masks go to the
// header after the new columns are in place.
void CGfxListView::ApplyColumns(std::vector<ColumnSpec> columns, const ColumnMasks& masks) {
    m_masks.combo = masks.combo;
    m_masks.comboEdit = masks.comboEdit;
    m_masks.edit = masks.edit;
    m_masks.numeric = masks.numeric;
    m_masks.dotNumeric = masks.dotNumeric;
    m_masks.image = masks.image;
    std::vector<CGfxListModel::Column> modelColumns;
    modelColumns.reserve(columns.size());
    // Headings are moved out of the specs, but the widths stay in columns for the resize loop
    // below.
    for (ColumnSpec& column : columns)
        modelColumns.push_back({std::move(column.heading), column.format, column.id});
    KeepRowStates([&] {
        m_pModel->ReplaceColumns(std::move(modelColumns));
        for (std::size_t i = 0; i < columns.size(); ++i)
            m_pHeader->resizeSection(static_cast<int>(i), std::max(0, columns[i].width));
    });
    m_pHeader->AddMasks(masks.sortDirection, masks.noSortArrow, masks.fixedWidth);
    m_pHeader->viewport()->update();
    viewport()->update();
}

// Replaces any earlier manager. The list owns it; the pointer returned stays valid until the next
// call or until the list is destroyed.
CGfxColumnManager* CGfxListView::CreateColumnManager() {
    m_pColumnManager = std::make_unique<CGfxColumnManager>();
    return m_pColumnManager.get();
}

// Does nothing until CreateColumnManager has been called.
void CGfxListView::ApplyColumnManager() {
    if (m_pColumnManager) m_pColumnManager->ApplyToList(*this);
}

// --- Configuration --------------------------------------------------------------------------

void CGfxListView::ModifyListStyle(std::uint32_t remove, std::uint32_t add) {
    // Bits are removed before they are added, so a bit in both remove and add ends up set.
    m_dwStyle = (m_dwStyle & ~remove) | add;
    UpdateScrollBarState();
    viewport()->update();
}

// A negative height becomes 0. The new stride then reaches the delegate and the layout through
// UpdateRowMetrics.
void CGfxListView::SetRowHeight(int height) {
    m_nRowHeight = std::max(0, height);
    UpdateRowMetrics();
}

void CGfxListView::SetAutoPreviewHeight(int height) {
    m_nAutoPreviewHeight = std::max(0, height);
    // Setting the band height also gives the list the keyboard focus.
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    UpdateRowMetrics();
}

void CGfxListView::UpdateRowMetrics() {
    static_cast<RowHeightDelegate*>(itemDelegate())->SetHeight(RowStride());
    // The delegate's new height takes effect only once the items are laid out again.
    doItemsLayout();  // the tree view measures its rows again
    viewport()->update();
}

void CGfxListView::SetHeaderDragEnabled(bool enabled) { m_pHeader->SetDragEnabled(enabled); }

void CGfxListView::SetSelectionColor(QColor colour) {
    m_crSelection = colour;
    viewport()->update();
}

void CGfxListView::SetTextBkColor(QColor colour) {
    m_crTextBk = colour;
    viewport()->update();
}

QColor CGfxListView::RowTextBkColor() const {
    // The rows are drawn in the list's own colours on every theme; the empty list, the band and
    // an empty focus cell are window white unless the owner chose another colour.
    return m_crTextBk.isValid() ? m_crTextBk : QColor(255, 255, 255);
}

void CGfxListView::SetShowSelectionAlways(bool show) {
    m_bShowSelectionAlways = show;
    viewport()->update();
}

// The empty text is drawn only while the list has no rows, so only then is a repaint needed.
void CGfxListView::SetEmptyText(std::string_view gbk) {
    m_strEmptyText = std::string(gbk);
    if (GetItemCount() == 0) viewport()->update();
}

void CGfxListView::SetImageList(ImageListKind kind, QList<QImage> images) {
    switch (kind) {
        case kImageListState:
            m_stateImages = std::move(images);
            // The width is taken from the first image in device-independent pixels: a
            // 32-pixel-wide image at ratio 2 gives 16.
            m_nStateImageWidth = m_stateImages.isEmpty()
                                     ? 0
                                     : qRound(m_stateImages.first().width() /
                                              m_stateImages.first().devicePixelRatio());
            break;
        case kImageListCells:
            m_cellImages = std::move(images);
            break;
    }
    viewport()->update();
}

void CGfxListView::SetFocusColumn(int position) {
    m_nFocusColumn = position;
    viewport()->update();
}

void CGfxListView::UpdateScrollBarState() {
    // Under GLS_SCROLLBARS an empty list disables the horizontal bar. Without that style the bar's
    // enabled state is never touched here.
    if (m_dwStyle & GLS_SCROLLBARS) horizontalScrollBar()->setEnabled(GetItemCount() > 0);
}

// --- Queries --------------------------------------------------------------------------------

int CGfxListView::RowTop(int row) const { return row * RowStride() - verticalOffset(); }

int CGfxListView::FirstVisibleRow() const {
    // A stride of 0 is guarded. Otherwise, offset 85 with stride 17 gives row 5.
    return RowStride() > 0 ? verticalOffset() / RowStride() : 0;
}

int CGfxListView::VisibleRowCount() const {
    // Counts whole rows only: a height of 100 with stride 17 gives 5, and the partly shown sixth
    // row is not counted.
    return RowStride() > 0 ? viewport()->height() / RowStride() : 0;
}

QRect CGfxListView::GetRowRect(int row) const {
    // The rectangle spans the header's whole length and is shifted by the horizontal scroll, so it
    // can start left of the viewport.
    return QRect(-horizontalOffset(), RowTop(row), m_pHeader->length(), RowStride());
}

// Tests the rows from the first visible one through VisibleRowCount rows further, which covers a
// partly shown bottom row, up to the last row. rowHeight lets callers test the full stride or the
// row height without the band. A miss returns the default CellHit.
CGfxListView::CellHit CGfxListView::CellAt(const QPoint& point, int rowHeight) const {
    CellHit hit;
    const int top = FirstVisibleRow();
    const int last = std::min(top + VisibleRowCount(), GetItemCount() - 1);
    for (int row = top; row <= last; ++row) {
        QRect rowRect = GetRowRect(row);
        rowRect.setHeight(rowHeight);
        if (!rowRect.contains(point)) continue;
        // The columns in the order the header shows them, which the user may have changed.
        int x = rowRect.left();
        // Widths are added up in visual order. Example: widths 50 and 80 scrolled to x = -10 cover
        // -10..39 and 40..119, so a point at x 60 hits the second shown column.
        for (int visual = 0; visual < m_pHeader->count(); ++visual) {
            const int logical = m_pHeader->logicalIndex(visual);
            const int width = m_pHeader->sectionSize(logical);
            if (point.x() >= x && point.x() < x + width) {
                hit.row = row;
                hit.position = logical;
                hit.cell = QRect(x, rowRect.top(), width, rowRect.height());
                return hit;
            }
            x += width;
        }
        // A point inside the row but right of the last column is a miss, not a hit on the row.
        return hit;
    }
    return hit;
}

int CGfxListView::HitTestItem(const QPoint& point, int* position) const {
    // Uses the full stride, so a click on the band under a row still hits that row.
    const CellHit hit = CellAt(point, RowStride());
    if (position) *position = hit.position;
    return hit.row;
}

// Uses the row height without the band, so a point on the band misses. A point right of the
// viewport is rejected before any row is tested.
int CGfxListView::HitTestCell(const QPoint& point, int* position, QRect* cell) const {
    if (position) *position = -1;
    if (point.x() >= viewport()->width()) return -1;
    const CellHit hit = CellAt(point, m_nRowHeight);
    if (position) *position = hit.position;
    if (hit.row >= 0 && cell) {
        *cell = hit.cell;
        // The cell is clipped to the viewport: with width 300, a right edge at 340 becomes 299.
        if (cell->right() >= viewport()->width()) cell->setRight(viewport()->width() - 1);
    }
    return hit.row;
}

bool CGfxListView::GetCellRect(int row, int position, QRect* rect) const {
    if (position < 0 || position >= GetColumnCount()) return false;
    const int width = m_pHeader->sectionSize(position);
    // Sections 4 pixels wide or less count as not shown, so EditorRect and RepaintCell do nothing
    // for them.
    if (width <= 4) return false;
    const int left = -horizontalOffset() + m_pHeader->sectionPosition(position);
    // The rectangle is one pixel shorter than the stride.
    if (rect) *rect = QRect(left, RowTop(row), width, RowStride() - 1);
    return true;
}

bool CGfxListView::EnsureColumnVisible(int position) {
    if (position < 0 || position >= GetColumnCount()) return false;
    const int width = m_pHeader->sectionSize(position);
    // Uses the same 5-pixel threshold as GetCellRect. The bar then moves by the amount the cell
    // sticks out: left -30 moves it back 30; right 350 in a 300-pixel viewport moves it on 50.
    if (width < 5) return false;
    const int left = -horizontalOffset() + m_pHeader->sectionPosition(position);
    const int right = left + width;
    QScrollBar* bar = horizontalScrollBar();
    if (left < 0)
        bar->setValue(bar->value() + left);
    else if (right > viewport()->width())
        bar->setValue(bar->value() + right - viewport()->width());
    return true;
}

// --- Owner queries --------------------------------------------------------------------------

int CGfxListView::SendExInfo(ExInfo& info) {
    // A callback set by the owner takes the place of the virtual OnExInfoQuery. A nonzero result
    // counts as an answer.
    if (m_exInfoCallback) return m_exInfoCallback(this, info);
    return OnExInfoQuery(info);
}

// The default answers nothing, so every query that depends on an answer falls back.
int CGfxListView::OnExInfoQuery(ExInfo&) { return 0; }

void CGfxListView::OpenCellEditor(int row, int position, std::uint32_t editFlag) {
    if (editFlag == COLDEF_EDIT)
        OpenTextEditor(row, position, m_bEditByClick);
    else if (editFlag == COLDEF_COMBO || editFlag == COLDEF_COMBOEDIT)
        OpenComboEditor(row, position, editFlag == COLDEF_COMBOEDIT, m_bEditByClick);
    // The signal goes out for every flag, including those that open no editor here and cases where
    // opening failed.
    emit cellEditRequested(row, position, editFlag);
}

// Scrolls the row and column into view first, so the cell rectangle is measured after the scroll.
bool CGfxListView::EditorRect(int row, int position, bool keepRight, QRect* rect) {
    if (row < 0 || row >= GetItemCount()) return false;
    EnsureRowVisible(row);
    if (!EnsureColumnVisible(position)) return false;
    QRect cell;
    if (!GetCellRect(row, position, &cell)) return false;
    // The cell less 6 pixels each side (the drop-down keeps the right edge), one pixel lower,
    // down to the row's bottom less the band and 2 pixels, within the viewport.
    const int left = cell.left() + 6;
    int right = keepRight ? cell.left() + cell.width() : cell.left() + cell.width() - 6;
    right = std::min(right, viewport()->width());
    const int top = cell.top() + 1;
    const int bottom = GetRowRect(row).top() + RowStride() - m_nAutoPreviewHeight - 2;
    *rect = QRect(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
    return true;
}

// Every owner query carries the control id, row, column id and item data; code tells the owner
// which question it is.
ExInfo CGfxListView::CellQuery(int code, int row, int position) const {
    ExInfo info;
    info.code = code;
    info.ctrlId = GetCtrlId();
    info.row = row;
    info.columnId = GetColumnId(position);
    info.itemData = GetItemData(row);
    return info;
}

void CGfxListView::MakeFonts(const QFont& normal, QFont (&fonts)[4]) {
    for (QFont& font : fonts) font = normal;
    fonts[1].setBold(true);
    fonts[2].setItalic(true);
    fonts[3].setUnderline(true);
}

// Only one font applies: an explicit font beats bold, bold beats italic, italic beats underline.
// The pointer is into info or fonts and lives only as long as they do.
const QFont* CGfxListView::AnsweredFont(const ExInfo& info, const QFont (&fonts)[4]) {
    if (info.flags & EXF_FONT) return &info.font;
    if (info.flags & EXF_BOLD) return &fonts[1];
    if (info.flags & EXF_ITALIC) return &fonts[2];
    if (info.flags & EXF_UNDERLINE) return &fonts[3];
    return nullptr;
}

// Applies only under GLS_EXINFO and only when the owner answers. ButtonText is set too, so the
// combo's text takes the colour as well.
void CGfxListView::ApplyCellFormat(int row, int position, QWidget* editor) {
    if (!(m_dwStyle & GLS_EXINFO)) return;
    ExInfo info = CellQuery(NTEX_CELLFORMAT, row, position);
    if (!SendExInfo(info)) return;
    if (const QFont* font = AnsweredFont(info, m_fonts)) editor->setFont(*font);
    if (info.flags & EXF_TEXTCOLOR) {
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Text, info.textColor);
        palette.setColor(QPalette::ButtonText, info.textColor);
        editor->setPalette(palette);
    }
}

bool CGfxListView::OpenTextEditor(int row, int position, bool byClick) {
    QRect rect;
    if (!EditorRect(row, position, false, &rect)) return false;
    // The earlier editor is only hidden here; m_pEditor is then pointed at the new one.
    if (m_pEditor) m_pEditor->hide();
    const auto& columns = m_pModel->Columns();
    // Alignment follows the column's format, or 0 for a position beyond the model's columns.
    const Qt::Alignment alignment =
        ColumnAlignment(position < static_cast<int>(columns.size())
                            ? columns[static_cast<std::size_t>(position)].format
                            : 0);
    auto* editor = new CGfxInEdit(this, row, position, toQString(GetItemText(row, position)), rect,
                                  alignment, byClick);
    ApplyCellFormat(row, position, editor);
    m_pEditor = editor;
    editor->show();
    // The editor takes the keyboard focus; the destructor's comment relies on a later focus loss
    // to commit.
    editor->setFocus(Qt::OtherFocusReason);
    return true;
}

bool CGfxListView::OpenComboEditor(int row, int position, bool editable, bool byClick) {
    // A combo needs a column id. The owner is asked for items before EditorRect, so nothing
    // scrolls when there is no drop-down.
    if (row < 0 || row >= GetItemCount() || GetColumnId(position) == kNoColumnId) return false;
    ExInfo info = CellQuery(NTEX_COMBOITEMS, row, position);
    info.text = std::string(GetItemText(row, position));
    if (!SendExInfo(info)) return false;  // no items, no drop-down
    QRect rect;
    if (!EditorRect(row, position, true, &rect)) return false;
    auto* editor = new CGfxInCombo(this, row, position, toQString(GetItemText(row, position)),
                                   info.items, rect, editable, byClick);
    ApplyCellFormat(row, position, editor);
    m_pEditor = editor;
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    return true;
}

void CGfxListView::OnEndLabelEdit(int row, int position, const std::optional<std::string>& text) {
    // No text means the edit was cancelled, and nothing is written.
    if (!text) return;
    std::vector<int> rows{row};
    const std::vector<int> selected = GetSelectedItems();
    // Under GLS_MULTIEDIT with more than one row selected, the value goes to every selected row;
    // the edited row is written only if it is among them.
    const bool several = (m_dwStyle & GLS_MULTIEDIT) && selected.size() > 1;
    if (several) rows = selected;
    for (const int r : rows) {
        ExInfo info = CellQuery(NTEX_SETVALUE, r, position);
        info.text = *text;
        // The owner may rewrite the value; one that does not answer keeps the committed text.
        SetItemText(r, position, SendExInfo(info) ? std::string_view(info.text) : *text);
    }
    // After several rows are written, the focus comes back to the list.
    if (several) setFocus(Qt::OtherFocusReason);
}

// Codes 0 and 1 open the next or previous editable cell, 2 and 3 move the focus column left or
// right, 4 and 5 move the focused row up or down. Any other code does nothing.
void CGfxListView::OnEditorNavigate(int code, int row, int position) {
    const int rows = GetItemCount(), columns = GetColumnCount();
    if (code == 0 || code == 1) {
        const ColumnMasks& m = m_masks;
        const auto editable = [&](int p) {
            return ((m.edit | m.combo | m.comboEdit) & ColumnBit(GetColumnId(p))) != 0;
        };
        // Cell by cell in the order the header shows the columns.
        int r = row, v = m_pHeader->visualIndex(position), p = position;
        // Ends on the first editable cell. With none left it runs past the last or first row and
        // returns without opening anything.
        for (;;) {
            if (code == 0) {
                if (++v >= columns) {
                    v = 0;
                    if (++r >= rows) return;
                }
            } else if (--v < 0) {
                v = columns - 1;
                if (--r < 0) return;
            }
            p = m_pHeader->logicalIndex(v);
            if (editable(p)) break;
        }
        m_nFocusColumn = p;
        const std::vector<int> selected = GetSelectedItems();
        // A single selected row elsewhere is deselected; a selection of several rows is kept.
        if (selected.size() == 1 && selected[0] != r) ClearSelection();
        SetItemState(r, GLIS_SELECTED | GLIS_FOCUSED, GLIS_SELECTED | GLIS_FOCUSED);
        viewport()->update();
        // m_bEditByClick is set only for this call, so the editor opens as if clicked, and it is
        // reset afterwards.
        m_bEditByClick = true;
        OpenCellEditor(r, p, EditFlagOf(p));
        m_bEditByClick = false;
        return;
    }
    const int focused = GetFocusedItem();
    if (code == 2 || code == 3) {
        const int old = m_nFocusColumn;
        // ShownNeighbour clamps at the edges, so code 2 on the first shown column stays there.
        m_nFocusColumn = ShownNeighbour(m_nFocusColumn, code == 2 ? -1 : 1);
        if (focused >= 0) {
            RepaintCell(focused, old);
            RepaintCell(focused, m_nFocusColumn);
        }
        EnsureColumnVisible(m_nFocusColumn);
        return;
    }
    if (code == 4 || code == 5) {
        const int target = focused + (code == 4 ? -1 : 1);
        if (focused < 0 || target < 0 || target >= rows) return;
        // Only a single selected row gives up its selection; with several selected, the target
        // joins them.
        if (GetSelectedItems().size() == 1) SetItemState(focused, 0, GLIS_SELECTED | GLIS_FOCUSED);
        SetItemState(target, GLIS_SELECTED | GLIS_FOCUSED, GLIS_SELECTED | GLIS_FOCUSED);
        EnsureRowVisible(target);
    }
}

int CGfxListView::ShownNeighbour(int position, int step) const {
    const int count = m_pHeader->count();
    if (count == 0) return 0;
    // A position of -1 starts before the first column, so a step of +1 lands on visual 0. The
    // result is clamped to the existing sections.
    const int visual = position < 0 ? -1 : m_pHeader->visualIndex(position);
    return m_pHeader->logicalIndex(std::clamp(visual + step, 0, count - 1));
}

void CGfxListView::HideCellTip() {
    if (m_pTip && m_pTip->isVisible()) m_pTip->hide();
}

bool CGfxListView::IsCellQueried(int position) const {
    if (!(m_dwStyle & GLS_EXINFO)) return false;
    // GLS_EXINFOROW limits the owner queries to position 0.
    return !(m_dwStyle & GLS_EXINFOROW) || position == 0;
}

std::uint32_t CGfxListView::EditFlagOf(int position) const {
    // When a column is in several masks, edit beats combo and combo beats comboEdit; 0 means the
    // column is not editable.
    const std::uint32_t bit = ColumnBit(GetColumnId(position));
    if (m_masks.edit & bit) return COLDEF_EDIT;
    if (m_masks.combo & bit) return COLDEF_COMBO;
    if (m_masks.comboEdit & bit) return COLDEF_COMBOEDIT;
    return 0;
}

void CGfxListView::RepaintCell(int row, int position) {
    QRect cell;
    if (GetCellRect(row, position, &cell)) viewport()->update(cell);
}

// --- Input ----------------------------------------------------------------------------------

void CGfxListView::keyPressEvent(QKeyEvent* event) {
    // Under GLS_CELLTIPS any key hides the cell tip.
    if (m_dwStyle & GLS_CELLTIPS) HideCellTip();
    // The view's own copy of a cell and select-all are not the list's: the key goes on to the
    // window's shortcuts.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        // Ignoring the event lets it travel on to the parent widgets.
        event->ignore();
        return;
    }
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (m_dwStyle & (GLS_ENTEREDIT | GLS_ENTERDBLCLK))) {
        // Enter works on the first selected row, not the focused one. It opens an editor when the
        // focus column is editable, otherwise sends the double-click notice, otherwise falls
        // through to QTreeView.
        const int row = GetFirstSelectedItem();
        if (row >= 0 && m_nFocusColumn >= 0 && (m_dwStyle & GLS_ENTEREDIT)) {
            if (const std::uint32_t flag = EditFlagOf(m_nFocusColumn)) {
                OpenCellEditor(row, m_nFocusColumn, flag);
                event->accept();
                return;
            }
        }
        if (m_dwStyle & GLS_ENTERDBLCLK) {
            emit doubleClickNotify(GetCtrlId());
            event->accept();
            return;
        }
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const bool left = key == Qt::Key_Left;
        // Left and Right move the focus column instead of scrolling. With no focus column, Left
        // stops here and Right goes to the first shown column.
        const int visual = m_nFocusColumn < 0 ? -1 : m_pHeader->visualIndex(m_nFocusColumn);
        if (left ? visual <= 0 : visual >= GetColumnCount() - 1) {
            event->accept();  // already at the edge
            return;
        }
        const int old = m_nFocusColumn;
        m_nFocusColumn = ShownNeighbour(m_nFocusColumn, left ? -1 : 1);
        const int focused = GetFocusedItem();
        if (focused >= 0) {
            // The cells are repainted only when the new column is wide enough to be shown.
            if (EnsureColumnVisible(m_nFocusColumn)) {
                RepaintCell(focused, m_nFocusColumn);
                RepaintCell(focused, old);
            }
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

// The empty body replaces QTreeView's type-ahead.
void CGfxListView::keyboardSearch(const QString&) {
    // No type-ahead: letters typed into the list select nothing.
}

void CGfxListView::mousePressEvent(QMouseEvent* event) {
    HideCellTip();
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        int position = -1;
        const int row = HitTestItem(point, &position);
        // A slot connected to rightButtonPressed may destroy the list. The QPointer is then null,
        // and the event is not touched any further.
        const QPointer<CGfxListView> self(this);
        emit rightButtonPressed(row, position, event->globalPosition().toPoint());
        if (!self) return;
    } else if (event->button() == Qt::LeftButton) {
        // The focused row is saved before QTreeView's press moves the current index. OnClick
        // compares it to tell a click on the already focused row from a click on another row.
        m_nPressFocusedRow = GetFocusedItem();
        m_bLeftPressed = true;
        setFocus(Qt::MouseFocusReason);
    }
    QTreeView::mousePressEvent(event);
}

void CGfxListView::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs first, so the press and release have settled the selection before
    // OnClick.
    QTreeView::mouseReleaseEvent(event);
    // m_bLeftPressed makes only a release that follows a left press in the list count as a click.
    if (event->button() == Qt::LeftButton && m_bLeftPressed) {
        m_bLeftPressed = false;
        OnClick(event->position().toPoint(), event->modifiers());
    }
}

void CGfxListView::OnClick(const QPoint& point, Qt::KeyboardModifiers modifiers) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    int position = -1;
    const int row = HitTestItem(point, &position);
    if (row < 0) return;
    if (position != m_nFocusColumn) {
        const int old = m_nFocusColumn;
        m_nFocusColumn = position;
        RepaintCell(row, old);
        RepaintCell(row, position);
    }
    // Example: with row 3 focused at the press, a click on row 3 in an editable column opens the
    // editor; a click on row 5 focuses and selects row 5.
    if (row != m_nPressFocusedRow) {
        // Ctrl toggles a row's selection; the click leaves that choice alone.
        const unsigned state =
            (modifiers & Qt::ControlModifier) ? GLIS_FOCUSED : GLIS_FOCUSED | GLIS_SELECTED;
        // SetItemState adds to the selection without clearing it. With Ctrl held, only the focus
        // moves.
        SetItemState(row, state, state);
    } else if (const std::uint32_t flag = EditFlagOf(position)) {
        m_bEditByClick = true;
        OpenCellEditor(row, position, flag);
        m_bEditByClick = false;
    }
}

void CGfxListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler runs first. listDoubleClicked then carries row -1 when the point hits no
    // row.
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    int position = -1;
    const int row = HitTestItem(event->position().toPoint(), &position);
    emit listDoubleClicked(row, position);
}

void CGfxListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    // The tip is hidden before the check below, so the same move can show the tip for a new title
    // cell.
    if (m_pTip->isVisible() && !m_pTip->InHoverArea(global)) m_pTip->hide();
    // Only the result list's title column (header position 4) shows its cut-off text in a tip.
    constexpr int kTipPosition = 4;
    // A tip shows only with no button or modifier held, with the list focused and no tip already
    // shown.
    if ((m_dwStyle & GLS_CELLTIPS) && event->buttons() == Qt::NoButton &&
        event->modifiers() == Qt::NoModifier && hasFocus() && !m_pTip->isVisible()) {
        int position = -1;
        QRect cell;
        const int row = HitTestCell(event->position().toPoint(), &position, &cell);
        const bool imageCell =
            (m_dwStyle & GLS_IMAGECELLS) && (m_masks.image & ColumnBit(GetColumnId(position)));
        if (row >= 0 && position == kTipPosition && !imageCell) {
            // The tip rectangle starts one pixel above the cell.
            cell.setTop(cell.top() - 1);
            // The cell's text starts 6 pixels in; the tip draws it one pixel further left.
            m_pTip->ShowTip(cell, GetItemText(row, position), 6 - 1);
        }
    }
    QTreeView::mouseMoveEvent(event);
}

bool CGfxListView::viewportEvent(QEvent* event) {
    // Under a window manager the tip's own window, mapped under the pointer, makes the list's
    // window report a leave although the pointer never left the cell: only a real leave ends it.
    if (event->type() == QEvent::Leave &&
        !viewport()->rect().contains(viewport()->mapFromGlobal(QCursor::pos())))
        HideCellTip();
    // Every ToolTip event is consumed, so the view's own item tool tips never show.
    if (event->type() == QEvent::ToolTip) {
        ShowOwnerTip(*static_cast<QHelpEvent*>(event));
        return true;
    }
    return QTreeView::viewportEvent(event);
}

void CGfxListView::ShowOwnerTip(const QHelpEvent& help) {
    // The pointer rested on the viewport: the owner may have a tip for the cell under it. The
    // tip goes when the pointer leaves the cell.
    int position = -1;
    QRect cell;
    const int row = HitTestCell(help.pos(), &position, &cell);
    ExInfo info = CellQuery(NTEX_CELLTIP, row, position);
    // A miss on every row hides any tip without asking the owner; so do an unanswered query and an
    // empty answer.
    if (row < 0 || !SendExInfo(info) || info.text.empty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(help.globalPos(), toQString(info.text), viewport(), cell);
}

void CGfxListView::focusOutEvent(QFocusEvent* event) {
    // Losing the focus hides the tip, which fits mouseMoveEvent showing tips only while the list
    // has the focus.
    HideCellTip();
    QTreeView::focusOutEvent(event);
}

void CGfxListView::scrollContentsBy(int dx, int dy) {
    // The tip is placed over one cell, and scrolling would leave it over a different cell.
    if (m_dwStyle & GLS_CELLTIPS) HideCellTip();
    QTreeView::scrollContentsBy(dx, dy);
}

// --- Sorting --------------------------------------------------------------------------------

void CGfxListView::OnColumnClick(int position) {
    // Sorting runs only under GLS_SORTONCLICK. A column the column manager knows but has not
    // marked COLDEF_SORTABLE is not sorted; columns it does not know still sort.
    if (!(m_dwStyle & GLS_SORTONCLICK)) return;
    const WaitCursor wait;
    const ColumnId id = GetColumnId(position);
    if (m_pColumnManager) {
        const int def = m_pColumnManager->FindColumnDef(id);
        if (def >= 0 && !(m_pColumnManager->GetColumnDef(def).flags & COLDEF_SORTABLE)) return;
    }
    const std::uint32_t bit = ColumnBit(id);
    // A column whose bit is clear in the header's direction mask sorts ascending.
    const bool ascending = !(m_pHeader->GetDirectionMask() & bit);
    m_pHeader->SetSortImage(position, ascending);

    const bool dotNumeric = (m_masks.dotNumeric & bit) != 0;
    // Keys from HeaderSortKeys come first, then number sorting for the numeric and dot-numeric
    // masks, then text sorting.
    if (const auto keys = HeaderSortKeys(position, ascending)) {
        SortRowsByKeys(*keys, ascending);
    } else if (dotNumeric || (m_masks.numeric & bit)) {
        SortRowsByNumber(position, dotNumeric, ascending);
    } else {
        ApplyRowOrder(m_pModel->OrderByText(position, ascending));
    }
    // After the sort, the first selected row is scrolled into view.
    const int first = GetFirstSelectedItem();
    if (first >= 0) EnsureRowVisible(first);
}

// Returns nullopt here, so clicks sort by number or by text.
std::optional<std::vector<std::int32_t>> CGfxListView::HeaderSortKeys(int, bool) const {
    return std::nullopt;
}

void CGfxListView::SortRowsByKeys(std::span<const std::int32_t> keys, bool ascending) {
    ApplyRowOrder(m_pModel->OrderByKeys(keys, ascending));
}

void CGfxListView::SortRowsByNumber(int position, bool dotNumeric, bool ascending) {
    ApplyRowOrder(m_pModel->OrderByKeys(m_pModel->NumberKeys(position, dotNumeric), ascending));
}

void CGfxListView::SortRows(const std::function<bool(int a, int b)>& less) {
    ApplyRowOrder(m_pModel->OrderBy(less));
}

void CGfxListView::ApplyRowOrder(const std::vector<int>& order) {
    // The rows change places as a layout change, which every view of the model follows. Selected
    // rows are taken out of the selection model first and selected again at their new places (a
    // selected range of rows does not stay a range); the current row is a persistent index and
    // moves with its row. (A change of every row's content instead saved the tree view a few
    // milliseconds on 100,000 rows, but left proxies and persistent indexes of other users
    // behind.)
    if (order.size() != static_cast<std::size_t>(GetKeptItemCount())) return;
    const std::vector<int> selected = GetSelectedItems();
    // The selection is cleared before the rows move; the rows are selected again below at their
    // new places.
    if (!selected.empty()) selectionModel()->clearSelection();
    const std::optional<std::vector<int>> newRowOf = m_pModel->ApplyOrder(order);
    if (!newRowOf || selected.empty() || GetColumnCount() == 0) return;
    std::vector<int> rows;
    rows.reserve(selected.size());
    // newRowOf maps an old row to its new one. Selected {0, 1} with newRowOf {4, 0, ...} gives {4,
    // 0}, which SelectRows sorts.
    for (int r : selected) rows.push_back((*newRowOf)[static_cast<std::size_t>(r)]);
    SelectRows(std::move(rows));
}

// Sorted rows are grouped into runs of consecutive numbers, each selected as one range across all
// columns, so {2, 3, 4, 9} gives rows 2 to 4 and row 9. At least one column must exist, because
// last is the final column.
void CGfxListView::SelectRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int last = GetColumnCount() - 1;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] + 1) ++j;
        selection.select(m_pModel->index(rows[i], 0), m_pModel->index(rows[j - 1], last));
        i = j;
    }
    // ClearAndSelect replaces any earlier selection with the new ranges.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace kelvo
