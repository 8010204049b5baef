// SPDX-License-Identifier: GPL-3.0-or-later
// CTestView: the result columns, the cell formats, the search's deliveries, sorting and actions.
#include "app/TestView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>

#include <array>
#include <ctime>
#include <optional>
#include <vector>

#include "ResourceIds.h"
#include "app/QtUiChannel.h"
#include "app/ResultExport.h"
#include "app/UrlOpener.h"
#include "art/QtText.h"
#include "base/Files.h"
#include "data/PriceHistory.h"
#include "data/WatchList.h"
#include "kelvo/Texts.h"
#include "listview/GfxColumnManager.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxPopupMenu.h"
#include "search/ItemActions.h"
#include "search/PaidPrice.h"

namespace kelvo::app {

namespace {

// The result list's columns, in list position order; the position is the cell the column shows.
struct ResultColumn {
    int id;
    std::string_view caption;  // GBK
    int align;
    int width;
    std::uint32_t flags;
};

constexpr std::uint32_t kFixed = COLDEF_NOSORTARROW | COLDEF_FIXEDWIDTH;
constexpr std::uint32_t kSortable = COLDEF_SORTABLE | COLDEF_FIXEDWIDTH;

// The twenty columns of the row's cells: the scraped cells 0 to 18 and the paid price.
constexpr int kResultColumnCount = kCellCount;

const std::array<ResultColumn, kResultColumnCount>& ResultColumns() {
    static const std::array<ResultColumn, kResultColumnCount> columns = {{
        {0, "id", 0, 0, kFixed},
        {1, text::kColumnRecommend, 0, 100, kFixed},
        {2, text::kColumnPrice, 2, 80, COLDEF_NUMERIC | kFixed},
        {3, text::kColumnRebate, 0, 100, kSortable},
        {7, text::kColumnTitle, 0, 250, kFixed},
        {4, text::kColumnSeller, 0, 130, kFixed},
        {5, text::kColumnSales, 2, 100, kFixed},
        {6, text::kColumnProtection, 0, 150, kFixed},
        {8, text::kColumnShipping, 0, 0, kSortable},
        {9, text::kColumnPicture, 0, 0, kFixed},
        {10, text::kColumnProtectionCodes, 0, 0, kFixed},
        {11, text::kColumnSalesCount, 0, 0, kSortable},
        {12, text::kColumnPriceNumber, 0, 0, kSortable},
        {13, text::kColumnScore, 0, 0, kSortable},
        {14, "usernumber", 0, 0, kFixed},
        {15, "returnP", 0, 0, kFixed},
        {16, "returnN", 0, 0, kFixed},
        {17, "isonline", 0, 0, kFixed},
        {18, "issamegoods", 0, 0, kFixed},
        {19, text::kColumnPaid, 2, CTestView::kPaidColumnWidth, COLDEF_DOTNUMERIC | kSortable},
    }};
    return columns;
}

constexpr int kShownOrder[] = {0,  1,  2,  3,  7,  4,  5,  6,  8,  9,
                               10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// The ids of the columns the view finds wherever a stored layout put them.
constexpr int kPriceColumnId = 2;
constexpr int kPaidColumnId = 19;

// Two sub-items after the row's cells carry what the price history says about the row, so that
// it follows the row through every sort: the trend ("1" dearer, "-1" cheaper than the last time
// the item was seen) and the price cell's tip (GBK).
constexpr int kTrendSubItem = kCellCount;
constexpr int kPriceTipSubItem = kCellCount + 1;
constexpr int kRowSubItems = kCellCount + 2;

constexpr QColor kGreen{64, 167, 94};
constexpr int kTitlePosition = 4;
constexpr int kMinimumTitleWidth = 16;

// What the window title says when a search shows no rows for a reason other than an empty page.
std::string_view FailureTitle(SearchFailure failure) {
    switch (failure) {
        case SearchFailure::Blocked:
            return text::kFailBlocked;
        case SearchFailure::Unreadable:
            return text::kFailUnreadable;
        case SearchFailure::TimedOut:
            return text::kFailTimedOut;
        case SearchFailure::NoSuchItem:
            return text::kFailNoSuchItem;
        case SearchFailure::NoItemId:
            return text::kFailNoItemId;
        case SearchFailure::NoListings:
            return text::kNoResultsTitle;
        default:
            return text::kFailUnreachable;
    }
}

// The price cell's tip: the lowest and the highest price seen, with the day of each; empty when
// the row was not recorded.
std::string PriceTip(const RowHistory& history) {
    if (history.lowestPrice.empty()) return {};
    std::string tip(text::kPriceTipLowest);
    tip += " " + history.lowestPrice + " (" + history.lowestDay + ")   ";
    tip += text::kPriceTipHighest;
    tip += " " + history.highestPrice + " (" + history.highestDay + ")";
    return tip;
}

std::string_view TrendText(int trend) { return trend > 0 ? "1" : trend < 0 ? "-1" : ""; }

}  // namespace

CTestView::CTestView(const Endpoints& endpoints, OpenQueryList& openQueries,
                     SearchSettings settings, QWidget* parent)
    : CGfxListView(parent),
      m_endpoints(endpoints),
      m_dataDirectory(settings.dataDirectory),
      m_search(std::make_shared<QtUiChannel>(this), m_endpoints, openQueries, *this,
               std::move(settings)) {
    connect(this, &CGfxListView::listDoubleClicked, this,
            [this](int row, int position) { OpenRow(row, position, true); });
    connect(this, &CGfxListView::rightButtonPressed, this, &CTestView::ShowRowMenu);
}

CTestView::~CTestView() { Close(); }

void CTestView::Close() {
    m_search.Stop();
    m_search.ReleaseQueryKey();
}

void CTestView::OnInitialUpdate(const QString& addressBarText, bool ownsQueryKey) {
    SetUpColumns();
    m_addressText = addressBarText;
    m_search.OnInitialUpdate(fromQString(addressBarText), ownsQueryKey);
    UpdateEmptyText();
}

void CTestView::SetUpColumns() {
    CGfxColumnManager* manager = CreateColumnManager();
    for (const ResultColumn& c : ResultColumns())
        manager->AddColumnDef(c.id, c.caption, std::nullopt, c.align, c.width, c.flags);
    manager->SetDefaultColumns(kShownOrder);
    manager->LoadLayout("TheMainList");
    ModifyListStyle(0, 0x000F);
    SetHeaderDragEnabled(false);
    ApplyColumnManager();
    PlacePaidColumn();
    SetRowHeight(35);
    SetAutoPreviewHeight(2);
    SetExInfoCallback(&CTestView::AnswerExInfo);
    FitColumns();
}

int CTestView::ColumnPosition(int id) const {
    for (int position = 0; position < GetColumnCount(); ++position)
        if (GetColumnId(position) == id) return position;
    return -1;
}

void CTestView::PlacePaidColumn() {
    // The paid price is shown right after the price, whatever its header position (which names
    // the cell it shows).
    const int paid = ColumnPosition(kPaidColumnId);
    const int price = ColumnPosition(kPriceColumnId);
    if (paid < 0 || price < 0) return;
    QHeaderView* header = GetHeaderCtrl();
    const int from = header->visualIndex(paid);
    const int after = header->visualIndex(price);
    header->moveSection(from, from > after ? after + 1 : after);
}

int CTestView::AnswerExInfo(CGfxListView* owner, ExInfo& info) {
    if (info.code == NTEX_CELLTIP) {
        if (info.columnId != kPriceColumnId) return 0;
        info.text = owner->GetItemText(info.row, kPriceTipSubItem);
        return info.text.empty() ? 0 : 1;
    }
    if (info.code != NTEX_CELLFORMAT) return 0;  // no autopreview drawing, no editors
    if (info.itemData < 25 || (info.itemData > 200 && info.itemData % 2 == 0))
        info.flags |= EXF_BOLD;
    info.flags |= EXF_BKCOLOR;
    info.bkColor = info.row % 2 == 0 ? kGreen : QColor(255, 255, 255);
    switch (info.columnId) {
        case 3:
            info.flags |= EXF_UNDERLINE | EXF_TEXTCOLOR;
            info.textColor = kGreen;
            break;
        case 4:
            info.flags |= EXF_TEXTCOLOR;
            info.textColor = kGreen;
            break;
        case 8:
            info.flags |= EXF_TEXTCOLOR;
            info.textColor = QColor(255, 0, 128);
            break;
        case kPriceColumnId: {
            const std::string_view trend = owner->GetItemText(info.row, kTrendSubItem);
            info.trendMarker = trend == "1" ? 1 : trend == "-1" ? -1 : 0;
            break;
        }
        default:
            break;
    }
    return 1;
}

std::array<int, 7> CTestView::ColumnWidths(int cx, bool paidShown) {
    // The title, the column read most, keeps its width on a wide view: the paid price's column
    // takes its width from the score and the price columns (40 px each; five stars need 90 px,
    // the price cell's texts about 65). On a narrow view it comes from the title.
    const int paid = paidShown ? kPaidColumnWidth : 0;
    if (cx > 900) {
        const int scoreAndPrice = 150 - paid / 2;
        return {scoreAndPrice, scoreAndPrice, 80, std::max(cx - 860, kMinimumTitleWidth),
                150,           150,           180};
    }
    return {95, 80, 80, std::max(cx - 605 - paid, kMinimumTitleWidth), 120, 100, 130};
}

void CTestView::FitColumns() {
    if (GetColumnCount() < 8) return;
    const int paid = ColumnPosition(kPaidColumnId);
    const std::array<int, 7> widths = ColumnWidths(viewport()->width(), paid >= 0);
    setUpdatesEnabled(false);
    for (int position = 1; position <= 7; ++position)
        SetColumnWidth(position, widths[static_cast<std::size_t>(position - 1)]);
    if (paid >= 0) SetColumnWidth(paid, kPaidColumnWidth);
    setUpdatesEnabled(true);
}

void CTestView::resizeEvent(QResizeEvent* event) {
    CGfxListView::resizeEvent(event);
    // The viewport narrows when the vertical scroll bar appears: the columns always fill it.
    FitColumns();
}

void CTestView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelectedRows();
        return;
    }
    if (event->key() == Qt::Key_Menu) {  // the row menu of the focused row, from the keyboard
        const int row = GetFocusedItem();
        QRect cell;
        if (row >= 0 && GetCellRect(row, kTitlePosition, &cell)) {
            ShowRowMenu(row, kTitlePosition, viewport()->mapToGlobal(cell.bottomLeft()));
            return;
        }
    }
    CGfxListView::keyPressEvent(event);
}

