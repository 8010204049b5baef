// SPDX-License-Identifier: GPL-3.0-or-later
// The scraper: the page's cleaning, blocks, field patterns, the sales, protection and shipping
// rules, the score.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "regex/PatternMatcher.h"
#include "search/SearchPageScraper.h"
#include "text/TextCodec.h"

// Every allocation of this test program goes through these, so that a test can see how many
// bytes a call holds at its peak.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long long> g_liveBytes{0};
std::atomic<long long> g_peakBytes{0};

void* Allocate(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    if (g_counting.load(std::memory_order_relaxed)) {
        const long long live = g_liveBytes += static_cast<long long>(malloc_usable_size(p));
        long long peak = g_peakBytes.load();
        while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
        }
    }
    return p;
}

void Release(void* p) noexcept {
    if (!p) return;
    if (g_counting.load(std::memory_order_relaxed))
        g_liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
// The nothrow forms too (std::stable_sort's buffer uses them), so that every allocation and its
// release go through the same pair.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept {
    return operator new(n, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace kelvo {
namespace {

// The most bytes held at once while `work` ran, beyond what was held before it.
template <typename Work>
long long PeakBytesOf(Work&& work) {
    g_liveBytes = 0;
    g_peakBytes = 0;
    g_counting = true;
    work();
    g_counting = false;
    return g_peakBytes.load();
}

std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

// One listing block as the marketplace writes it; empty fields are left out.
struct Listing {
    std::string id = "12345678";
    std::string price = "25.00";
    std::string title = "title";
    std::string nick = "shop%E4%B8%AD";  // UTF-8 escaped
    std::string sales;                   // UTF-8
    std::string legend;                  // UTF-8
    std::string shipping = "10.00";
    std::string picture = "http://img/p.jpg";
    std::string shop = "777777";
    bool mall = false;

    std::string Html() const {
        std::string h = "<h3 class=\"summary\">\r\n";
        if (!id.empty())
            h += "<a href=\"http://item/item.htm?id=" + id + "\" target=\"_blank\">\r\n";
        if (!title.empty())
            h += "<a target=\"_blank\" class=\"EventCanSelect\" title=\"" + Gbk(title) +
                 "\">x</a>\n";
        h += "<img data-ks-lazyload=\"" + picture + "\"  class=\"small2big\" />\r\n";
        if (!price.empty()) h += "<div class=\"price\"><em>" + price + "</em></div>\r\n";
        if (!shipping.empty())
            h += Gbk("<span class=\"shipping\">运费：") + shipping + "</span>\r\n";
        if (!sales.empty()) h += "<li class=\"sale\">" + Gbk(sales) + "</li>\r\n";
        if (!legend.empty()) h += "<li class=\"legend2\">" + Gbk(legend) + "</li>\r\n";
        if (mall) h += "<span class=\"mall-icon\"></span>\r\n";
        if (!shop.empty())
            h += "<a href=\"http://shop/view_shop.htm?user_number_id=" + shop + "\">s</a>\r\n";
        if (!nick.empty())
            h += "<span class=\"J_WangWang\" data-encode=\"true\" data-nick=\"" + nick +
                 "\" data-display=\"inline\"></span>\r\n";
        return h + "<i data-icon=\"x\"></i>\r\n";
    }
};

std::string Page(std::initializer_list<Listing> listings) {
    std::string page = "<html><body>\r\n";
    for (const Listing& l : listings) page += l.Html();
    return page + "</body></html>\r\n";
}

TEST(ScraperTest, FillsEveryCellOfARow) {
    Listing l;
    l.sales = "最近成交25笔 <a href=\"r\">12条评价</a>";
    l.legend = " 消费者保障 七天退换";
    const ResultSet rs = ScrapeSearchPage(Page({l}), "");
    ASSERT_EQ(rs.rows.size(), 1u);
    const ItemRecord& r = rs.rows[0];
    EXPECT_EQ(r[kItemId], "12345678");
    EXPECT_EQ(r[kRecommendCell], " ");
    EXPECT_EQ(r[kPriceText], Gbk("￥25.00\r\n运费:10.00"));
    EXPECT_EQ(r[kTitle], "title");
    EXPECT_EQ(r[kSellerNick], Gbk("shop中"));
    EXPECT_EQ(r[kSalesText], Gbk("最近成交25笔\r\n12条评价"));
    EXPECT_EQ(r[kProtectionCell], " ");
    EXPECT_EQ(r[kShippingFee], "10.00");
    EXPECT_EQ(r[kPictureUrl], "http://img/p.jpg");
    EXPECT_EQ(r[kProtectionCodes], Gbk("消七"));
    EXPECT_EQ(r[kPriceNumber], "25.00");
    EXPECT_EQ(r[kShopUserId], "777777");
    EXPECT_EQ(r[kSameItem], "0");
    EXPECT_EQ(rs.itemIdList, "ids=12345678");
    EXPECT_EQ(rs.shopIdList, "ids=777777");
    EXPECT_EQ(rs.nickList, Gbk("shop中"));
    EXPECT_EQ(r[kSalesCount], "25");
    EXPECT_EQ(r[kScore], "75 ");  // 25 for sales, 35 + 5 for reviews, 5 + 5 for two badges
}

TEST(ScraperTest, TheBestListingScores125) {
    Listing l;
    l.mall = true;
    l.sales = "最近成交100笔 <a href=\"r\">100条评价</a>";
    l.legend = "保障: 消费者保障 七天退换 30天维修 正品保障 假一赔三 第三方质检";
    l.shipping = "0.00";
    const ResultSet rs = ScrapeSearchPage(Page({l}), "");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][kScore], "125 ");
    EXPECT_EQ(rs.rows[0][kProtectionCodes], Gbk("商消七修正赔检"));
    EXPECT_EQ(rs.rows[0][kSalesText], Gbk("最近成交100笔\r\n100条评价"));
}

TEST(ScraperTest, ANothingListingScoresZero) {
    Listing l;
    l.shipping.clear();
    const ResultSet rs = ScrapeSearchPage(Page({l}), "");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][kScore], "0 ");
    EXPECT_EQ(rs.rows[0][kPriceText], "25.00");
    EXPECT_EQ(rs.rows[0][kProtectionCodes], "");  // no legend: no letters, mall or not
}

