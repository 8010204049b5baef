// SPDX-License-Identifier: GPL-3.0-or-later
// The road of one search without a window: classifying the address bar, the open-query list,
// and a result view's requests and finished downloads against loopback servers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "data/DataFile.h"
#include "search/ResultSearch.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test_support::RawHttpServer;
using test_support::RawReply;
using test_support::RawRequest;

std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

TEST(SearchQueryTest, ClassifiesAndKeys) {
    const SearchQuery keyword = ClassifyQuery("  dress shoes \t");
    EXPECT_EQ(keyword.kind, SearchQuery::Kind::Keyword);
    EXPECT_EQ(keyword.queryKey, "dress shoes");
    EXPECT_EQ(keyword.keyword, "  dress shoes \t");
    EXPECT_EQ(keyword.itemId, "");

    // The key holds ten digits at most, the item id twelve; the last "id=" counts.
    const SearchQuery link = ClassifyQuery("http://item.x/item.htm?id=11111111&id=123456789012");
    EXPECT_EQ(link.kind, SearchQuery::Kind::ItemLink);
    EXPECT_EQ(link.queryKey, "1234567890");
    EXPECT_EQ(link.itemId, "123456789012");

    EXPECT_EQ(ClassifyQuery("http://item.x/item.htm?id=1234567").queryKey, "");
}

TEST(SearchQueryTest, SameQueryBringsItsWindowForward) {
    OpenQueryList open;
    EXPECT_EQ(open.Navigate(ClassifyQuery("dress")), -1);
    EXPECT_EQ(open.Navigate(ClassifyQuery(" dress  ")), 0);
    EXPECT_EQ(open.Navigate(ClassifyQuery("http://x/item.htm?id=12345678")), -1);
    EXPECT_EQ(open.Navigate(ClassifyQuery("http://y/item.htm?x=1&id=12345678")), 1);
    // Links without an id share the empty key.
    EXPECT_EQ(open.Navigate(ClassifyQuery("http://x/")), -1);
    EXPECT_EQ(open.Navigate(ClassifyQuery("http://z/")), 2);
    open.RemoveAt(0);
    EXPECT_EQ(open.Keys(), (std::vector<std::string>{"12345678", ""}));
}

// Records what a result view would show.
struct Recorder final : ResultViewHooks {
    void AddView(const std::string& title) override { tabs.push_back(title); }
    void ShowResults(const ParseOutcome& o, const std::string& keyword) override {
        outcome = o;
        shownKeyword = keyword;
        ++shown;
        shownOn = std::this_thread::get_id();
        if (onShow) onShow();
    }
    void SearchFailed(SearchFailure failure, const std::string&) override {
        failures.push_back(failure);
    }
    std::vector<std::string> tabs;
    ParseOutcome outcome;
    std::string shownKeyword;
    int shown = 0;
    std::thread::id shownOn;
    std::vector<SearchFailure> failures;
    std::function<void()> onShow;
};

using Failures = std::vector<SearchFailure>;

std::string ListingPage() {
    return "<html>" + std::string(200, ' ') +
           "<h3 class=\"summary\"><a href=\"item.htm?id=12345678\" target=\"_blank\">"
           "<div class=\"price\"><em>9.90</em></div> data-icon</html>";
}

std::string ItemPage(std::string_view titleUtf8) {
    return Gbk("<html><head><title>" + std::string(titleUtf8) + "</title></head></html>");
}

