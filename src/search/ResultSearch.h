// ResultSearch: the road of one search in one result window, without the window. The first
// request (an item page for an item link, else the search page), the finished download (an
// item page's title becomes the keyword and the search page is requested; a search page is
// scraped and enriched), and the search request itself. The window, or kelvo-cli, shows what
// the road produces through ResultViewHooks. Everything runs on the owner's thread; only the
// page downloads run on workers.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "net/DownloadController.h"
#include "net/Endpoints.h"
#include "net/HttpSession.h"
#include "search/SearchPageScraper.h"
#include "search/SearchQuery.h"

namespace kelvo {

// The process-wide loading flag: an empty result list says "载入中,请稍等..." while it is set and
// "请在地址栏中输入商品链接并回车." while it is clear.
extern int g_bLoading;

// What the window does with the road's steps. Every hook runs on the owner's thread.
class ResultViewHooks {
public:
    virtual ~ResultViewHooks() = default;
    // Register the view under `title` and add its tab.
    virtual void AddView(const std::string& title) = 0;
    // The scraped (and enriched) page: rows for the list, the window's caption; with no rows the
    // window shows the no-results caption and the keyword goes back into the address bar.
    virtual void ShowResults(const ParseOutcome& outcome, const std::string& keyword) = 0;
    // Silent in the window; kelvo-cli reports them.
    virtual void DownloadFailed(const std::string& /*url*/) {}
    virtual void ItemPageRejected(const std::string& /*url*/) {}
    virtual void SearchPageIgnored(const std::string& /*url*/) {}
};

class ResultSearch : public DownloadController {
public:
    ResultSearch(std::shared_ptr<UiChannel> channel, const Endpoints& endpoints,
                 OpenQueryList& openQueries, ResultViewHooks& hooks, const HttpOptions& http = {});
    ResultSearch(std::shared_ptr<UiChannel> channel, const Endpoints& endpoints,
                 OpenQueryList& openQueries, ResultViewHooks& hooks, const HttpOptions& http,
                 DownloadOptions downloads);
    ~ResultSearch() override;

    // The first request of a new result view, from the address-bar text.
    void OnInitialUpdate(std::string_view addressBarText);
    // Requests the search page of `keyword` (its bytes unescaped). 1.
    int StartSearch(std::string_view keyword);

    bool OnDownloadCheckTime(const std::string& url, const std::string& lastModified) override;
    void OnDownloadFinished(const std::string& url, const char* data, int length) override;
    void OnDownloadError(const std::string& url, FetchFailure failure) override;

    // The id of the item link that opened this view, or empty.
    const std::string& ItemId() const { return m_strItemId; }

private:
    void ItemPageFinished(const std::string& url, std::string_view body);
    void SearchPageFinished(const std::string& url, std::string_view body);

    Endpoints m_endpoints;
    OpenQueryList& m_openQueries;
    ResultViewHooks& m_hooks;
    HttpOptions m_http;
    std::string m_strItemId;
};

}  // namespace kelvo