struct SalesCase {
    const char* sales;  // UTF-8
    const char* shown;  // cell 6, UTF-8
    const char* count;  // cell 11
    int score;
};

class SalesRuleTest : public testing::TestWithParam<SalesCase> {};

TEST_P(SalesRuleTest, RewritesAndScores) {
    Listing l;
    l.sales = GetParam().sales;
    l.shipping.clear();
    const ResultSet rs = ScrapeSearchPage(Page({l}), "");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][kSalesText], Gbk(GetParam().shown));
    EXPECT_EQ(rs.rows[0][kSalesCount], GetParam().count);
    EXPECT_EQ(rs.rows[0][kScore], std::to_string(GetParam().score) + " ");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SalesRuleTest,
    testing::Values(
        SalesCase{"成交5笔", "成交5笔", "", 0},  // 10 bytes or less: shown as it is, no score
        SalesCase{"最近成交8笔", "最近成交8笔", "8", 20},
        SalesCase{"最近成交25笔", "最近成交25笔", "25", 25},
        SalesCase{"最近成交250笔", "最近成交250笔", "250", 30},
        SalesCase{"成交250笔", "成交250笔", "", 0},
        SalesCase{"最近成交3笔 <a href=\"x\">7条评价</a>", "最近成交3笔\r\n7条评价", "3", 55},
        // Starting with "成交", the text before the link is dropped, and its count with it.
        SalesCase{"成交3笔 <a href=\"x\">7条评价</a>", " \r\n7条评价", "", 30},
        SalesCase{"成交3笔 <a href=\"x\">共7条评价</a>", " \r\n共7条评价", "", 0},
        SalesCase{"最近成交笔数不详", "最近成交笔数不详", "", 0}));

TEST(ScraperTest, LegendBadgeAtOffsetZeroDoesNotCount) {
    Listing l;
    l.legend = "消费者保障 七天退换";
    l.shipping = "0.0";
    const ResultSet rs = ScrapeSearchPage(Page({l}), "");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][kProtectionCodes], Gbk("七"));
    EXPECT_EQ(rs.rows[0][kScore], "5 ");  // "0.0" is not free shipping
}

TEST(ScraperTest, BlocksWithoutIdAddNoRowButSendTheirSeller) {
    Listing first, noId, last;
    first.id = "11111111";
    noId.id.clear();
    noId.nick = "nobody";
    noId.shop = "55555";
    last.id = "222222222222";
    last.nick = "%D6%D0";  // GBK escaped
    const ResultSet rs = ScrapeSearchPage(Page({first, noId, last, first}), "222222222222");
    ASSERT_EQ(rs.rows.size(), 3u);
    EXPECT_EQ(rs.rows[1][kItemId], "222222222222");
    EXPECT_EQ(rs.rows[1][kSellerNick], Gbk("中"));
    EXPECT_EQ(rs.rows[1][kSameItem], "1");
    EXPECT_EQ(rs.rows[2][kSameItem], "0");  // the duplicate listing is a row of its own
    EXPECT_EQ(rs.itemIdList, "ids=11111111,222222222222,11111111");
    EXPECT_EQ(rs.shopIdList, "ids=777777,55555,777777,777777");
    EXPECT_EQ(rs.nickList, Gbk("shop中;nobody;中;shop中"));
    EXPECT_EQ(rs.nickRows, (std::vector<int>{0, -1, 1, 2}));
}

TEST(ScraperTest, MallMarkMustStartACharacter) {
    Listing l;
    l.shipping.clear();
    l.title = "x";
    std::string page = Page({l});
    // "mall-icon" whose "m" is the second byte of a double-byte character is no mall mark.
    page.insert(page.find("data-icon"), "\x81mall-icon ");
    const ResultSet rs = ScrapeSearchPage(page, "");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][kScore], "0 ");
}

