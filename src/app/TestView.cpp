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
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "ResourceIds.h"
#include "app/PriceChartDlg.h"
#include "app/QtUiChannel.h"
#include "app/ResultExport.h"
#include "app/ResultRow.h"
#include "app/ResultRowFilter.h"
#include "app/UrlOpener.h"
#include "art/QtText.h"
#include "base/Files.h"
#include "data/PriceHistory.h"
#include "data/WatchList.h"
#include "kelvo/Texts.h"
#include "listview/GfxPopupMenu.h"
#include "search/ItemActions.h"
#include "search/PaidPrice.h"

namespace kelvo::app {

namespace {

// What the window title says when a search shows no rows for a reason other than an empty page.
std::string_view FailureTitle(SearchFailure failure) {
    // A failure the switch does not list falls to the unreachable reason; PromptText never gets
    // here, because SearchFailed returns before asking for a title.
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

}  // namespace

// m_search is built from the member m_endpoints, not the parameter, so m_endpoints must stay
// declared before m_search. The view serves as the search's hooks and gives it a channel that
// posts to this view.
CTestView::CTestView(const Endpoints& endpoints, OpenQueryList& openQueries,
                     SearchSettings settings, QWidget* parent)
    : CGfxListView(parent),
      m_endpoints(endpoints),
      m_search(std::make_shared<QtUiChannel>(this), m_endpoints, openQueries, *this,
               std::move(settings)) {
    // A double-click opens the row's double-click links; the row menu's "open" calls OpenRow with
    // doubleClick false and gets the open-command links instead.
    connect(this, &CGfxListView::listDoubleClicked, this,
            [this](int row, int position) { OpenRow(row, position, true); });
    connect(this, &CGfxListView::rightButtonPressed, this, &CTestView::ShowRowMenu);
}

// Closing here stops the search's work before any member it could reach is destroyed.
CTestView::~CTestView() { Close(); }

void CTestView::Close() {
    m_search.Stop();
    m_search.ReleaseQueryKey();
}

// The columns exist before the search starts. The address text is kept because a failed search
// titles its tab with it.
void CTestView::OnInitialUpdate(const QString& addressBarText, bool ownsQueryKey) {
    SetUpResultList(*this, "TheMainList");
    m_addressText = addressBarText;
    m_search.OnInitialUpdate(fromQString(addressBarText), ownsQueryKey);
    UpdateEmptyText();
}

void CTestView::resizeEvent(QResizeEvent* event) {
    CGfxListView::resizeEvent(event);
    // The viewport narrows when the vertical scroll bar appears: the columns always fill it.
    FitResultColumns(*this);
}

void CTestView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelectedRows();
        return;
    }
    // Only Ctrl alone matches, so Ctrl+Shift+H goes on to the list.
    if (event->key() == Qt::Key_H && event->modifiers() == Qt::ControlModifier) {
        ShowPriceChart(GetFocusedItem());  // the focused row's price chart
        return;
    }
    // With no focused row, or no rect for its title cell, the key falls through to the list's own
    // handling.
    if (event->key() == Qt::Key_Menu) {  // the row menu of the focused row, from the keyboard
        const int row = GetFocusedItem();
        QRect cell;
        if (row >= 0 && GetCellRect(row, kTitlePosition, &cell)) {
            // The cell rect is in viewport coordinates, so it is mapped from the viewport, and the
            // menu opens under the title cell's bottom-left corner.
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
    // Loading wins over everything. Kept rows with none shown means the filter hides them all, and
    // only an empty list gets the prompt.
    if (m_search.IsLoading())
        SetEmptyText(text::kLoadingText);
    else if (GetKeptItemCount() > 0)  // rows, all of them hidden by the filter
        SetEmptyText(text::kFilterNoMatch);
    else
        SetEmptyText(text::kPromptText);
    viewport()->update();
}

void CTestView::SetFilter(const FilterChoice& choice) {
    m_filter = ResultFilter(choice);
    SetRowFilter(ListRowFilter(*this, m_filter));
    UpdateEmptyText();
    emit titleChanged(this);
}

QString CTestView::StatusText() const {
    // With no filter, or nothing kept, the title stands alone, so an empty list never says it
    // shows zero rows.
    if (m_filter.IsEmpty() || GetKeptItemCount() == 0) return m_title;
    if (m_filter.IsContradictory()) return m_title + toQString(text::kFilterRangeCrossed);
    // GetItemCount counts the rows the filter lets through. The format fills that count into a
    // 64-byte buffer, and snprintf cuts anything longer.
    char shown[64];
    std::snprintf(shown, sizeof shown, std::string(text::kFilterShownFormat).c_str(),
                  GetItemCount());
    return m_title + toQString(shown);
}

void CTestView::AddView(const std::string& title) {
    m_tabTitle = toQString(title);
    emit tabTitleReady(this, m_tabTitle);
}

void CTestView::ShowResults(const ParseOutcome& outcome, const std::string& keyword) {
    // Painting is off while the rows go in, so the list repaints once. The columns are fitted
    // afterwards because the rows may have brought the scroll bar.
    setUpdatesEnabled(false);
    ShowResultRows(*this, outcome.results.rows, outcome.results.history);
    setUpdatesEnabled(true);
    FitResultColumns(*this);
    UpdateEmptyText();
    SetTitle(toQString(outcome.documentTitle));
    // The keyword goes back to the address bar only when the outcome's result is zero.
    if (outcome.result == 0) emit keywordForAddressBar(toQString(keyword));
}

void CTestView::SearchFailed(SearchFailure failure, const std::string&) {
    UpdateEmptyText();
    if (failure == SearchFailure::PromptText) return;  // nothing was asked: nothing to say
    // A failed search keeps a tab, titled by what was entered, so that its window stays
    // reachable and closable.
    if (m_tabTitle.isEmpty()) {
        // A tab title already given by AddView is left as it is.
        m_tabTitle = m_addressText.trimmed();
        emit tabTitleReady(this, m_tabTitle);
    }
    SetTitle(toQString(FailureTitle(failure)));
}

// Row indexes here count kept rows, so the key vector lines up with the full kept order that
// SortRowsByKeys rearranges.
std::vector<std::int32_t> CTestView::OrderKeys(int cell, bool ascending) const {
    // Every kept row, shown or not: the rows the filter hides keep their place in the order.
    const int count = GetKeptItemCount();
    std::vector<std::int32_t> keys(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        keys[static_cast<std::size_t>(row)] =
            OrderKey(GetKeptItemText(row, cell), static_cast<Cell>(cell), ascending);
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
    // Sorting can move the selection out of sight, so the first selected row is scrolled back into
    // view.
    const int selected = GetFirstSelectedItem();
    if (selected >= 0) EnsureRowVisible(selected);
}

void CTestView::OpenRow(int row, int position, bool doubleClick) {
    const ItemRecord record = ResultRowRecord(*this, row);
    const std::vector<std::string> links = doubleClick
                                               ? DoubleClickLinks(record, position, m_endpoints)
                                               : OpenCommandLinks(record, position, m_endpoints);
    // Each link is tried as a web link first; when that fails it is opened as a messaging link.
    for (const std::string& link : links) {
        const QString url = toQString(link);
        if (!OpenWebLink(url)) OpenMessagingLink(url);
    }
}

void CTestView::ShowRowMenu(int row, int position, const QPoint& globalPos) {
    // A press below the last row (row < 0) shows no menu.
    if (row < 0) return;
    CGfxPopupMenu menu(this);
    menu.setFont(ListFont());
    // Each action is connected with this view as its context, so its lambda does not run once the
    // view is gone.
    auto add = [&](std::string_view caption, auto run) {
        connect(menu.addAction(toQString(caption)), &QAction::triggered, this, run);
    };
    // The row and column that were right-clicked, wherever the pointer is when one is chosen.
    add(position == kSellerColumn ? text::kMenuContactSeller : text::kMenuOpen,
        [this, row, position] { OpenRow(row, position, false); });
    add(text::kMenuPriceChart, [this, row] { ShowPriceChart(row); });
    const std::filesystem::path& data = m_search.DataDirectory();
    // The watch item needs both a data directory and an item id. A watch list that cannot answer
    // counts as not watching, so the menu offers to add.
    if (!data.empty() && !GetItemText(row, kItemId).empty()) {
        const bool watched = WatchList(data).Watches(GetItemText(row, kItemId)).value_or(false);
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
    // The menu opens 2 pixels below the point, so the pointer does not rest on its first item.
    menu.exec(globalPos + QPoint(0, 2));
}

void CTestView::ShowPriceChart(int row) {
    // The bounds are shown rows, so a stale focused row from Ctrl+H is ignored.
    if (row < 0 || row >= GetItemCount()) return;
    CPriceChartDlg::Open(std::string(GetItemText(row, kItemId)),
                         toQString(GetItemText(row, kTitle)), m_search.DataDirectory(), window());
}

void CTestView::SetWatched(int row, bool watch) {
    const ItemRecord record = ResultRowRecord(*this, row);
    if (record[kItemId].empty()) return;
    WatchList list(m_search.DataDirectory());
    // Adding counts as a change for any result but Failed. Removing counts only when something was
    // removed. The item is watched from today, with its paid price in cents as the last price
    // seen.
    const bool changed =
        watch ? list.Add(record[kItemId], record[kTitle], HistoryDay(std::time(nullptr)),
                         std::nullopt, ParseCents(record[kPaidPrice])) != WatchAddResult::Failed
              : list.Remove(record[kItemId]) == WatchRemoveResult::Removed;
    // The signal goes out only when the list changed.
    if (changed) emit watchListChanged();
}

void CTestView::CopySelectedRows() {
    const std::vector<int> rows = GetSelectedItems();
    if (rows.empty()) return;
    QApplication::clipboard()->setText(QString::fromStdString(RowsAsTabText(*this, rows)));
}

bool CTestView::ExportCsv(const std::filesystem::path& path) const {
    base::AtomicFile file(path);
    // Commit runs only after a successful Write, so a failed write never replaces the file.
    return file.Write(ListAsCsv(*this)) && file.Commit();
}

void CTestView::ExportCsvAs() {
    // Only shown rows are exported, so a list the filter empties beeps too.
    if (GetItemCount() == 0) {
        QApplication::beep();  // nothing to export
        return;
    }
    // The name is the tab title with '/' made '_': "a/b" gives "a_b.csv", an empty title gives
    // "kelvo.csv", and ".x" gives "kelvo.x.csv", never a hidden file.
    QString name = m_tabTitle.trimmed();
    name.replace(u'/', u'_');
    if (name.isEmpty() || name.startsWith(u'.')) name.prepend(QStringLiteral("kelvo"));
    const QString path = QFileDialog::getSaveFileName(
        this, toQString(text::kMenuExportCsv), QDir::home().filePath(name + QStringLiteral(".csv")),
        QStringLiteral("CSV (*.csv)"));
    // A cancelled dialog gives an empty path, and nothing is written.
    if (path.isEmpty()) return;
    if (!ExportCsv(path.toStdString()))
        QMessageBox::warning(this, QStringLiteral("Kelvo"),
                             toQString(text::kExportFailed) + QStringLiteral("\n") + path);
}

}  // namespace kelvo::app
