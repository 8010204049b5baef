// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the local marketplace's pages: determinism, GBK with CRLF lines, listing blocks that
// carry exactly the field markup the expectations name, and the rows those expectations derive.
#include "market/PageGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "market/MarketText.h"
#include "text/TextCodec.h"

namespace kelvo::market {
namespace {

// Pages are GBK, so every expected literal written here in UTF-8 is converted before it is
// compared.
std::string G(std::string_view utf8) { return Utf8ToGbk(utf8); }

// Each search restarts one byte after the last hit, so overlapping matches are counted too.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Every LF must follow a CR, every CR must precede an LF, and the page must end with CRLF. ASSERT
// stops at the first stray byte rather than reporting every later one.
void ExpectGbkWithCrlfLines(const std::string& page) {
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\n') {
            ASSERT_TRUE(i > 0 && page[i - 1] == '\r') << "bare LF at " << i;
        }
        if (page[i] == '\r') {
            ASSERT_TRUE(i + 1 < page.size() && page[i + 1] == '\n') << i;
        }
    }
    ASSERT_EQ(page.substr(page.size() - 2), "\r\n");
    // Valid GBK throughout: the scraper's round trip through the converter changes nothing.
    ASSERT_EQ(AcpRoundTrip(page), page);
}

// The page as the scraper cleans it, cut into its listing blocks.
std::vector<std::string> Blocks(std::string page) {
    // The three strings are removed in this order, "\r\n" first, then "\n", then the literal text
    // "x0D", so lines are joined before the blocks are cut.
    for (const char* gone : {"\r\n", "\n", "x0D"}) {
        std::string kept;
        for (std::size_t at = 0;;) {
            const std::size_t hit = page.find(gone, at);
            // With no further hit, npos copies the whole tail after the last removed string.
            kept.append(page, at, hit == std::string::npos ? std::string::npos : hit - at);
            if (hit == std::string::npos) break;
            at = hit + std::strlen(gone);
        }
        page = kept;
    }
    std::vector<std::string> blocks;
    const std::string open = "<h3 class=\"summary\">";
    // A block is the text after the summary heading up to the next "data-icon", and at then skips
    // those nine characters. A heading with no later "data-icon" ends the scan, so neither it nor
    // anything after it becomes a block.
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
        const std::size_t end = page.find("data-icon", at + open.size());
        if (end == std::string::npos) break;
        blocks.push_back(page.substr(at + open.size(), end - at - open.size()));
        at = end + 9;
    }
    return blocks;
}