// The cleaning as the pattern engine and the code page's round trip do it, on pages that put line
// breaks, "x0D", half characters, zero bytes and the cleaning's piece boundaries everywhere.
TEST(CleanPageTest, RemovesLineBreaksAsThePatternDoes) {
    const PatternMatcher lineBreaks(kLineBreakPattern, NoOptions);
    auto reference = [&](const std::string& page) {
        return AcpRoundTrip(lineBreaks.Replace(page, "").value_or(""));
    };
    const std::string bytes[] = {"\r",   "\n",   "x",    "0",    "D", "a",   "\x81", "\xB0",
                                 "\xA1", "\x80", "\xFF", "\x7F", "@", "x0D", "\r\n"};
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const std::size_t length = round < 280 ? random() % 64 : 150'000 + random() % 100'000;
        std::string page;
        while (page.size() < length) page += bytes[random() % std::size(bytes)];
        if (round % 50 == 0) page[page.size() / 2] = '\0';
        ASSERT_EQ(CleanPage(page), reference(page)) << round;
    }
    // Long runs of double-byte text without a single ASCII byte cross piece boundaries too.
    std::string chinese;
    for (int i = 0; i < 200'000; ++i) chinese += i % 7 == 0 ? "\xB0\xA1" : "\xD6\xD0";
    EXPECT_EQ(CleanPage("\x81" + chinese + "\n" + chinese),
              reference("\x81" + chinese + "\n" + chinese));
}

// A page of line breaks costs the scraper memory in proportion to the page, not many times it.
TEST(CleanPageTest, HoldsAtMostAboutTwiceThePage) {
    Listing l;
    const std::string listing = Page({l});
    const std::string pages[] = {
        listing + std::string(8 << 20, '\n') + listing,
        [] {
            std::string mixed;
            while (mixed.size() < (8u << 20)) mixed += "ab\r\nx0D\xD6\xD0\n";
            return mixed;
        }(),
        listing + std::string(8 << 20, 'a') + listing,
    };
    for (const std::string& page : pages) {
        std::size_t rows = 0;
        const long long peak = PeakBytesOf([&] { rows = ScrapeSearchPage(page, "").rows.size(); });
        EXPECT_LE(peak, 2 * static_cast<long long>(page.size())) << peak;
        EXPECT_EQ(rows, page.starts_with(listing) ? 2u : 0u);
    }
}

// A stop asked for while the page is cleaned or scraped ends that work early: the scrape of a
// closing window's page does not run on to the end of a large page.
TEST(ScraperTest, StopEndsTheCleaningAndTheScrapeEarly) {
    std::string page = "<html>";
    for (int i = 0; i < 400; ++i) page += Listing{}.Html() + std::string(1000, 'a');
    ASSERT_GT(page.size(), 256u << 10);  // several pieces to clean
    ASSERT_EQ(ScrapeSearchPage(page, "").rows.size(), 400u);

    struct Case {
        int askedBeforeStop;  // how many answers are "go on"
        std::size_t atMostRows;
    } cases[] = {
        {0, 0},    // stopped before the cleaning: nothing
        {3, 0},    // stopped while cleaning
        {60, 60},  // stopped during the scrape, after a few blocks
    };
    for (const Case& c : cases) {
        int asked = 0;
        const ScrapeStop stop = [&] { return ++asked > c.askedBeforeStop; };
        const ResultSet rows = ScrapeSearchPage(page, "", stop);
        EXPECT_LE(rows.rows.size(), c.atMostRows) << c.askedBeforeStop;
        EXPECT_EQ(asked, c.askedBeforeStop + 1) << "asked again after it said stop";
    }
    int asked = 0;
    EXPECT_LT(CleanPage(page, [&] { return ++asked > 2; }).size(), page.size() / 2);
}

// Stopped during the scrape, the outcome is neither enriched nor titled: nobody waits for it
// (with rows and no stop it would be titled, enrichment hosts or not).
TEST(ScraperTest, StoppedParseAsksNoEnrichment) {
    HttpOptions http;
    http.stopRequested = [] { return true; };
    const ParseOutcome outcome = ParseResults(Page({Listing{}}), "kw", "", Endpoints{}, http);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.documentTitle.empty());
}

TEST(ScraperTest, ListingsAcrossLineBreaksAndEmptyPages) {
    Listing l;
    l.title = "a\nb";  // the line break goes before the patterns run
    const ResultSet rs = ScrapeSearchPage(Page({l}), "");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][kTitle], "ab");

    const ParseOutcome none = ParseResults("<html>nothing</html>", "kw", "", Endpoints{});
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.results.rows.empty());
    EXPECT_EQ(none.documentTitle, Gbk("没有搜索到相关商品,请在地址栏编辑关键词后回车进行搜索"));
}

}  // namespace
}  // namespace kelvo
