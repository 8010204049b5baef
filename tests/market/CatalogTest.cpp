// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the local marketplace's catalog: determinism, the variety its listings must carry for
// the scraper, nickname escaping, and the keyword search.
#include "market/Catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "market/MarketText.h"
#include "text/TextCodec.h"

namespace kelvo::market {
namespace {

// Test words are written in UTF-8, while the catalog's text is GBK.
std::string G(std::string_view utf8) { return Utf8ToGbk(utf8); }

// Every byte the catalog generates, in order.
std::string Fingerprint(const Catalog& c) {
    // Joins every seller field and every item field with separators into one string, with numbers
    // written in decimal, so a change to any generated value changes the result.
    std::string f;
    for (const Seller& s : c.Sellers())
        f += s.nick + '|' + s.nickEscaped + '|' + s.shopId + '|' + s.location + '|' +
             std::to_string(s.mall) + std::to_string(s.credit) + '\n';
    for (const CatalogItem& i : c.Items())
        f += i.id + '|' + i.title + '|' + i.price + '|' + i.shipping + '|' +
             std::to_string(i.sales) + '/' + std::to_string(i.reviews) + '/' +
             std::to_string(static_cast<int>(i.salesForm)) + '/' + std::to_string(i.badges) + '/' +
             std::to_string(i.leadBadge) + '/' + std::to_string(i.missing) + '|' + i.picturePath +
             '|' + std::to_string(i.seller) + '\n';
    return f;
}

// Aligned occurrences of a GBK word, counted the slow way.
bool ContainsAligned(const std::string& text, const std::string& word) {
    // Steps one character at a time: two bytes when the byte is 0x81 or above, otherwise one. It
    // compares only at those starts, so in 0xB0 0x61 'a' the word "a" is tried at offsets 0 and 2,
    // never at 1.
    for (std::size_t i = 0; i + word.size() <= text.size();
         i += static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1)
        if (text.compare(i, word.size(), word) == 0) return true;
    return false;
}

// Catalog() with no seed and DefaultCatalog() produce the same bytes, while seed kDefaultSeed + 1
// changes them. The default holds 3000 items in at least 30 categories.
TEST(Catalog, SameSeedGivesTheSameCatalogAndAnotherSeedAnother) {
    const std::string once = Fingerprint(Catalog());
    EXPECT_EQ(once, Fingerprint(Catalog()));
    EXPECT_EQ(once, Fingerprint(DefaultCatalog()));
    EXPECT_NE(once, Fingerprint(Catalog(Catalog::kDefaultSeed + 1)));
    EXPECT_EQ(DefaultCatalog().Items().size(), 3000u);
    EXPECT_GE(DefaultCatalog().Categories().size(), 30u);
}

TEST(Catalog, IsTheSameWhicheverCompilerBuiltIt) {
    // A hash of every byte, made once: a compiler that evaluated the random draws of one
    // expression in another order would give other sellers and items (and other pages).
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : Fingerprint(DefaultCatalog()))
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    EXPECT_EQ(hash, 944826855971538176ull);
}

// Each check only asks that at least one item has the property, so the catalog must cover every
// variant at least once.
TEST(Catalog, CarriesEveryKindOfListingTheScraperTellsApart) {
    const Catalog& c = DefaultCatalog();
    const auto& items = c.Items();
    auto any = [&](const std::function<bool(const CatalogItem&)>& f) {
        return std::any_of(items.begin(), items.end(), f);
    };
    auto seller = [&](const CatalogItem& i) -> const Seller& { return c.SellerOf(i); };
    auto range = [](int n, int lo, int hi) { return n >= lo && n <= hi; };

    // Item ids of every length from 8 to 12.
    for (std::size_t len = 8; len <= 12; ++len)
        EXPECT_TRUE(any([&](auto& i) { return i.id.size() == len; })) << "item id of " << len;
    for (std::size_t len : {5u, 8u, 12u})
        EXPECT_TRUE(any([&](auto& i) { return seller(i).shopId.size() == len; })) << len;
    EXPECT_TRUE(any([&](auto& i) { return seller(i).mall; }));
    EXPECT_TRUE(any([&](auto& i) { return !seller(i).mall; }));
    EXPECT_TRUE(any([&](auto& i) { return i.shipping == "0.00"; }));
    EXPECT_TRUE(any([&](auto& i) { return i.shipping != "0.00"; }));
    // Four ranges: none, one digit, two digits, and three digits or more. Here 1 << 30 serves as
    // an upper bound no count reaches.
    for (const auto& bounds : {std::pair{0, 0}, {1, 9}, {10, 99}, {100, 1 << 30}}) {
        const int lo = bounds.first, hi = bounds.second;
        EXPECT_TRUE(any([&](auto& i) { return range(i.sales, lo, hi); })) << "sales " << lo;
        EXPECT_TRUE(any([&](auto& i) { return range(i.reviews, lo, hi); })) << "reviews " << lo;
        // Every range under each form that counts it.
        EXPECT_TRUE(any([&](auto& i) {
            return i.salesForm == SalesForm::RecentReview && range(i.sales, lo, hi) &&
                   range(i.reviews, lo, hi);
        })) << lo;
    }
    for (SalesForm f :
         {SalesForm::Short, SalesForm::Recent, SalesForm::RecentReview, SalesForm::DealReview})
        EXPECT_TRUE(any([&](auto& i) { return i.salesForm == f; }));
    // Each badge bit must be set on some item and lead on some item. Below, items with no badges
    // and with all kBadgeCount bits set must also exist.
    for (int b = 0; b < kBadgeCount; ++b) {
        EXPECT_TRUE(any([&](auto& i) { return (i.badges >> b) & 1; })) << "badge " << b;
        EXPECT_TRUE(any([&](auto& i) { return i.leadBadge == b; })) << "lead badge " << b;
    }
    EXPECT_TRUE(any([&](auto& i) { return i.badges == 0; }));
    EXPECT_TRUE(any([&](auto& i) { return i.badges == (1u << kBadgeCount) - 1; }));
    // For each listing field, some item lacks exactly that one field and no other.
    for (int f = 0; f < kListingFieldCount; ++f)
        EXPECT_TRUE(any([&](auto& i) { return i.missing == 1u << f; })) << "missing " << f;

    // Nicknames: plain ASCII, with '#', with bytes that need escaping, escaped in either code.
    EXPECT_TRUE(any([&](auto& i) { return seller(i).nick == seller(i).nickEscaped; }));
    EXPECT_TRUE(any([&](auto& i) { return seller(i).nick.find('#') != std::string::npos; }));
    EXPECT_TRUE(
        any([&](auto& i) { return seller(i).nick.find_first_of(" &+%'=") != std::string::npos; }));
    // Both escaping codes occur. For the UTF-8 case the nickname must differ between UTF-8 and
    // GBK, or the two codes could not be told apart.
    EXPECT_TRUE(any([&](auto& i) { return seller(i).nickEscapedAsGbk; }));
    EXPECT_TRUE(any([&](auto& i) {
        return !seller(i).nickEscapedAsGbk && seller(i).nick != seller(i).nickUtf8;
    }));

    // Titles as sellers write them.
    for (const char* piece : {"【", "】", "，", "包邮", "2012", "正品保证"})
        EXPECT_TRUE(any([&](auto& i) { return ContainsGbk(i.title, G(piece)); })) << piece;
    // An ASCII comma must occur as well as the full-width one.
    EXPECT_TRUE(any([&](auto& i) { return i.title.find(',') != std::string::npos; }));
    // Looks for 4 bytes whose bytes 0 and 2 are both 0x81 or above, repeated on character
    // boundaries later in the same title.
    EXPECT_TRUE(any([&](auto& i) {  // a two-character phrase that occurs again later
        for (std::size_t k = 0; k + 4 <= i.title.size(); ++k) {
            const std::string run = i.title.substr(k, 4);
            if (static_cast<unsigned char>(run[0]) >= 0x81 &&
                static_cast<unsigned char>(run[2]) >= 0x81 &&
                ContainsAligned(i.title.substr(k + 4), run))
                return true;
        }
        return false;
    }));
}

TEST(Catalog, ValuesHaveTheFormsPagesAndRowsRelyOn) {
    const Catalog& c = DefaultCatalog();
    std::set<std::string> ids;
    // Requires a dot with at least one character before it and exactly two after, using only
    // digits and dots. "9.99" and "0.00" pass; ".50" and "9.9" fail.
    auto twoDecimals = [](const std::string& v) {
        const std::size_t dot = v.find('.');
        return dot != std::string::npos && dot > 0 && dot + 3 == v.size() &&
               std::all_of(v.begin(), v.end(),
                           [](char ch) { return ch == '.' || std::isdigit(ch); });
    };
    for (const CatalogItem& i : c.Items()) {
        SCOPED_TRACE(i.id);
        // Ids are unique, and FindItem returns the element inside Items() itself.
        EXPECT_TRUE(ids.insert(i.id).second);
        EXPECT_EQ(c.FindItem(i.id), &i);
        EXPECT_TRUE(twoDecimals(i.price)) << i.price;
        EXPECT_TRUE(twoDecimals(i.shipping)) << i.shipping;
        // Titles stay within 60 bytes and contain no '&', '<', '>', '"', CR or LF.
        EXPECT_LE(i.title.size(), 60u);
        EXPECT_EQ(i.title.find_first_of("&<>\"\r\n"), std::string::npos);
        // The scraper deletes the letters x0D from pages; the catalog never writes them.
        EXPECT_EQ((i.title + i.picturePath).find("x0D"), std::string::npos);
    }
    // Unknown and empty ids find nothing.
    EXPECT_EQ(c.FindItem("12345"), nullptr);
    EXPECT_EQ(c.FindItem(""), nullptr);

    std::set<std::string> nicks, shops;
    for (const Seller& s : c.Sellers()) {
        SCOPED_TRACE(s.nickUtf8);
        EXPECT_TRUE(nicks.insert(s.nick).second);
        EXPECT_TRUE(shops.insert(s.shopId).second);
        // Shop ids are 5 to 12 bytes long, matching the lengths the variety test asks for.
        EXPECT_GE(s.shopId.size(), 5u);
        EXPECT_LE(s.shopId.size(), 12u);
        EXPECT_EQ(s.nickEscaped.find_first_of("\"<>&# "), std::string::npos);
        // The scraper decodes the escaped nickname back to the seller's GBK name, whichever code
        // the page escaped it in.
        std::string decoded;
        ASSERT_TRUE(DecodeQueryText(s.nickEscaped, decoded));
        EXPECT_EQ(decoded, s.nick);
        EXPECT_EQ(s.nick.find("x0D"), std::string::npos);
    }
}

// FindGbk returns the byte offset of the first match on a character boundary, or npos. An empty
// word counts as not found.
TEST(FindGbk, MatchesOnlyOnCharacterBoundaries) {
    struct Case {
        std::string text, word;
        std::size_t at;
    };
    const std::size_t no = std::string::npos;
    const Case cases[] = {
        {G("中文"), G("中"), 0},
        {G("中文"), G("文"), 2},
        {G("中文"), "\xD0\xCE", no},  // the tail of 中 and the head of 文
        {"a" + G("中"), G("中"), 1},
        {G("中") + "abc", "bc", 3},
        {"\xB0\x61"
         "a",
         "a", 2},  // 0x61 is the second byte of a character here
        {"abc", "", no},
        {"ab", "abc", no},
        {"", "a", no},
    };
    for (const Case& k : cases) EXPECT_EQ(FindGbk(k.text, k.word), k.at) << k.word;
}

TEST(Search, ListsMatchingTitlesInCatalogOrderThenFillsFromTheFirstCategory) {
    const Catalog& c = DefaultCatalog();
    const auto& items = c.Items();
    // A word that matches some titles, but fewer than a page.
    std::string word;
    // Picks the first category trait found in 2 to 20 titles, so the matches fill less than a
    // 44-listing page and the rest must come from filling.
    int expectedMatches = 0;
    for (const Category& cat : c.Categories()) {
        for (const std::string& trait : cat.traits) {
            int n = 0;
            for (const CatalogItem& i : items) n += ContainsAligned(i.title, trait);
            if (n >= 2 && n <= 20) {
                word = trait;
                expectedMatches = n;
                break;
            }
        }
        if (!word.empty()) break;
    }
    ASSERT_FALSE(word.empty());

    const SearchResult r = c.Search(word);
    EXPECT_EQ(r.keyword, word);
    EXPECT_EQ(r.matchCount, expectedMatches);
    // Even with few matches the page is full.
    ASSERT_EQ(r.listings.size(), static_cast<std::size_t>(Catalog::kPageListings));

    // The repeat of the first listing, once; the rest distinct.
    std::vector<int> distinct = r.listings;
    // The search starts after the first element, so the first listing never matches itself.
    const auto repeat = std::find(distinct.begin() + 1, distinct.end(), distinct[0]);
    ASSERT_NE(repeat, distinct.end());
    distinct.erase(repeat);
    EXPECT_EQ(std::set<int>(distinct.begin(), distinct.end()).size(), distinct.size());

    // The first expectedMatches distinct listings must be the matches, in rising catalog index.
    // The rest must share the first listing's category.
    for (std::size_t k = 0; k < distinct.size(); ++k) {
        const CatalogItem& item = items[static_cast<std::size_t>(distinct[k])];
        if (k < static_cast<std::size_t>(expectedMatches)) {
            EXPECT_TRUE(ContainsAligned(item.title, word)) << k;
            if (k > 0) {
                EXPECT_LT(distinct[k - 1], distinct[k]);
            }
        } else {
            EXPECT_EQ(item.category, items[static_cast<std::size_t>(distinct[0])].category) << k;
        }
    }
    // Searching again gives the identical page.
    EXPECT_EQ(c.Search(word).listings, r.listings);
}

TEST(Search, TokensAreSpaceSeparatedPiecesOfTwoBytesOrMore) {
    const Catalog& c = DefaultCatalog();
    const std::string dress = G("连衣裙");
    const SearchResult plain = c.Search(dress);
    ASSERT_EQ(plain.listings.size(), 44u);
    EXPECT_GT(plain.matchCount, 43);  // more matches than a page: the page holds the first ones

    // Extra spaces and one-byte tokens ("a", "q") are ignored, and "zzz" matches nothing, so all
    // three keywords give the plain page.
    for (const std::string& k : {"  " + dress + "  ", "a " + dress, "zzz " + dress + " q"})
        EXPECT_EQ(c.Search(k).listings, plain.listings) << k;

    // Two tokens match the titles that hold either.
    const std::string shoes = G("高跟鞋");
    // Counts each title once when it holds either word, which is the union and not the sum of the
    // two counts.
    int either = 0;
    for (const CatalogItem& i : c.Items())
        either += ContainsAligned(i.title, dress) || ContainsAligned(i.title, shoes);
    EXPECT_EQ(c.Search(dress + " " + shoes).matchCount, either);

    // An empty, blank, one-byte-only, unmatched ASCII or unmatched Chinese keyword gives an empty
    // page and no matches; no filling happens without a match.
    for (const std::string& k : {std::string(), std::string("   "), std::string("a b c"),
                                 std::string("zzzz"), G("不存在的宝贝")}) {
        const SearchResult none = c.Search(k);
        EXPECT_TRUE(none.listings.empty()) << k;
        EXPECT_EQ(none.matchCount, 0) << k;
    }
}

TEST(Search, AWordAcrossTwoCharactersMatchesNothing) {
    const Catalog& c = DefaultCatalog();
    // Bytes 2 and 3 of a title that starts with two Chinese characters: the tail of one and the
    // head of the next, which a byte search would find.
    for (const CatalogItem& i : c.Items()) {
        // Needs a title that starts with two two-byte characters, whose lead bytes sit at offsets
        // 0 and 2.
        if (i.title.size() < 4 || static_cast<unsigned char>(i.title[0]) < 0x81 ||
            static_cast<unsigned char>(i.title[2]) < 0x81)
            continue;
        // Bytes 1 and 2 are the trail of the first character and the lead of the second.
        const std::string straddle = i.title.substr(1, 2);
        int aligned = 0;
        for (const CatalogItem& j : c.Items()) aligned += ContainsAligned(j.title, straddle);
        if (aligned != 0) continue;  // it happens to be a character of some title
        EXPECT_EQ(c.Search(straddle).matchCount, 0);
        EXPECT_TRUE(c.Search(straddle).listings.empty());
        // One case is enough, so the first usable title ends the test.
        return;
    }
    FAIL() << "no title to build the case from";
}

TEST(Sample, GivesTheCountWithARepeatAndListingsWithoutFields) {
    const Catalog& c = DefaultCatalog();
    // The first argument changes the draw and the second gives the number of listings.
    const SearchResult r = c.Sample(7, 44);
    ASSERT_EQ(r.listings.size(), 44u);
    EXPECT_EQ(r.listings, c.Sample(7, 44).listings);
    EXPECT_NE(r.listings, c.Sample(8, 44).listings);
    // The first listing appears exactly twice: once at the start and once as its repeat.
    EXPECT_EQ(std::count(r.listings.begin(), r.listings.end(), r.listings[0]), 2);
    auto missing = [&](unsigned m) {
        return std::count_if(r.listings.begin(), r.listings.end(), [&](int i) {
            return c.Items()[static_cast<std::size_t>(i)].missing == m;
        });
    };
    // At least one listing lacks only the id, and at least one lacks some other field or set of
    // fields.
    EXPECT_GE(missing(kFieldId), 1);
    EXPECT_GE(std::count_if(r.listings.begin(), r.listings.end(),
                            [&](int i) {
                                const unsigned m = c.Items()[static_cast<std::size_t>(i)].missing;
                                return m != 0 && m != kFieldId;
                            }),
              1);
    // The keyword is the word of the first listing's category.
    EXPECT_EQ(r.keyword,
              c.Categories()[static_cast<std::size_t>(
                                 c.Items()[static_cast<std::size_t>(r.listings[0])].category)]
                  .word);

    // A count of 0 gives an empty page, and a count of 1 gives a single listing with no room for
    // the repeat.
    EXPECT_TRUE(c.Sample(1, 0).listings.empty());
    EXPECT_EQ(c.Sample(1, 1).listings.size(), 1u);
    // A catalog with fewer items than the 50 requested still fills all 50 by repeating items.
    const Catalog tiny(99, 20);
    EXPECT_EQ(tiny.Sample(1, 50).listings.size(), 50u);  // more listings than items: repeats
}

}  // namespace
}  // namespace kelvo::market
