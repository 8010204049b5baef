// SPDX-License-Identifier: GPL-3.0-or-later
// ResultSearch: the road of one search in one result window, without the window. The first
// request (an item page for an item link, else the search page), the finished download (an
// item page's title becomes the keyword and the search page is requested; a search page is
// scraped and enriched), and the search request itself. The window, or kelvo-cli, shows what
// the road produces through ResultViewHooks.
//
// Threads: the hooks and every public call belong to the owner's thread (the one that created
// the channel). Page downloads run on the download controller's workers. Everything done with a
// finished page runs on a page worker of its own, which takes the downloaded block over without
// a copy: an item page's title and its keyword (which reads the rules data file), and a search
// page's checks, scrape and three enrichment requests, in that order, so that neither a large
// page nor a slow status or service host ever holds the owner. The owner receives the outcome in
// one delivery and only puts it in place (the keyword's search started, or the rows shown). The
// same worker fills each row's paid price. When the search has a price history, a recorder of
// the page worker's own (RowHistoryRecorder) looks the page's items up in it while the rows are
// enriched; the worker records the rows once they are delivered, lets go of the store, and then
// ends. Stop() (and the destructor) closes the channel, asks the page workers to stop (the
// cleaning and the scrape look at that between pieces and blocks), aborts the enrichment requests
// and the downloads, and hands every worker to the settings' WorkerJoiner (joins them itself when
// there is none); nothing is delivered after it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/PriceHistory.h"
#include "net/DownloadController.h"
#include "net/Endpoints.h"
#include "net/HttpSession.h"
#include "search/SearchPageScraper.h"
#include "search/SearchQuery.h"

namespace kelvo {

// Why a search shows no rows.
enum class SearchFailure {
    NoListings,   // the search page held no listing
    NoItemId,     // an item link without an id: nothing was requested
    PromptText,   // the text still holds the address bar's prompt: nothing was requested
    NoSuchItem,   // the item page is the marketplace's home page, or its title gives no keyword
    Blocked,      // a login or verification page came instead of the page asked for
    Unreadable,   // the marketplace answered, but not with a page that can be read
    Unreachable,  // the marketplace could not be reached, or the connection broke off
    TimedOut,     // the marketplace did not answer in time
};

// One English line for kelvo-cli's stderr, worded so that every kind reads differently.
std::string_view SearchFailureReason(SearchFailure failure);

// What the window does with the road's steps. Every hook runs on the owner's thread.
class ResultViewHooks {
public:
    virtual ~ResultViewHooks() = default;
    // Register the view under `title` and add its tab.
    virtual void AddView(const std::string& title) = 0;
    // The scraped and enriched page: rows for the list, the window's caption; with no rows
    // (outcome.result 0: SearchFailure::NoListings) the window shows the no-results caption and
    // the keyword goes back into the address bar.
    virtual void ShowResults(const ParseOutcome& outcome, const std::string& keyword) = 0;
    // The search ended without a result page; `url` is the request that failed (empty when
    // nothing was requested). The view is no longer loading.
    virtual void SearchFailed(SearchFailure /*failure*/, const std::string& /*url*/) {}
};

// How long the whole road of one search may take before its owner gives up: well past every
// transfer's own bounds, so only a fault of Kelvo's own can reach it (kelvo-cli's search, a
// watch check).
inline constexpr std::chrono::minutes kSearchRoadLimit{5};

struct SearchSettings {
    // The enrichment requests: each bounded by http.deadline (15 s), and the three together by
    // enrichmentBudget. A stopRequested given here is asked too, on the enrichment's worker.
    HttpOptions http;
    std::chrono::milliseconds enrichmentBudget = kEnrichmentBudget;
    // The page downloads; unset: DownloadOptions::FromEndpoints.
    std::optional<DownloadOptions> downloads;
    // Where the rules data file lives (the title rules of item links).
    std::filesystem::path dataDirectory;
    // Where the shown rows are remembered (PriceHistory::ForDataDirectory); null: nowhere. The
    // rows of a search are recorded on its worker once they are delivered, and their RowHistory
    // arrives in ParseOutcome::results.history.
    std::shared_ptr<PriceHistory> history;
    // Takes the workers of a stopped search, so that Stop() returns without waiting for them;
    // it must outlive the search. Null: Stop() joins them on the owner's thread.
    std::shared_ptr<WorkerJoiner> workerJoiner;
};

class ResultSearch : private DownloadController {
public:
    ResultSearch(std::shared_ptr<UiChannel> channel, const Endpoints& endpoints,
                 OpenQueryList& openQueries, ResultViewHooks& hooks, SearchSettings settings);
    // Stops the search. Not from inside a hook: a delivery in progress still uses the search.
    ~ResultSearch() override;

