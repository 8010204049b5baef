#include "search/ResultSearch.h"

#include <cstring>

#include "kelvo/Texts.h"
#include "net/TextCodec.h"
#include "regex/PatternMatcher.h"
#include "search/GbkText.h"
#include "search/TitleToKeyword.h"

namespace kelvo {

int g_bLoading = 0;

namespace {

// Whether `needle` stands in `text` at an offset of 1 or more.
bool ContainsAfterFirst(std::string_view text, std::string_view needle) {
    return !needle.empty() && text.size() > 1 && GbkFind(text.substr(1), needle) >= 0;
}

}  // namespace

ResultSearch::ResultSearch(std::shared_ptr<UiChannel> channel, const Endpoints& endpoints,
                           OpenQueryList& openQueries, ResultViewHooks& hooks,
                           const HttpOptions& http)
    : ResultSearch(std::move(channel), endpoints, openQueries, hooks, http,
                   DownloadOptions::FromEndpoints(endpoints)) {}

ResultSearch::ResultSearch(std::shared_ptr<UiChannel> channel, const Endpoints& endpoints,
                           OpenQueryList& openQueries, ResultViewHooks& hooks,
                           const HttpOptions& http, DownloadOptions downloads)
    : DownloadController(std::move(channel), std::move(downloads)),
      m_endpoints(endpoints),
      m_openQueries(openQueries),
      m_hooks(hooks),
      m_http(http) {}

ResultSearch::~ResultSearch() { StopAllDownloads(); }

void ResultSearch::OnInitialUpdate(std::string_view addressBarText) {
    const std::string text(addressBarText);
    if (GbkContains(text, "http:")) {
        const std::string itemId = ItemIdOf(text);
        if (itemId.empty()) {
            g_bLoading = 0;  // the empty list shows the prompt
            return;
        }
        g_bLoading = 1;
        m_strItemId = itemId;
        StartDownload(text, DownloadPriority::Idle);
    } else if (!GbkContains(text, text::kPromptMarker)) {
        StartDownload(m_endpoints.FirstSearchUrl(text), DownloadPriority::Idle);
    }
}

int ResultSearch::StartSearch(std::string_view keyword) {
    StartDownload(m_endpoints.SearchUrl(keyword), DownloadPriority::Idle);
    return 1;
}

bool ResultSearch::OnDownloadCheckTime(const std::string&, const std::string&) { return true; }

void ResultSearch::OnDownloadError(const std::string& url, FetchFailure) {
    m_hooks.DownloadFailed(url);
}

void ResultSearch::OnDownloadFinished(const std::string& url, const char* data, int) {
    // The body is read as a zero-terminated text.
    const std::string_view body(data, std::strlen(data));
    if (ContainsAfterFirst(url, m_endpoints.itemHost) ||
        ContainsAfterFirst(url, m_endpoints.mallItemHost)) {
        ItemPageFinished(url, body);
    } else {
        SearchPageFinished(url, body);
    }
}

void ResultSearch::ItemPageFinished(const std::string& url, std::string_view body) {
    const int key = m_openQueries.Find(ItemIdOf(url));
    const std::string title = ExtractLastCapture(body, "<title>(.*)</title>");
    if (GbkContains(title, text::kHomePageTitle) || title.size() < 3) {
        g_bLoading = 0;
        m_openQueries.RemoveAt(key);  // so that the same link can be entered again
        m_hooks.ItemPageRejected(url);
        return;
    }
    const std::string keyword = TitleToKeyword(title);
    if (keyword.empty()) {
        m_openQueries.RemoveAt(key);
        m_hooks.ItemPageRejected(url);
        return;
    }
    m_hooks.AddView(keyword);
    StartSearch(keyword);
}

void ResultSearch::SearchPageFinished(const std::string& url, std::string_view body) {
    const std::string typed = ExtractLastCapture(url, "&q=(.*)");
    if (GbkFind(url, Endpoints::kFirstSearchMarker) > 0) m_hooks.AddView(typed);
    if (body.size() <= 100) {
        m_hooks.SearchPageIgnored(url);
        return;
    }
    std::string decoded;
    DecodeQueryText(typed, decoded);
    const std::string keyword = AcpRoundTrip(decoded);
    const ParseOutcome outcome = ParseResults(body, keyword, m_strItemId, m_endpoints, m_http);
    if (outcome.result == 0) g_bLoading = 0;
    m_hooks.ShowResults(outcome, keyword);
}

}  // namespace kelvo
