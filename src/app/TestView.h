// SPDX-License-Identifier: GPL-3.0-or-later
// CTestView: the view of one result window. A report list with the result columns, and the
// search that fills it: the view starts its search from the address-bar text, shows the rows the
// search delivers (scraped and enriched off the GUI thread), answers the list's cell-format
// queries, sorts, and opens a row's item, rebate link or seller chat.
//
// The view tells its frame what the frame shows through signals: the tab title when the search
// names it, the window title (also on failure, with the reason in one line), and the keyword to
// write back into the address bar when a search found nothing.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include <filesystem>
#include <memory>
#include <string>

#include "listview/GfxListView.h"
#include "search/ResultFilter.h"
#include "search/ResultOrder.h"
#include "search/ResultSearch.h"

namespace kelvo::app {

class CTestView : public CGfxListView, private ResultViewHooks {
    Q_OBJECT

public:
    CTestView(const Endpoints& endpoints, OpenQueryList& openQueries, SearchSettings settings,
              QWidget* parent = nullptr);
    ~CTestView() override;

    // Sets up the columns and starts the search for the address-bar text. `ownsQueryKey`: the
    // frame entered the text's key in the open-query list for this view.
    void OnInitialUpdate(const QString& addressBarText, bool ownsQueryKey);
    // Ends the view's work for good: closes its channel, stops its transfers, its page work and
    // the enrichment, hands their workers to the frame's joiner and drops its query key. Returns
    // without waiting for any worker; nothing reaches the view afterwards.
    void Close();

    // The window title: "<keyword>   商品<n>件", the no-results title, the one-line reason of a
    // failed search, or empty while the search runs.
    const QString& Title() const { return m_title; }
    // What the status bar says of the window: its title, and while a filter narrows its rows how
    // many it shows ("连衣裙   商品44件，显示12件"), or that a minimum above the maximum shows
    // none.
    QString StatusText() const;
    // Shows only the rows `choice` keeps (every row for an empty choice), in their order.
    void SetFilter(const FilterChoice& choice);
    const ResultFilter& Filter() const { return m_filter; }
    bool IsLoading() const { return m_search.IsLoading(); }
    ResultSearch& Search() { return m_search; }

    // Sorts the rows by a cell's number (its leading digits once every '.' is gone) and scrolls
    // the first selected row into view.
    void SortByCell(int cell, bool ascending);
    // The same in one of the result list's orders (smart, price, sales, paid price).
    void Sort(ResultOrder order);
    // The row menu of `row` (as right-clicked at `position`) at `globalPos`.
    void ShowRowMenu(int row, int position, const QPoint& globalPos);
    // The price chart window of the row's item (row menu, Ctrl+H).
    void ShowPriceChart(int row);
    // Opens what the row offers for a click at `position`: the messaging link on the seller
    // column, else the item page or the rebate link (and the item page after a shop rebate).
    void OpenRow(int row, int position, bool doubleClick);

    // Ctrl+C: the selected rows' shown cells as tab-separated lines on the clipboard.
    void CopySelectedRows();
    // Writes the list as it is shown (shown columns, current order) to `path` as CSV; the file
    // appears whole or not at all. False when it could not be written.
    bool ExportCsv(const std::filesystem::path& path) const;
    // Ctrl+S and the row menu: asks where, then ExportCsv; says so when writing failed.
    void ExportCsvAs();

signals:
    void tabTitleReady(kelvo::app::CTestView* view, const QString& title);
    void titleChanged(kelvo::app::CTestView* view);
    void keywordForAddressBar(const QString& keyword);
    // The row menu added an item to the watch list or took one off it.
    void watchListChanged();

protected:
    // The paid price sorts as the menu's order does: rows without one last.
    std::optional<std::vector<std::int32_t>> HeaderSortKeys(int position,
                                                            bool ascending) const override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // ResultViewHooks
    void AddView(const std::string& title) override;
    void ShowResults(const ParseOutcome& outcome, const std::string& keyword) override;
    void SearchFailed(SearchFailure failure, const std::string& url) override;

    // The keys of an order by `cell`, one per kept row in the current order (OrderKey).
    std::vector<std::int32_t> OrderKeys(int cell, bool ascending) const;
    void SetTitle(const QString& title);
    void UpdateEmptyText();
    // "降价提醒" (watch the row's item, its paid price as the last one seen) or "取消提醒".
    void SetWatched(int row, bool watch);

    QString m_addressText;
    QString m_title;
    QString m_tabTitle;
    Endpoints m_endpoints;
    ResultFilter m_filter;
    ResultSearch m_search;
};

}  // namespace kelvo::app