// A marketplace on one loopback port: item pages under /item.htm, search pages under /search.
class SearchRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ClearProxyEnvironment();
        m_server = std::make_unique<RawHttpServer>([this](const RawRequest& r) {
            if (r.target.starts_with("/item.htm?id=12345678")) return RawReply::Http(200, itemPage);
            if (r.target.starts_with("/search?")) return RawReply::Http(200, searchPage);
            return RawReply::Http(404, "not here");
        });
        endpoints.searchHost = m_server->HostPort();
        endpoints.itemHost = "item.test";
        endpoints.mallItemHost = "mall.test";
        endpoints.statusHost = endpoints.serviceHost = "";  // no enrichment answers
    }

    // Runs the first request of a new view for `text` and pumps until its work ends. Each view
    // has its own channel: closing a view closes its channel for good.
    void Run(const std::string& text) {
        open.Navigate(ClassifyQuery(text));
        auto channel = std::make_shared<MessageLoopChannel>();
        ResultSearch search(channel, endpoints, open, hooks, Settings());
        search.OnInitialUpdate(text);
        ASSERT_TRUE(channel->PumpUntil([&] { return !search.IsBusy(); }, 20s));
        EXPECT_FALSE(search.IsLoading());
        itemId = search.ItemId();
    }

    SearchSettings Settings() {
        SearchSettings settings;
        settings.downloads = DownloadOptions::FromEndpoints(endpoints);
        settings.downloads->connectTimeout = 5s;
        settings.dataDirectory = m_dataDir.Path();
        return settings;
    }

    std::string ItemLink(std::string_view id) {
        // The item host marker is found in the link; the transfer goes to the loopback port.
        return "http://" + m_server->HostPort() + "/item.htm?id=" + std::string(id) +
               "&h=item.test";
    }

    Endpoints endpoints;
    OpenQueryList open;
    Recorder hooks;
    std::string itemPage = ItemPage("韩版连衣裙");
    std::string searchPage = ListingPage();
    std::string itemId;
    std::unique_ptr<RawHttpServer> m_server;
    // Titles are cut with the rules of the data file in this directory.
    test_support::TempDir m_dataDir;
};

TEST_F(SearchRoadTest, KeywordSearchesTheFirstPageAndTitlesTheTab) {
    Run("dress");
    const std::vector<RawRequest> requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target,
              "/search?tab=coefp&sort=sale-desc&random=false&style=list&q=dress");
    EXPECT_EQ(hooks.tabs, std::vector<std::string>{"dress"});
    ASSERT_EQ(hooks.shown, 1);
    EXPECT_EQ(hooks.outcome.result, 1);
    ASSERT_EQ(hooks.outcome.results.rows.size(), 1u);
    EXPECT_EQ(hooks.outcome.results.rows[0][kPriceNumber], "9.90");
}

TEST_F(SearchRoadTest, ItemLinkBecomesAKeywordSearch) {
    Run(ItemLink("12345678"));
    EXPECT_EQ(itemId, "12345678");
    const std::vector<RawRequest> requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target,
              "/search?tab=coefp&sort=sale-desc&style=list&q=%BA%AB%B0%E6%C1%AC%D2%C2%C8%B9");
    EXPECT_EQ(hooks.tabs, std::vector<std::string>{Gbk("韩版连衣裙")});
    ASSERT_EQ(hooks.outcome.results.rows.size(), 1u);
    EXPECT_EQ(hooks.outcome.results.rows[0][kSameItem], "1");
    EXPECT_EQ(open.Keys().size(), 1u);
}

TEST_F(SearchRoadTest, HomePageOrShortTitleDropsTheKey) {
    for (const char* title : {"淘宝网 - 淘我喜欢", "ab"}) {
        itemPage = ItemPage(title);
        Run(ItemLink("12345678"));
        EXPECT_TRUE(open.Keys().empty()) << title;
        EXPECT_TRUE(hooks.tabs.empty()) << title;
    }
    EXPECT_EQ(hooks.failures, (Failures{SearchFailure::NoSuchItem, SearchFailure::NoSuchItem}));
}

TEST_F(SearchRoadTest, RequestsNothingForThePromptOrALinkWithoutId) {
    Run(Gbk("请粘贴商品链接-请复制"));
    Run("http://item.test/item.htm?id=123");
    EXPECT_EQ(m_server->RequestCount(), 0u);
    EXPECT_EQ(hooks.failures, (Failures{SearchFailure::PromptText, SearchFailure::NoItemId}));
}