    // The first request of a new result view, from the address-bar text. `ownsQueryKey`: the
    // text's query key was entered in the open-query list for this view (by the frame's
    // navigation); the view then holds it until the search fails or ReleaseQueryKey.
    void OnInitialUpdate(std::string_view addressBarText, bool ownsQueryKey = true);
    // Requests the search page of `keyword` (GBK). 1.
    int StartSearch(std::string_view keyword);

    // Owner's thread. Closes the channel, stops the page work, aborts the enrichment and the
    // downloads, and hands their workers to the joiner (or joins them). Nothing reaches the hooks
    // afterwards. Safe to call from inside a hook.
    void Stop();

    // Whether this view waits for its rows: from its first request until they are shown or the
    // search failed.
    bool IsLoading() const { return m_loading; }
    // Whether anything of this search still runs: a download, the scrape and enrichment, or the
    // price history's preload. A question only: ended workers are reaped when they ask for it.
    bool IsBusy() const;

    // The id of the item link that opened this view, or empty.
    const std::string& ItemId() const { return m_strItemId; }
    // The data directory of its settings (where the price history lives), or empty.
    const std::filesystem::path& DataDirectory() const { return m_settings.dataDirectory; }

    // The key of this view's query, and whether it still stands in the open-query list for this
    // view (a failed search drops it, so that the same text can be searched again).
    const std::string& QueryKey() const { return m_queryKey; }
    bool HoldsQueryKey() const { return m_holdsQueryKey; }
    // Drops this view's key from the open-query list (its window is closing).
    void ReleaseQueryKey();

private:
    struct ParseJob;
    // A page worker's work: reads the page (asking `stopped` between its steps) and returns what
    // the owner's thread then does with the outcome.
    using PageWork = std::function<std::function<void()>(const std::function<bool()>& stopped)>;

    bool OnDownloadCheckTime(const std::string& url, const std::string& lastModified) override;
    void OnDownloadBody(const std::string& url, DownloadBody body) override;
    void OnDownloadError(const std::string& url, FetchFailure failure) override;
    bool OnDownloadRedirected(const std::string& url, const std::string& finalUrl) override;

    bool IsItemPageUrl(std::string_view url) const;
    void ItemPageFinished(const std::string& url, std::shared_ptr<const DownloadBody> body);
    void SearchPageFinished(const std::string& url, std::shared_ptr<const DownloadBody> body);
    // Runs `work` on a page worker; what it returns runs on the owner's thread, unless the search
    // stopped first. A worker that cannot be started fails the search as `failure`.
    void StartPageWork(PageWork work, SearchFailure failure);
    void DeliverResults(const ParseOutcome& outcome, const std::string& keyword);
    // Ends the search without rows: not loading any more, the query's key dropped so that the
    // same text can be searched again, and the hook told why.
    void Fail(SearchFailure failure, const std::string& url);
    // Hands the page workers (all, or only those that ended) to the joiner, or joins them; without
    // a joiner never one whose delivery runs.
    void JoinParseJobs(bool endedOnly);
    // Opens the price history on a worker of its own while the first download waits for the
    // network (PriceHistory::Preload); it is reaped as the page workers are.
    void PreloadHistory();

    Endpoints m_endpoints;
    OpenQueryList& m_openQueries;
    ResultViewHooks& m_hooks;
    SearchSettings m_settings;
    std::string m_strItemId;
    std::string m_queryKey;
    bool m_holdsQueryKey = false;
    bool m_loading = false;
    std::vector<std::shared_ptr<ParseJob>> m_parseJobs;  // shared with the workers
};

}  // namespace kelvo