void CTestView::SetTitle(const QString& title) {
    m_title = title;
    emit titleChanged(this);
}

void CTestView::UpdateEmptyText() {
    SetEmptyText(m_search.IsLoading() ? text::kLoadingText : text::kPromptText);
    viewport()->update();
}

void CTestView::AddView(const std::string& title) {
    m_tabTitle = toQString(title);
    emit tabTitleReady(this, m_tabTitle);
}

void CTestView::ShowResults(const ParseOutcome& outcome, const std::string& keyword) {
    const std::vector<ItemRecord>& rows = outcome.results.rows;
    const std::vector<RowHistory>& history = outcome.results.history;  // empty, or one per row
    std::vector<std::string> tips(rows.size());
    for (std::size_t row = 0; row < history.size() && row < rows.size(); ++row)
        tips[row] = PriceTip(history[row]);
    setUpdatesEnabled(false);
    DeleteAllItems();
    AppendRows(rows.size(), kRowSubItems, [&](std::size_t row, int cell) -> std::string_view {
        if (cell == kTrendSubItem) return row < history.size() ? TrendText(history[row].trend) : "";
        if (cell == kPriceTipSubItem) return tips[row];
        return rows[row].cells[static_cast<std::size_t>(cell)];
    });
    setUpdatesEnabled(true);
    FitColumns();
    UpdateEmptyText();
    SetTitle(toQString(outcome.documentTitle));
    if (outcome.result == 0) emit keywordForAddressBar(toQString(keyword));
}