TEST_F(SearchRoadTest, ShortSearchPageIsIgnoredAndEmptyOneSaysSo) {
    searchPage = "<html>short</html>";
    Run("dress");
    EXPECT_EQ(hooks.failures, Failures{SearchFailure::Unreadable});
    EXPECT_EQ(hooks.shown, 0);

    searchPage = "<html>" + std::string(200, ' ') + "</html>";
    Run("shoes");
    ASSERT_EQ(hooks.shown, 1);
    EXPECT_EQ(hooks.outcome.result, 0);
    EXPECT_EQ(hooks.shownKeyword, "shoes");
}

TEST_F(SearchRoadTest, FailedDownloadSaysWhyAndDropsTheKey) {
    Run(ItemLink("99999999"));  // answered 404
    EXPECT_EQ(hooks.failures, Failures{SearchFailure::Unreadable});
    EXPECT_EQ(hooks.shown, 0);
    EXPECT_TRUE(open.Keys().empty());  // the same link can be entered again

    test_support::RefusingPort refusing;
    endpoints.searchHost = refusing.HostPort();
    Run("dress");
    EXPECT_EQ(hooks.failures.back(), SearchFailure::Unreachable);
}

TEST_F(SearchRoadTest, HttpsLinksAndLinksAmongWordsAreRequestedAsLinks) {
    // The transfer itself fails (nothing listens there), but it is an item link, requested
    // without the words around it.
    test_support::RefusingPort refusing;
    const std::string https =
        "https://" + refusing.HostPort() + "/item.htm?id=12345678&h=item.test";
    Run("look at this " + https + " please");
    EXPECT_EQ(itemId, "12345678");
    EXPECT_EQ(m_server->RequestCount(), 0u);  // nothing was searched as words
    EXPECT_EQ(hooks.failures, Failures{SearchFailure::Unreachable});

    Run(Gbk("好看 ") + ItemLink("12345678") + "\tnow");
    ASSERT_EQ(m_server->RequestCount(), 2u);
    EXPECT_EQ(m_server->Requests()[0].target, "/item.htm?id=12345678&h=item.test");
    EXPECT_EQ(hooks.shown, 1);
}

TEST_F(SearchRoadTest, KeywordCannotAddParametersAndItsTabShowsItAsTyped) {
    Run("H&M+1=2 100%");
    ASSERT_EQ(m_server->RequestCount(), 1u);
    EXPECT_EQ(m_server->Requests()[0].target,
              "/search?tab=coefp&sort=sale-desc&random=false&style=list&q=H%26M%2B1%3D2%20100%25");
    EXPECT_EQ(hooks.tabs, std::vector<std::string>{"H&M+1=2 100%"});
    EXPECT_EQ(hooks.shownKeyword, "H&M+1=2 100%");
}

TEST_F(SearchRoadTest, VerificationPagesAndLoginRedirectsAreBlocked) {
    const std::string verification =
        Gbk("<html><head><title>安全验证</title></head><body>" + std::string(200, ' ') +
            "<form action=\"/checkcode\"></form></body></html>");
    // An item link answered with the verification page is never searched by its title.
    itemPage = verification;
    Run(ItemLink("12345678"));
    EXPECT_EQ(hooks.failures, Failures{SearchFailure::Blocked});
    EXPECT_EQ(m_server->RequestCount(), 1u);

    searchPage = verification;
    Run("dress");
    EXPECT_EQ(hooks.failures.back(), SearchFailure::Blocked);

    // A search page redirected to another host: a login wall.
    RawHttpServer login(RawReply::Http(200, ListingPage()));
    RawHttpServer redirecting([&](const RawRequest&) {
        return RawReply::Http(302, "", {"Location: " + login.Url("/member/login.jhtml")});
    });
    endpoints.searchHost = redirecting.HostPort();
    Run("shoes");
    EXPECT_EQ(hooks.failures.back(), SearchFailure::Blocked);
    EXPECT_EQ(hooks.shown, 0);
}