// The length must lie in [lo, hi]; with lo 0 the empty string passes.
bool AllDigits(const std::string& s, std::size_t lo, std::size_t hi) {
    return s.size() >= lo && s.size() <= hi &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The nine field captures of a block, found with plain string searches: the first start where the
// field's markup matches; the picture's capture runs to the last closing markup (a greedy group).
std::array<std::optional<std::string>, 9> Captures(const std::string& b) {
    struct Field {
        std::string open, close;
        bool greedy;
        std::function<bool(const std::string&)> valid;
    };
    auto any = [](const std::string&) { return true; };
    // A dot is required, with up to 12 digits before it and up to 2 after: "25.00" passes, "25"
    // fails and "." alone passes.
    auto number = [](const std::string& s) {
        const std::size_t dot = s.find('.');
        return dot != std::string::npos && AllDigits(s.substr(0, dot), 0, 12) &&
               AllDigits(s.substr(dot + 1), 0, 2);
    };
    // The position in this array is the index into ExpectedListing::captures, so the order must
    // match it. Ids need 8 to 12 digits and shop ids 5 to 12.
    const Field fields[9] = {
        {"item.htm?id=", "\" target", false, [](auto& s) { return AllDigits(s, 8, 12); }},
        {"price\"><em>", "</em>", false, number},
        {"target=\"_blank\" class=\"EventCanSelect\" title=\"", "\">", false, any},
        {"J_WangWang\" data-encode=\"true\" data-nick=\"", "\" data-display", false, any},
        {"class=\"sale\">", "</li>", false, any},
        {"<li class=\"legend2\">", "</li>", false, any},
        {"shipping\">" + G("运费："), "</span>", false, number},
        {"<img data-ks-lazyload=\"", "\"  class=\"small2big\"", true, any},
        {"view_shop.htm?user_number_id=", "\"", false, [](auto& s) { return AllDigits(s, 5, 12); }},
    };
    std::array<std::optional<std::string>, 9> out;
    for (int k = 0; k < 9; ++k) {
        const Field& f = fields[k];
        // The first occurrence of the opening markup whose capture passes validation wins. A
        // failing capture moves on to the next occurrence, and if none passes the field stays
        // nullopt.
        for (std::size_t at = b.find(f.open); at != std::string::npos;
             at = b.find(f.open, at + 1)) {
            const std::size_t from = at + f.open.size();
            // The greedy field always ends at the last closing markup in the block; if that lies
            // before the start, this occurrence is skipped.
            const std::size_t to = f.greedy ? b.rfind(f.close) : b.find(f.close, from);
            if (to == std::string::npos || to < from) continue;
            const std::string value = b.substr(from, to - from);
            if (!f.valid(value)) continue;
            out[static_cast<std::size_t>(k)] = value;
            break;
        }
    }
    return out;
}

void ExpectBlocksMatch(const PageGenerator& gen, const SearchResult& result,
                       const std::string& page) {
    const std::vector<std::string> blocks = Blocks(page);
    const std::vector<ExpectedListing> expected = gen.Expect(result);
    // Both sizes are asserted first so that the indexed loop below cannot step past either vector.
    ASSERT_EQ(blocks.size(), result.listings.size());
    ASSERT_EQ(expected.size(), result.listings.size());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const CatalogItem& item =
            gen.GetCatalog().Items()[static_cast<std::size_t>(result.listings[k])];
        SCOPED_TRACE("listing " + std::to_string(k) + ", item " + item.id);
        EXPECT_EQ(expected[k].item, result.listings[k]);
        // Each listing is checked against the rendered block at the same position, so blocks must
        // appear in listing order.
        const auto found = Captures(blocks[k]);
        // Optionals are compared, so a field the expectation marks absent must also fail to be
        // found on the page.
        for (int f = 0; f < 9; ++f)
            EXPECT_EQ(found[static_cast<std::size_t>(f)],
                      expected[k].captures[static_cast<std::size_t>(f)])
                << "field " << f;
        // The mall icon appears exactly when the item's seller is a mall.
        EXPECT_EQ(blocks[k].find("mall-icon") != std::string::npos,
                  gen.GetCatalog().SellerOf(item).mall);
        EXPECT_GT(blocks[k].size(), 3000u);
    }
}

// The page must depend only on seed and count. Rendering twice, the free function, and a generator
// over a freshly built Catalog all give the same bytes, while seed 6 gives different ones.
// Searching the generator's catalog and DefaultCatalog for one keyword must also render alike.
TEST(SearchPage, SameSeedSameBytesAndAnotherSeedOthers) {
    const PageGenerator gen;
    const std::string page = gen.RenderSearchPage(5, 44);
    EXPECT_EQ(page, gen.RenderSearchPage(5, 44));
    EXPECT_EQ(page, RenderSearchPage(5, 44));
    EXPECT_EQ(page, PageGenerator(Catalog()).RenderSearchPage(5, 44));
    EXPECT_NE(page, gen.RenderSearchPage(6, 44));
    const std::string keyword = G("连衣裙");
    EXPECT_EQ(gen.RenderSearchPage(gen.GetCatalog().Search(keyword)),
              gen.RenderSearchPage(DefaultCatalog().Search(keyword)));
}

