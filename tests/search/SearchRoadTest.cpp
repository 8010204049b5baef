// The road of one search without a window: classifying the address bar, the open-query list,
// and a result view's requests and finished downloads against loopback servers.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "net/TextCodec.h"
#include "search/ResultSearch.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::RawHttpServer;
using testing::RawReply;
using testing::RawRequest;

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
    }
    void DownloadFailed(const std::string&) override { ++failed; }
    void ItemPageRejected(const std::string&) override { ++rejected; }
    void SearchPageIgnored(const std::string&) override { ++ignored; }
    std::vector<std::string> tabs;
    ParseOutcome outcome;
    std::string shownKeyword;
    int shown = 0, failed = 0, rejected = 0, ignored = 0;
};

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
        testing::ClearProxyEnvironment();
        m_server = std::make_unique<RawHttpServer>([this](const RawRequest& r) {
            if (r.target.starts_with("/item.htm?id=12345678")) return RawReply::Http(200, itemPage);
            if (r.target.starts_with("/search?")) return RawReply::Http(200, searchPage);
            return RawReply::Http(404, "not here");
        });
        endpoints.searchHost = m_server->HostPort();
        endpoints.itemHost = "item.test";
        endpoints.mallItemHost = "mall.test";
        endpoints.statusHost = endpoints.serviceHost = "";  // no enrichment answers
        g_bLoading = 0;
    }

    // Runs the first request of a new view for `text` and pumps until its transfers end. Each
    // view has its own channel: closing a view closes its channel for good.
    void Run(const std::string& text) {
        open.Navigate(ClassifyQuery(text));
        auto channel = std::make_shared<MessageLoopChannel>();
        DownloadOptions downloads = DownloadOptions::FromEndpoints(endpoints);
        downloads.connectTimeout = 5s;
        ResultSearch search(channel, endpoints, open, hooks, HttpOptions{}, downloads);
        search.OnInitialUpdate(text);
        ASSERT_TRUE(channel->PumpUntil([&] { return !search.IsAnyDownloading(); }, 20s));
        itemId = search.ItemId();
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
    // Titles are cut with the rules of the data file in the current directory.
    testing::TempWorkingDirectory m_directory;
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
    EXPECT_EQ(g_bLoading, 1);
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
        g_bLoading = 1;
        Run(ItemLink("12345678"));
        EXPECT_EQ(g_bLoading, 0) << title;
        EXPECT_TRUE(open.Keys().empty()) << title;
        EXPECT_TRUE(hooks.tabs.empty()) << title;
    }
    EXPECT_EQ(hooks.rejected, 2);
}

TEST_F(SearchRoadTest, RequestsNothingForThePromptOrALinkWithoutId) {
    Run(Gbk("请粘贴商品链接-请复制"));
    g_bLoading = 1;
    Run("http://item.test/item.htm?id=123");
    EXPECT_EQ(g_bLoading, 0);
    EXPECT_EQ(m_server->RequestCount(), 0u);
}

TEST_F(SearchRoadTest, ShortSearchPageIsIgnoredAndEmptyOneSaysSo) {
    searchPage = "<html>short</html>";
    Run("dress");
    EXPECT_EQ(hooks.ignored, 1);
    EXPECT_EQ(hooks.shown, 0);

    searchPage = "<html>" + std::string(200, ' ') + "</html>";
    g_bLoading = 1;
    Run("shoes");
    ASSERT_EQ(hooks.shown, 1);
    EXPECT_EQ(hooks.outcome.result, 0);
    EXPECT_EQ(hooks.shownKeyword, "shoes");
    EXPECT_EQ(g_bLoading, 0);
}

TEST_F(SearchRoadTest, FailedDownloadLeavesTheViewAsItWas) {
    Run(ItemLink("99999999"));  // answered 404
    EXPECT_EQ(hooks.failed, 1);
    EXPECT_EQ(hooks.shown, 0);
    EXPECT_EQ(open.Keys(), std::vector<std::string>{"99999999"});
}

}  // namespace
}  // namespace kelvo