// A status host that answers late, and a service that answers at once.
class EnrichmentRoadTest : public SearchRoadTest {
protected:
    void SetUp() override {
        SearchRoadTest::SetUp();
        RawReply late = RawReply::Http(200, "1");
        late.delayBefore = 20s;
        m_status = std::make_unique<RawHttpServer>(late);
        m_service = std::make_unique<RawHttpServer>(RawReply::Http(200, "err"));
        endpoints.statusHost = m_status->HostPort();
        endpoints.serviceHost = m_service->HostPort();
    }
    std::unique_ptr<RawHttpServer> m_status;
    std::unique_ptr<RawHttpServer> m_service;
};

TEST_F(EnrichmentRoadTest, RequestsRunOffTheOwnersThreadAndRowsArriveInOneDelivery) {
    m_status = std::make_unique<RawHttpServer>(RawReply::Http(200, "1"));
    endpoints.statusHost = m_status->HostPort();
    std::mutex mutex;
    std::set<std::thread::id> requestThreads;
    SearchSettings settings = Settings();
    settings.http.stopRequested = [&] {  // asked on the thread that makes the request
        std::lock_guard lock(mutex);
        requestThreads.insert(std::this_thread::get_id());
        return false;
    };
    open.Navigate(ClassifyQuery("dress"));
    auto channel = std::make_shared<MessageLoopChannel>();
    ResultSearch search(channel, endpoints, open, hooks, std::move(settings));
    std::size_t requestsWhenShown = 0;
    hooks.onShow = [&] {
        requestsWhenShown = m_status->RequestCount() + m_service->RequestCount();
    };
    search.OnInitialUpdate("dress");
    EXPECT_TRUE(search.IsLoading());
    ASSERT_TRUE(channel->PumpUntil([&] { return !search.IsBusy(); }, 20s));
    EXPECT_FALSE(search.IsLoading());

    EXPECT_EQ(m_status->RequestCount(), 1u);
    EXPECT_EQ(m_service->RequestCount(), 2u);
    ASSERT_FALSE(requestThreads.empty());
    EXPECT_EQ(requestThreads.count(std::this_thread::get_id()), 0u);
    ASSERT_EQ(hooks.shown, 1);
    EXPECT_EQ(hooks.shownOn, std::this_thread::get_id());
    EXPECT_EQ(requestsWhenShown, 3u);  // the rows came once, enriched
    // The service answered "err": the rows say the cash-back is missing.
    EXPECT_EQ(hooks.outcome.enrichmentFailures,
              (std::vector<EnrichmentFailure>{{EnrichmentService::CashBack, FetchFailure::None}}));
}

TEST_F(EnrichmentRoadTest, ClosingTheViewDuringALateStatusReplyReturnsAndDeliversNothing) {
    open.Navigate(ClassifyQuery("dress"));
    auto channel = std::make_shared<MessageLoopChannel>();
    auto search = std::make_unique<ResultSearch>(channel, endpoints, open, hooks, Settings());
    search->OnInitialUpdate("dress");
    ASSERT_TRUE(channel->PumpUntil([&] { return m_status->ConnectionCount() > 0; }, 20s));
    const auto start = std::chrono::steady_clock::now();
    search.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // the reply is 20 s late
    channel->PumpFor(200ms);
    EXPECT_EQ(hooks.shown, 0);
    EXPECT_EQ(m_service->RequestCount(), 0u);  // the rest of the enrichment never went out
}

TEST_F(SearchRoadTest, HookMayStopTheSearchWhileItsRowsAreShown) {
    open.Navigate(ClassifyQuery("dress"));
    auto channel = std::make_shared<MessageLoopChannel>();
    ResultSearch search(channel, endpoints, open, hooks, Settings());
    hooks.onShow = [&] {
        search.Stop();
        EXPECT_EQ(hooks.outcome.results.rows.size(), 1u);
    };
    search.OnInitialUpdate("dress");
    ASSERT_TRUE(channel->PumpUntil([&] { return hooks.shown == 1; }, 20s));
    EXPECT_FALSE(search.IsLoading());
    search.Stop();  // joins the worker that delivered
    EXPECT_FALSE(search.IsBusy());
}