void CTestView::SearchFailed(SearchFailure failure, const std::string&) {
    UpdateEmptyText();
    if (failure == SearchFailure::PromptText) return;  // nothing was asked: nothing to say
    // A failed search keeps a tab, titled by what was entered, so that its window stays
    // reachable and closable.
    if (m_tabTitle.isEmpty()) {
        m_tabTitle = m_addressText.trimmed();
        emit tabTitleReady(this, m_tabTitle);
    }
    SetTitle(toQString(FailureTitle(failure)));
}

ItemRecord CTestView::RowRecord(int row) const {
    ItemRecord record;
    if (row < 0 || row >= GetItemCount()) return record;
    for (int cell = 0; cell < kResultColumnCount; ++cell)
        record.cells[static_cast<std::size_t>(cell)] = GetItemText(row, cell);
    return record;
}

std::vector<std::int32_t> CTestView::OrderKeys(int cell, bool ascending) const {
    const int count = GetItemCount();
    std::vector<std::int32_t> keys(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        keys[static_cast<std::size_t>(row)] =
            OrderKey(GetItemText(row, cell), static_cast<Cell>(cell), ascending);
    return keys;
}

std::optional<std::vector<std::int32_t>> CTestView::HeaderSortKeys(int position,
                                                                   bool ascending) const {
    // Header position 19 shows cell 19, the paid price.
    if (position != kPaidPrice) return std::nullopt;
    return OrderKeys(kPaidPrice, ascending);
}

void CTestView::Sort(ResultOrder order) {
    const CellOrder by = OrderOf(order);
    SortByCell(by.cell, by.ascending);
}

void CTestView::SortByCell(int cell, bool ascending) {
    SortRowsByKeys(OrderKeys(cell, ascending), ascending);
    const int selected = GetFirstSelectedItem();
    if (selected >= 0) EnsureRowVisible(selected);
}

void CTestView::OpenRow(int row, int position, bool doubleClick) {
    const ItemRecord record = RowRecord(row);
    const std::vector<std::string> links = doubleClick
                                               ? DoubleClickLinks(record, position, m_endpoints)
                                               : OpenCommandLinks(record, position, m_endpoints);
    for (const std::string& link : links) {
        const QString url = toQString(link);
        if (!OpenWebLink(url)) OpenMessagingLink(url);
    }
}

void CTestView::ShowRowMenu(int row, int position, const QPoint& globalPos) {
    if (row < 0) return;
    CGfxPopupMenu menu(this);
    menu.setFont(ListFont());
    auto add = [&](std::string_view caption, auto run) {
        connect(menu.addAction(toQString(caption)), &QAction::triggered, this, run);
    };
    // The row and column that were right-clicked, wherever the pointer is when one is chosen.
    add(position == kSellerColumn ? text::kMenuContactSeller : text::kMenuOpen,
        [this, row, position] { OpenRow(row, position, false); });
    if (!m_dataDirectory.empty() && !GetItemText(row, kItemId).empty()) {
        const bool watched =
            WatchList(m_dataDirectory).Watches(GetItemText(row, kItemId)).value_or(false);
        add(watched ? text::kMenuWatchRemove : text::kMenuWatchAdd,
            [this, row, watched] { SetWatched(row, !watched); });
    }
    menu.addSeparator();
    add(text::kMenuSmartOrder, [this] { Sort(ResultOrder::Smart); });
    add(text::kMenuPriceOrder, [this] { Sort(ResultOrder::Price); });
    add(text::kMenuSalesOrder, [this] { Sort(ResultOrder::Sales); });
    add(text::kMenuPaidOrder, [this] { Sort(ResultOrder::Paid); });
    menu.addSeparator();
    add(text::kMenuExportCsv, [this] { ExportCsvAs(); });
    // The owner-drawn look with the menu toolbar's images; none of them belongs to these items.
    menu.LoadToolBarImages(res::IDB_MENU_TOOLBAR);
    menu.ConvertToOwnerDraw(&menu);
    menu.exec(globalPos + QPoint(0, 2));
}

void CTestView::SetWatched(int row, bool watch) {
    const ItemRecord record = RowRecord(row);
    if (record[kItemId].empty()) return;
    WatchList list(m_dataDirectory);
    const bool changed =
        watch ? list.Add(record[kItemId], record[kTitle], HistoryDay(std::time(nullptr)),
                         std::nullopt, ParseCents(record[kPaidPrice])) != WatchAddResult::Failed
              : list.Remove(record[kItemId]) == WatchRemoveResult::Removed;
    if (changed) emit watchListChanged();
}

void CTestView::CopySelectedRows() {
    const std::vector<int> rows = GetSelectedItems();
    if (rows.empty()) return;
    QApplication::clipboard()->setText(QString::fromStdString(RowsAsTabText(*this, rows)));
}

bool CTestView::ExportCsv(const std::filesystem::path& path) const {
    base::AtomicFile file(path);
    return file.Write(ListAsCsv(*this)) && file.Commit();
}

void CTestView::ExportCsvAs() {
    if (GetItemCount() == 0) {
        QApplication::beep();  // nothing to export
        return;
    }
    QString name = m_tabTitle.trimmed();
    name.replace(u'/', u'_');
    if (name.isEmpty() || name.startsWith(u'.')) name.prepend(QStringLiteral("kelvo"));
    const QString path = QFileDialog::getSaveFileName(
        this, toQString(text::kMenuExportCsv), QDir::home().filePath(name + QStringLiteral(".csv")),
        QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    if (!ExportCsv(path.toStdString()))
        QMessageBox::warning(this, QStringLiteral("Kelvo"),
                             toQString(text::kExportFailed) + QStringLiteral("\n") + path);
}

}  // namespace kelvo::app
