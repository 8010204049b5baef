// SPDX-License-Identifier: GPL-3.0-or-later
// ResultSearch: a result view's requests, its finished downloads, and the scrape and enrichment
// of its search page on a worker of their own.
#include "search/ResultSearch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>
#include <thread>

#include "base/ThreadPriority.h"
#include "kelvo/Texts.h"
#include "regex/PatternMatcher.h"
#include "search/GbkText.h"
#include "search/PaidPrice.h"
#include "search/SearchHistory.h"
#include "search/TitleToKeyword.h"
#include "text/TextCodec.h"

namespace kelvo {

namespace {

// Whether `needle` stands in `text` at an offset of 1 or more.
bool ContainsAfterFirst(std::string_view text, std::string_view needle) {
    return !needle.empty() && text.size() > 1 && GbkFind(text.substr(1), needle) >= 0;
}

std::string PageTitle(std::string_view body) {
    return ExtractLastCapture(body, "<title>(.*)</title>");
}

// The page the marketplace serves instead of what was asked when it takes the client for a
// robot: a verification form.
// Whether a page with this title is the marketplace's verification page.
bool IsVerificationTitle(std::string_view title) {
    return GbkContains(title, text::kVerificationTitle);
}

// The host (with its port) of an absolute URL, lower case; empty when there is none.
std::string HostOf(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) rest.remove_prefix(at + 1);
    std::string host(rest);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

// A download's failure as the user reads it.
SearchFailure SearchFailureOf(FetchFailure failure) {
    switch (failure) {
        case FetchFailure::TimedOut:
            return SearchFailure::TimedOut;
        case FetchFailure::Blocked:
            return SearchFailure::Blocked;
        case FetchFailure::HttpStatus:
        case FetchFailure::TooLarge:
        case FetchFailure::Empty:
            return SearchFailure::Unreadable;
        default:
            return SearchFailure::Unreachable;
    }
}

}  // namespace

std::string_view SearchFailureReason(SearchFailure failure) {
    switch (failure) {
        case SearchFailure::NoListings:
            return "the marketplace found no listings";
        case SearchFailure::NoItemId:
            return "the link holds no item id (id= followed by 8 to 12 digits)";
        case SearchFailure::PromptText:
            return "the text is the address bar's prompt, not a search";
        case SearchFailure::NoSuchItem:
            return "no such item, or its title gives no keyword";
        case SearchFailure::Blocked:
            return "blocked: the marketplace sent a login or verification page instead of results";
        case SearchFailure::Unreadable:
            return "unreadable: the marketplace's answer is not a page of results";
        case SearchFailure::Unreachable:
            return "unreachable: the marketplace could not be reached";
        case SearchFailure::TimedOut:
            return "timed out: the marketplace did not answer in time";
    }
    return {};
}

// One worker of the search beside its downloads: a page worker, or the price history's preload.
// The owner's thread creates it, reads `ended` and `delivering`, and joins it (or hands it to the
// joiner); the worker shares it, and sets `ended` as its last step.
struct ResultSearch::ParseJob {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    bool delivering = false;  // owner's thread only: its outcome is being put in place right now
};

ResultSearch::ResultSearch(std::shared_ptr<UiChannel> channel, const Endpoints& endpoints,
                           OpenQueryList& openQueries, ResultViewHooks& hooks,
                           SearchSettings settings)
    : DownloadController(std::move(channel),
                         settings.downloads.value_or(DownloadOptions::FromEndpoints(endpoints)),
                         settings.workerJoiner),
      m_endpoints(endpoints),
      m_openQueries(openQueries),
      m_hooks(hooks),
      m_settings(std::move(settings)) {}

ResultSearch::~ResultSearch() { Stop(); }

void ResultSearch::Stop() {
    Channel().Close();  // first: releases every worker waiting on the owner
    for (auto& job : m_parseJobs) job->stop.store(true);
    StopAllDownloads();
    JoinParseJobs(false);
    m_loading = false;
}

bool ResultSearch::IsBusy() const {
    return IsAnyDownloading() ||
           std::any_of(m_parseJobs.begin(), m_parseJobs.end(),
                       [](const std::shared_ptr<ParseJob>& job) { return !job->ended.load(); });
}

void ResultSearch::OnInitialUpdate(std::string_view addressBarText, bool ownsQueryKey) {
    PreloadHistory();
    const SearchQuery query = ClassifyQuery(addressBarText);
    m_queryKey = query.queryKey;
    m_holdsQueryKey = ownsQueryKey;
    if (query.kind == SearchQuery::Kind::ItemLink) {
        if (query.itemId.empty()) {
            Fail(SearchFailure::NoItemId, {});
            return;
        }
        m_loading = true;
        m_strItemId = query.itemId;
        StartDownload(query.link, DownloadPriority::Idle);
    } else if (GbkContains(query.text, text::kPromptMarker)) {
        Fail(SearchFailure::PromptText, {});
    } else {
        m_loading = true;
        StartDownload(m_endpoints.FirstSearchUrl(query.text), DownloadPriority::Idle);
    }
}

void ResultSearch::PreloadHistory() {
    if (!m_settings.history) return;
    auto job = std::make_shared<ParseJob>();
    try {
        job->thread =
            std::thread([this, job, channel = SharedChannel(), history = m_settings.history] {
                // Last in line: the page's download (itself at the lowest priority) and the
                // marketplace come first, and the store is open long before the page is scraped.
                base::LowerThisThreadPriority();
                history->Preload();
                job->ended.store(true);
                // The owner reaps the ended worker soon, as it does its page workers.
                channel->Notify([this] { JoinParseJobs(true); });
            });
    } catch (const std::system_error&) {
        return;  // no thread: the search's look-up opens the store itself
    }
    m_parseJobs.push_back(std::move(job));
}

int ResultSearch::StartSearch(std::string_view keyword) {
    m_loading = true;
    StartDownload(m_endpoints.SearchUrl(keyword), DownloadPriority::Idle);
    return 1;
}

bool ResultSearch::OnDownloadCheckTime(const std::string&, const std::string&) { return true; }

void ResultSearch::OnDownloadError(const std::string& url, FetchFailure failure) {
    Fail(SearchFailureOf(failure), url);
}

bool ResultSearch::OnDownloadRedirected(const std::string& url, const std::string& finalUrl) {
    // A search page that ends up on another host is a login wall, not results. Item links
    // may move between the marketplace's hosts.
    return IsItemPageUrl(url) || HostOf(finalUrl) == HostOf("http://" + m_endpoints.searchHost);
}

bool ResultSearch::IsItemPageUrl(std::string_view url) const {
    return ContainsAfterFirst(url, m_endpoints.itemHost) ||
           ContainsAfterFirst(url, m_endpoints.mallItemHost);
}

void ResultSearch::OnDownloadBody(const std::string& url, DownloadBody body) {
    // Only the block changes hands here; the page is read on a page worker.
    auto page = std::make_shared<const DownloadBody>(std::move(body));
    if (IsItemPageUrl(url)) {
        ItemPageFinished(url, std::move(page));
    } else {
        SearchPageFinished(url, std::move(page));
    }
}

void ResultSearch::ItemPageFinished(const std::string& url,
                                    std::shared_ptr<const DownloadBody> body) {
    PageWork work = [this, url, body = std::move(body), dataDirectory = m_settings.dataDirectory](
                        const std::function<bool()>&) -> std::function<void()> {
        // The body is read as a zero-terminated text.
        const std::string title = PageTitle(body->Text());
        std::optional<SearchFailure> failure;
        std::string keyword;
        if (IsVerificationTitle(title)) {
            failure = SearchFailure::Blocked;  // never a search for the verification page's title
        } else if (GbkContains(title, text::kHomePageTitle) || title.size() < 3) {
            failure = SearchFailure::NoSuchItem;
        } else {
            keyword = TitleToKeyword(title, dataDirectory);
            if (keyword.empty()) failure = SearchFailure::NoSuchItem;
        }
        return [this, url, failure, keyword = std::move(keyword)] {
            if (failure) {
                Fail(*failure, url);
                return;
            }
            m_hooks.AddView(keyword);
            StartSearch(keyword);
        };
    };
    StartPageWork(std::move(work), SearchFailure::NoSuchItem);
}

void ResultSearch::SearchPageFinished(const std::string& url,
                                      std::shared_ptr<const DownloadBody> body) {
    // The keyword in the URL carries Endpoints::EscapeKeyword's escapes: the tab shows the
    // keyword as typed.
    const std::string escaped = ExtractLastCapture(url, "&q=(.*)");
    std::string typed;
    PercentDecode(escaped, typed);
    if (GbkFind(url, Endpoints::kFirstSearchMarker) > 0) m_hooks.AddView(typed);
    std::string decoded;
    DecodeQueryText(escaped, decoded);

    HttpOptions http = m_settings.http;
    PageWork work = [this, url, body = std::move(body), keyword = AcpRoundTrip(decoded),
                     itemId = m_strItemId, endpoints = m_endpoints,
                     budget = m_settings.enrichmentBudget, history = m_settings.history,
                     http = std::move(http)](
                        const std::function<bool()>& stopped) mutable -> std::function<void()> {
        const std::string_view page = body->Text();
        std::optional<SearchFailure> failure;
        if (page.size() <= 100) {
            failure = SearchFailure::Unreadable;
        } else if (IsVerificationTitle(PageTitle(page))) {
            failure = SearchFailure::Blocked;
        }
        if (failure) return [this, url, failure] { Fail(*failure, url); };

        http.stopRequested = stopped;  // also asked by the cleaning and the scrape
        // The price history looks the page's items up while their rows are enriched.
        std::shared_ptr<RowHistoryRecorder> recorder;
        auto outcome = std::make_shared<ParseOutcome>(
            ParseResults(page, keyword, itemId, endpoints, http, budget, [&](const ResultSet& s) {
                if (history) {
                    recorder = std::make_shared<RowHistoryRecorder>(
                        history, s.rows, HistoryDay(std::time(nullptr)), stopped);
                }
            }));
        // Only rows that will be shown are remembered: not those of a view already closing.
        if (stopped()) return {};
        FillPaidPrices(outcome->results.rows);
        if (recorder) outcome->results.history = recorder->Record(outcome->results.rows);
        // The recorder goes with the delivery, on this worker: the records are written once the
        // rows are delivered.
        return [this, outcome, keyword, recorder] { DeliverResults(*outcome, keyword); };
    };
    StartPageWork(std::move(work), SearchFailure::Unreadable);
}

void ResultSearch::StartPageWork(PageWork work, SearchFailure failure) {
    JoinParseJobs(true);
    auto job = std::make_shared<ParseJob>();
    std::function<bool()> stopped = [job = job.get(), asked = m_settings.http.stopRequested] {
        return job->stop.load() || (asked && asked());
    };
    auto run = [this, job, channel = SharedChannel(), work = std::move(work),
                stopped = std::move(stopped)] {
        std::function<void()> outcome;
        if (!job->stop.load()) outcome = work(stopped);
        if (outcome && !job->stop.load()) {
            // On the owner's thread, and only while the search lives (the channel is open).
            channel->Call([&] {
                if (job->stop.load()) return 0L;
                job->delivering = true;
                outcome();
                job->delivering = false;
                return 0L;
            });
        }
        outcome = nullptr;  // what the outcome holds goes on this thread, not the owner's
        job->ended.store(true);
        // The owner reaps the ended worker soon, whether or not it starts more page work.
        channel->Notify([this] { JoinParseJobs(true); });
    };
    try {
        job->thread = std::thread(std::move(run));
    } catch (...) {
        Fail(failure, {});  // no thread: the page cannot be read
        return;
    }
    m_parseJobs.push_back(std::move(job));
}

void ResultSearch::DeliverResults(const ParseOutcome& outcome, const std::string& keyword) {
    m_loading = false;
    m_hooks.ShowResults(outcome, keyword);
}

void ResultSearch::Fail(SearchFailure failure, const std::string& url) {
    m_loading = false;
    ReleaseQueryKey();
    m_hooks.SearchFailed(failure, url);
}

void ResultSearch::ReleaseQueryKey() {
    if (!m_holdsQueryKey) return;
    m_holdsQueryKey = false;
    m_openQueries.RemoveAt(m_openQueries.Find(m_queryKey));
}

void ResultSearch::JoinParseJobs(bool endedOnly) {
    for (std::size_t i = 0; i < m_parseJobs.size();) {
        ParseJob& job = *m_parseJobs[i];
        if ((!m_settings.workerJoiner && job.delivering) || (endedOnly && !job.ended.load())) {
            ++i;
            continue;
        }
        if (m_settings.workerJoiner) {
            m_settings.workerJoiner->Adopt(std::move(job.thread));
        } else if (job.thread.joinable()) {
            job.thread.join();
        }
        m_parseJobs.erase(m_parseJobs.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace kelvo