// A gate that a worker waits at until the test opens it, or until 30 s passed (so that a test
// of a fault still ends).
class Gate {
public:
    // Worker: waits here; true when the test opened the gate, false when the 30 s passed.
    bool Wait() {
        std::unique_lock lock(m_mutex);
        m_waiting = true;
        m_changed.notify_all();
        return m_changed.wait_for(lock, 30s, [&] { return m_open; });
    }
    void Open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool Waiting() {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_waiting = false;
    bool m_open = false;
};

TEST_F(EnrichmentRoadTest, ClosingTheViewDuringTheScrapeReturnsWithoutWaitingForIt) {
    // The page worker is held where the cleaning of the page first asks whether to stop;
    // closing the view must not wait for it.
    m_status = std::make_unique<RawHttpServer>(RawReply::Http(200, "1"));
    endpoints.statusHost = m_status->HostPort();
    Gate gate;
    std::atomic<bool> timedOut{false};
    const std::thread::id owner = std::this_thread::get_id();
    SearchSettings settings = Settings();
    settings.http.stopRequested = [&] {
        if (std::this_thread::get_id() == owner) return false;
        if (!gate.Waiting()) timedOut = !gate.Wait();
        return false;
    };
    auto joiner = std::make_shared<WorkerJoiner>();
    settings.workerJoiner = joiner;
    open.Navigate(ClassifyQuery("dress"));
    auto channel = std::make_shared<MessageLoopChannel>();
    auto search = std::make_unique<ResultSearch>(channel, endpoints, open, hooks, settings);
    search->OnInitialUpdate("dress");
    ASSERT_TRUE(channel->PumpUntil([&] { return gate.Waiting(); }, 20s));

    search.reset();                    // returns while the worker is still held
    EXPECT_GE(joiner->Pending(), 1u);  // the page worker (the download's may be there too)
    gate.Open();
    ASSERT_TRUE(joiner->WaitIdle(20s));
    EXPECT_FALSE(timedOut) << "closing the view waited for its page worker";
    // The scrape ended at its next question: no rows, no enrichment request.
    channel->PumpFor(100ms);
    EXPECT_EQ(hooks.shown, 0);
    EXPECT_EQ(m_status->RequestCount() + m_service->RequestCount(), 0u);
}

TEST_F(SearchRoadTest, ItemTitleBecomesItsKeywordOffTheOwnersThread) {
    // The rules data file is a pipe that gives nothing until the test writes to it: whoever
    // reads it waits. The owner's thread must stay free meanwhile.
    const std::filesystem::path rules = DataFilePath(m_dataDir.Path());
    ASSERT_EQ(::mkfifo(rules.c_str(), 0600), 0);
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool watchdogFired = false;
    std::thread watchdog([&] {  // frees a reader blocked on the owner's thread, after 30 s
        std::unique_lock lock(mutex);
        if (done.wait_for(lock, 30s, [&] { return finished; })) return;
        watchdogFired = true;
        lock.unlock();
        const int fd = ::open(rules.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    });

    const std::string link = ItemLink("12345678");
    open.Navigate(ClassifyQuery(link));
    auto channel = std::make_shared<MessageLoopChannel>();
    ResultSearch search(channel, endpoints, open, hooks, Settings());
    search.OnInitialUpdate(link);
    // A writer can open the pipe once its reader waits: the page worker is reading the rules
    // while this thread goes on pumping.
    int writer = -1;
    const bool readerWaits = channel->PumpUntil(
        [&] {
            writer = ::open(rules.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        },
        20s);
    if (writer >= 0) ::close(writer);  // no rules: the title is the keyword as it stands
    ASSERT_TRUE(channel->PumpUntil([&] { return !search.IsBusy(); }, 20s));
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_all();
    watchdog.join();
    EXPECT_TRUE(readerWaits);
    EXPECT_FALSE(watchdogFired) << "the rules were read on the owner's thread";
    EXPECT_EQ(hooks.tabs.size(), 1u);
    EXPECT_EQ(hooks.shown, 1);
    EXPECT_EQ(m_server->RequestCount(), 2u);  // the item page, then its keyword's search page
}

}  // namespace
}  // namespace kelvo