// 44 listings must come to between 200 and 250 KiB, with one summary heading and one J_WangWang
// per listing. The page must contain no "x0D" text that the cleaning in Blocks would delete.
TEST(SearchPage, FortyFourListingsMakeAbout220KilobytesOfGbkWithCrlfLines) {
    const PageGenerator gen;
    const std::string page = gen.RenderSearchPage(1, 44);
    ExpectGbkWithCrlfLines(page);
    EXPECT_GT(page.size(), 200u * 1024);
    EXPECT_LT(page.size(), 250u * 1024);
    EXPECT_EQ(Count(page, "<h3 class=\"summary\">"), 44u);
    EXPECT_EQ(Count(page, "J_WangWang"), 44u);
    EXPECT_EQ(Count(page, "x0D"), 0u);
    EXPECT_NE(page.find("charset=gbk"), std::string::npos);
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

TEST(SearchPage, EveryBlockCarriesTheMarkupItsExpectationNames) {
    const PageGenerator gen;
    // Twelve sampled pages and three keyword searches, one keyword holding a space, are each
    // checked block by block.
    for (std::uint64_t seed = 0; seed < 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const SearchResult r = gen.GetCatalog().Sample(seed, 44);
        ExpectBlocksMatch(gen, r, gen.RenderSearchPage(r));
    }
    for (const char* keyword : {"连衣裙", "包邮", "手机 耳机"}) {
        SCOPED_TRACE(keyword);
        const SearchResult r = gen.GetCatalog().Search(G(keyword));
        ExpectBlocksMatch(gen, r, gen.RenderSearchPage(r));
    }
}

TEST(SearchPage, EveryItemRendersAsABlockWithItsExpectedMarkup) {
    // Each catalog item once, in pages of 44, so every form of every field is seen.
    const PageGenerator gen;
    const auto& items = gen.GetCatalog().Items();
    // Items go in catalog order in groups of 44, and the last group may be shorter. The loop
    // returns after the first page with a failure, so the output stays short.
    for (std::size_t first = 0; first < items.size(); first += 44) {
        SearchResult r;
        for (std::size_t i = first; i < items.size() && i < first + 44; ++i)
            r.listings.push_back(static_cast<int>(i));
        ExpectBlocksMatch(gen, r, gen.RenderSearchPage(r));
        if (HasFailure()) return;
    }
}

TEST(SearchPage, WithoutListingsSaysSoAndEchoesTheKeywordSafely) {
    const PageGenerator gen;
    // Markup, a broken GBK lead byte and control bytes in the keyword.
    const std::string keyword = "<h3 class=\"summary\">x&y data-icon " + G("裙") + "\x81\x01";
    // The keyword contains the summary heading and "data-icon", so an unescaped echo would make
    // Blocks find a listing; the page must still pass the CRLF and round-trip checks.
    const SearchResult r = gen.GetCatalog().Search(keyword);
    ASSERT_TRUE(r.listings.empty());
    const std::string page = gen.RenderSearchPage(r);
    ExpectGbkWithCrlfLines(page);
    EXPECT_EQ(page.find("<h3 class=\"summary\">"), std::string::npos);
    EXPECT_TRUE(Blocks(page).empty());
    EXPECT_NE(page.find(G("没有找到")), std::string::npos);
    // The keyword must appear HTML-escaped in the text and percent-encoded, at least up to "x&y",
    // in a URL, so neither form reproduces the markup.
    EXPECT_NE(page.find("&lt;h3 class=&quot;summary&quot;&gt;x&amp;y data-icon " + G("裙")),
              std::string::npos);
    EXPECT_NE(page.find("%3Ch3%20class%3D%22summary%22%3Ex%26y"), std::string::npos);
}

TEST(SearchPage, LinksUseTheGivenHosts) {
    const Catalog& catalog = DefaultCatalog();
    MarketHosts hosts;
    hosts.item = "127.0.0.1:8101";
    hosts.mallItem = "127.0.0.1:8102";
    hosts.picture = "127.0.0.1:8103";
    const PageGenerator gen(catalog, hosts);
    const SearchResult r = catalog.Sample(3, 44);
    const std::string page = gen.RenderSearchPage(r);
    for (int i : r.listings) {
        const CatalogItem& item = catalog.Items()[static_cast<std::size_t>(i)];
        // Items of mall sellers link to the mall item host, and all others to the plain item host.
        const std::string host = catalog.SellerOf(item).mall ? hosts.mallItem : hosts.item;
        EXPECT_EQ(gen.ItemUrl(item), "http://" + host + "/item.htm?id=" + item.id);
        // A listing without its id field carries no item link to search for.
        if (!(item.missing & kFieldId)) {
            EXPECT_NE(page.find(gen.ItemUrl(item) + "\" target"), std::string::npos) << item.id;
        }
    }
    ExpectBlocksMatch(gen, r, page);  // the picture captures carry the picture host
    // rfind at position 0 tests for a prefix.
    EXPECT_EQ(gen.PictureUrl(catalog.Items()[0]).rfind("http://127.0.0.1:8103/", 0), 0u);
}

TEST(ItemPage, HoldsTheTitleEarlyAndRunsPastFourKilobytes) {
    const PageGenerator gen;
    const Catalog& catalog = gen.GetCatalog();
    int mall = 0, market = 0;
    for (const CatalogItem& item : catalog.Items()) {
        // Items are counted per seller kind, and after three of a kind the rest of that kind are
        // skipped, so at most six pages are rendered.
        int& seen = catalog.SellerOf(item).mall ? mall : market;
        if (seen++ >= 3) continue;
        SCOPED_TRACE(item.id);
        const std::string page = gen.RenderItemPage(item);
        ExpectGbkWithCrlfLines(page);
        EXPECT_GT(page.size(), 4096u);
        const std::size_t at = page.find("<title>" + item.title + "</title>\r\n");
        ASSERT_NE(at, std::string::npos);
        // 17 is the length of "<title>", "</title>" and CRLF together, so the whole title line
        // must end before byte 4096.
        EXPECT_LT(at + item.title.size() + 17, 4096u);  // within the first part of a download
        EXPECT_EQ(Count(page, "<title>"), 1u);
        // The item page must not carry the home page's title, which HomePage checks below.
        EXPECT_EQ(page.find(G("淘宝网 - 淘我喜欢")), std::string::npos);
    }
    // Rendering the same item twice must give the same bytes.
    EXPECT_EQ(gen.RenderItemPage(catalog.Items()[0]), gen.RenderItemPage(catalog.Items()[0]));
}

TEST(HomePage, IsTheMarketplaceHomePage) {
    const PageGenerator gen;
    const std::string page = gen.RenderHomePage();
    ExpectGbkWithCrlfLines(page);
    EXPECT_GT(page.size(), 4096u);
    EXPECT_NE(page.find("<title>" + G("淘宝网 - 淘我喜欢") + "</title>\r\n"), std::string::npos);
}

// The rows the expectations promise, checked against the scraper's worked examples.
TEST(Expect, RowsFollowTheScrapersRules) {
    const PageGenerator gen;
    const Catalog& catalog = gen.GetCatalog();
    // These are the first mall item and the first non-mall item with no missing fields; the
    // ASSERTs end the test if the catalog lacks either.
    const auto mallItem =
        std::find_if(catalog.Items().begin(), catalog.Items().end(),
                     [&](auto& i) { return catalog.SellerOf(i).mall && i.missing == 0; });
    const auto plainItem =
        std::find_if(catalog.Items().begin(), catalog.Items().end(),
                     [&](auto& i) { return !catalog.SellerOf(i).mall && i.missing == 0; });
    ASSERT_NE(mallItem, catalog.Items().end());
    ASSERT_NE(plainItem, catalog.Items().end());

    // A mall listing with every badge, 100 sales, 100 reviews and free shipping scores 125.
    CatalogItem best = *mallItem;
    // 0x3F sets six badge bits, and leadBadge -1 puts no badge at the start of the legend, so none
    // is excluded from the letters or the score.
    best.badges = 0x3F;
    best.leadBadge = -1;
    best.sales = best.reviews = 100;
    best.salesForm = SalesForm::RecentReview;
    best.shipping = "0.00";
    best.price = "25.00";
    ExpectedListing e = gen.Expect(best, best.id);
    EXPECT_TRUE(e.addsRow);
    EXPECT_EQ(e.score, 125);
    // The score cell is the score followed by a space. Cell 18 is "1" for this mall listing, while
    // the loop below expects "0" for plain ones.
    EXPECT_EQ(e.cells[13], "125 ");
    EXPECT_EQ(e.cells[10], G("商消七修正赔检"));
    EXPECT_EQ(e.cells[7], " ");
    EXPECT_EQ(e.cells[1], " ");
    EXPECT_EQ(e.cells[18], "1");
    EXPECT_EQ(e.cells[2], G("￥25.00\r\n运费:0.00"));
    EXPECT_EQ(e.cells[12], "25.00");
    EXPECT_EQ(e.cells[8], "0.00");
    EXPECT_EQ(e.cells[6], G("最近成交100笔\r\n100条评价"));
    EXPECT_EQ(e.cells[11], "100");
    EXPECT_EQ(e.cells[5], catalog.SellerOf(best).nick);
    EXPECT_EQ(e.cells[14], catalog.SellerOf(best).shopId);
    EXPECT_EQ(e.cells[0], best.id);
    EXPECT_EQ(*e.captures[4], G("最近成交100笔") +
                                  " <a href=\"http://rate.market.localhost/detail/"
                                  "list_detail_rate.htm?itemId=" +
                                  best.id + "\" target=\"_blank\">100" + G("条评价") + "</a>");
    // Cells 3, 15, 16 and 17 stay empty even in a full row.
    for (int cell : {3, 15, 16, 17}) EXPECT_EQ(e.cells[static_cast<std::size_t>(cell)], "");

    struct Case {
        const char* name;
        std::function<void(CatalogItem&)> change;
        std::function<void(const ExpectedListing&)> check;
    };
    // Each case changes one thing on a fixed baseline and checks the cells and score that change;
    // the name states the scraper rule being exercised.
    const Case cases[] = {
        {"short sales text shown as is, no score",
         [](CatalogItem& i) {
             i.salesForm = SalesForm::Short;
             i.sales = 9999;
         },
         [](auto& x) {
             EXPECT_EQ(x.cells[6], G("成交9999笔"));
             EXPECT_EQ(x.cells[11], "");
             EXPECT_EQ(x.score, 0);
         }},
        {"long sales text without a link counts sales only",
         [](CatalogItem& i) {
             i.salesForm = SalesForm::Recent;
             i.sales = 12;
             i.reviews = 50;
         },
         [](auto& x) {
             EXPECT_EQ(x.cells[6], G("最近成交12笔"));
             EXPECT_EQ(x.cells[11], "12");
             EXPECT_EQ(x.score, 25);
         }},
        {"sales text starting with the deal word loses its sales count to the review line",
         [](CatalogItem& i) {
             i.salesForm = SalesForm::DealReview;
             i.sales = 50;
             i.reviews = 5;
         },
         [](auto& x) {
             // The deal-word form leaves a space where the sales text stood, then CRLF and the
             // review line, and no sales number in cell 11.
             EXPECT_EQ(x.cells[6], G(" \r\n5条评价"));
             EXPECT_EQ(x.cells[11], "");
             EXPECT_EQ(x.score, 30);
         }},
        {"reviews with sales earn five more",
         [](CatalogItem& i) {
             i.salesForm = SalesForm::RecentReview;
             i.sales = 3;
             i.reviews = 10;
         },
         [](auto& x) { EXPECT_EQ(x.score, 20 + 35 + 5); }},
        {"a badge at the start of the legend does not count",
         [](CatalogItem& i) {
             // Two badge bits with the first leading the legend: only the second is lettered and
             // scored, and the legend capture starts with a fixed GBK text.
             i.badges = 0b11;
             i.leadBadge = 0;
         },
         [](auto& x) {
             EXPECT_EQ(x.cells[10], G("七"));
             EXPECT_EQ(x.score, 5);
             EXPECT_EQ(x.captures[5]->rfind(G("消费者保障"), 0), 0u);
         }},
        {"paid shipping adds nothing",
         [](CatalogItem& i) {
             i.shipping = "10.00";
             i.price = "8.50";
         },
         [](auto& x) {
             EXPECT_EQ(x.cells[2], G("￥8.50\r\n运费:10.00"));
             EXPECT_EQ(x.score, 0);
         }},
        {"no shipping leaves the price alone",
         [](CatalogItem& i) {
             i.missing = kFieldShipping;
             i.price = "8.50";
         },
         [](auto& x) {
             // Without shipping the price cell is the bare price, with no currency sign and no fee
             // line.
             EXPECT_EQ(x.cells[2], "8.50");
             EXPECT_EQ(x.cells[8], "");
         }},
        {"no price still shows the fee",
         [](CatalogItem& i) {
             i.missing = kFieldPrice;
             i.shipping = "6.00";
         },
         [](auto& x) {
             // Without a price the currency sign and the fee line remain, with nothing between
             // them.
             EXPECT_EQ(x.cells[2], G("￥\r\n运费:6.00"));
             EXPECT_EQ(x.cells[12], "");
         }},
        {"no legend leaves the badge letters empty",
         [](CatalogItem& i) {
             i.missing = kFieldLegend;
             i.badges = 0x3F;
         },
         [](auto& x) {
             // The badges are set, but without the legend there are no letters, nothing in cell 7
             // and no score.
             EXPECT_EQ(x.cells[10], "");
             EXPECT_EQ(x.cells[7], "");
             EXPECT_EQ(x.score, 0);
         }},
        {"no item id adds no row but keeps the nickname and the shop",
         [](CatalogItem& i) { i.missing = kFieldId; },
         [](auto& x) {
             EXPECT_FALSE(x.addsRow);
             // A listing without an id yields only empty cells, yet its nickname and shop id are
             // still reported.
             for (const std::string& c : x.cells) EXPECT_EQ(c, "");
             EXPECT_TRUE(x.nick.has_value());
             EXPECT_TRUE(x.shopId.has_value());
         }},
        {"no nickname leaves the nickname list alone",
         [](CatalogItem& i) { i.missing = kFieldNick; },
         [](auto& x) {
             // The nickname is absent rather than an empty string.
             EXPECT_FALSE(x.nick.has_value());
             EXPECT_EQ(x.cells[5], "");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The baseline is a plain item with no badges, short sales text, no sales or reviews and a
        // paid fee of 5.00, so its score is 0 until a case changes something.
        CatalogItem item = *plainItem;
        item.badges = 0;
        item.leadBadge = -1;
        item.salesForm = SalesForm::Short;
        item.sales = item.reviews = 0;
        item.shipping = "5.00";
        k.change(item);
        const ExpectedListing x = gen.Expect(item);
        k.check(x);
        // Only rows that are added are checked for the non-mall flag "0" and for a score cell that
        // matches the score.
        if (x.addsRow) {
            EXPECT_EQ(x.cells[18], "0");
        }
        if (x.addsRow) {
            EXPECT_EQ(x.cells[13], std::to_string(x.score) + " ");
        }
    }
}

}  // namespace
}  // namespace kelvo::market
