// SPDX-License-Identifier: GPL-3.0-or-later
// CWatchView: the watch window's columns, rows and row menu (see WatchView.h).
#include "app/WatchView.h"

#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "ResourceIds.h"
#include "art/QtText.h"
#include "data/PriceHistory.h"
#include "data/WatchList.h"
#include "kelvo/Texts.h"
#include "listview/GfxPopupMenu.h"
#include "search/PaidPrice.h"

namespace kelvo::app {

namespace {

// The columns by position (the position is the cell each shows). The item id's column has no
// width: it is the row's key, not something to read.
enum WatchCell { kTitleCell, kItemIdCell, kPaidCell, kLowestCell, kTargetCell, kCheckedCell };
// Six cells, since kCheckedCell is the last enumerator; every row array and AppendRows use this
// count, so a new column must be added before kCheckedCell or this must change.
constexpr int kWatchCells = kCheckedCell + 1;
constexpr int kCenter = 2;  // the list's centred column format, as the result list's prices
constexpr int kPriceWidth = 90;
constexpr int kCheckedWidth = 150;
constexpr int kMinimumTitleWidth = 120;

// An outcome value not named in the switch falls through to an empty text, so the checked cell
// then shows the day followed by a lone space.
std::string_view OutcomeText(WatchOutcome outcome) {
    switch (outcome) {
        case WatchOutcome::Ok:
            return text::kWatchOutcomeOk;
        case WatchOutcome::Gone:
            return text::kWatchOutcomeGone;
        case WatchOutcome::Missing:
            return text::kWatchOutcomeMissing;
        case WatchOutcome::Blocked:
            return text::kWatchOutcomeBlocked;
    }
    return {};
}

// An absent price gives an empty cell rather than a formatted zero.
std::string Money(const std::optional<std::int64_t>& cents) {
    return cents ? FormatCents(*cents) : std::string();
}

// The lowest price the history holds for an item; empty when it holds none.
std::string LowestSeen(PriceHistory* history, std::string_view itemId) {
    if (!history) return {};
    const std::optional<std::vector<PriceRecord>> records = history->Records(itemId);
    if (!records || records->empty()) return {};
    // Each record contributes its own lowestCents, so this picks the minimum over all records.
    const auto lowest = std::min_element(
        records->begin(), records->end(),
        [](const PriceRecord& a, const PriceRecord& b) { return a.lowestCents < b.lowestCents; });
    return FormatCents(lowest->lowestCents);
}

// One row's cells (GBK).
std::array<std::string, kWatchCells> RowCells(const WatchEntry& e, PriceHistory* history) {
    // The checked cell is the day, then a space and the outcome text when there is one; with no
    // day it stays empty even if an outcome is set.
    std::string checked;
    if (!e.checkedDay.empty()) {
        checked = e.checkedDay;
        if (e.outcome) checked += " " + std::string(OutcomeText(*e.outcome));
    }
    // The order must match WatchCell, because AppendRows and ItemIdAt address cells by these
    // positions; an untitled entry shows its item id as the title.
    return {e.title.empty() ? e.itemId : e.title,
            e.itemId,
            Money(e.lastPaidCents),
            LowestSeen(history, e.itemId),
            Money(e.targetCents),
            checked};
}

}  // namespace

CWatchView::CWatchView(std::filesystem::path dataDirectory, QWidget* parent)
    : CGfxListView(parent), m_dataDirectory(std::move(dataDirectory)) {
    setAccessibleName(toQString(text::kWatchListTitle));
    // The 300 is only a start: FitColumns resets the title's width on every refresh and resize.
    InsertColumn(kTitleCell, text::kColumnTitle, 0, 300, ColumnId{kTitleCell});
    // Width 0 hides the column, but its text stays the key that ItemIdAt reads back.
    InsertColumn(kItemIdCell, "id", 0, 0, ColumnId{kItemIdCell});
    InsertColumn(kPaidCell, text::kColumnPaid, kCenter, kPriceWidth, ColumnId{kPaidCell});
    InsertColumn(kLowestCell, text::kWatchColumnLowest, kCenter, kPriceWidth,
                 ColumnId{kLowestCell});
    InsertColumn(kTargetCell, text::kWatchColumnTarget, kCenter, kPriceWidth,
                 ColumnId{kTargetCell});
    InsertColumn(kCheckedCell, text::kWatchColumnChecked, 0, kCheckedWidth, ColumnId{kCheckedCell});
    SetHeaderDragEnabled(false);
    SetRowHeight(24);
    SetEmptyText(text::kWatchListEmpty);
    // The clicked column is ignored: every cell of a row opens the same row menu.
    connect(this, &CGfxListView::rightButtonPressed, this,
            [this](int row, int, const QPoint& globalPos) { ShowRowMenu(row, globalPos); });
}

void CWatchView::Refresh() {
    // Each refresh builds a new WatchList, so the view always shows what the data directory holds
    // now.
    WatchList list(m_dataDirectory);
    // A list that cannot be read shows as empty; the command line says why (watch list).
    const std::vector<WatchEntry> entries = list.Entries().value_or(std::vector<WatchEntry>{});
    const std::shared_ptr<PriceHistory> history = PriceHistory::ForDataDirectory(m_dataDirectory);
    std::vector<std::array<std::string, kWatchCells>> rows;
    rows.reserve(entries.size());
    for (const WatchEntry& e : entries) rows.push_back(RowCells(e, history.get()));

    // The selection is remembered by item id, not by row, because the rows are rebuilt and may
    // shift; no selection gives an empty id and skips the search below.
    const std::string selected = ItemIdAt(GetFirstSelectedItem());
    // Updates stay off while the rows are deleted and appended, so no half-filled list is painted.
    setUpdatesEnabled(false);
    DeleteAllItems();
    // The callback reads `rows` by reference, so `rows` must outlive this call.
    AppendRows(rows.size(), kWatchCells, [&](std::size_t row, int cell) -> std::string_view {
        return rows[row][static_cast<std::size_t>(cell)];
    });
    for (int row = 0; row < GetItemCount() && !selected.empty(); ++row) {
        if (ItemIdAt(row) == selected) {
            SetItemState(row, GLIS_SELECTED | GLIS_FOCUSED, GLIS_SELECTED | GLIS_FOCUSED);
            break;
        }
    }
    setUpdatesEnabled(true);
    FitColumns();
    viewport()->update();
}

std::string CWatchView::ItemIdAt(int row) const {
    if (row < 0 || row >= GetItemCount()) return {};
    return std::string(GetItemText(row, kItemIdCell));
}

void CWatchView::ShowRowMenu(int row, const QPoint& globalPos) {
    const std::string itemId = ItemIdAt(row);
    if (itemId.empty()) return;
    CGfxPopupMenu menu(this);
    menu.setFont(ListFont());
    connect(menu.addAction(toQString(text::kMenuWatchRemove)), &QAction::triggered, this,
            [this, row] { RemoveRow(row); });
    connect(menu.addAction(toQString(text::kMenuWatchCheckNow)), &QAction::triggered, this,
            [this, itemId] { emit checkRequested(itemId); });
    menu.LoadToolBarImages(res::IDB_MENU_TOOLBAR);
    menu.ConvertToOwnerDraw(&menu);
    // The menu opens two pixels below the given point.
    menu.exec(globalPos + QPoint(0, 2));
}

void CWatchView::RemoveRow(int row) {
    const std::string itemId = ItemIdAt(row);
    if (itemId.empty()) return;
    WatchList list(m_dataDirectory);
    // listChanged fires only on an actual removal, but the view refreshes either way so it matches
    // the stored list.
    if (list.Remove(itemId) == WatchRemoveResult::Removed) emit listChanged();
    Refresh();
}

void CWatchView::FitColumns() {
    // The title takes what the other columns leave of the viewport.
    const int others = 3 * kPriceWidth + kCheckedWidth;
    // Example: an 800-pixel viewport gives the title 380; a 500-pixel one would give 80, so the
    // title gets the 120 minimum.
    SetColumnWidth(kTitleCell, std::max(viewport()->width() - others, kMinimumTitleWidth));
}

void CWatchView::resizeEvent(QResizeEvent* event) {
    // The base handler runs first so that FitColumns sees the new viewport width.
    CGfxListView::resizeEvent(event);
    FitColumns();
}

void CWatchView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Menu) {  // the row menu of the focused row, from the keyboard
        const int row = GetFocusedItem();
        QRect cell;
        // Without a focused row or its title cell, the key goes on to the base handler.
        if (row >= 0 && GetCellRect(row, kTitleCell, &cell)) {
            ShowRowMenu(row, viewport()->mapToGlobal(cell.bottomLeft()));
            return;
        }
    }
    CGfxListView::keyPressEvent(event);
}

}  // namespace kelvo::app
