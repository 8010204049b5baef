// SPDX-License-Identifier: GPL-3.0-or-later
// Catalog generation from a seed, the keyword search and seeded page samples.
#include "market/Catalog.h"

#include <algorithm>
#include <unordered_set>

#include "market/CatalogData.h"
#include "market/MarketText.h"
#include "text/TextCodec.h"

namespace kelvo::market {

namespace {

std::vector<std::string> Split(std::string_view list) {
    std::vector<std::string> out;
    for (;;) {
        const std::size_t bar = list.find('|');
        out.emplace_back(list.substr(0, bar));
        if (bar == std::string_view::npos) return out;
        list.remove_prefix(bar + 1);
    }
}

// Length of a UTF-8 text once in GBK: every character of our words outside ASCII is three
// bytes in UTF-8 and two in GBK.
std::size_t GbkLength(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            ++n;
        else if (b >= 0xC0)
            n += 2;
    }
    return n;
}

std::string Digits(Rng& rng, int count) {
    std::string s;
    s += static_cast<char>('1' + rng.Below(9));
    for (int i = 1; i < count; ++i) s += static_cast<char>('0' + rng.Below(10));
    return s;
}

// A length drawn from {length, percent} pairs whose percents add up to 100.
int DrawLength(Rng& rng, std::initializer_list<std::pair<int, int>> table) {
    int r = rng.Below(100);
    for (auto [length, percent] : table) {
        if (r < percent) return length;
        r -= percent;
    }
    return table.begin()->first;
}

struct Words {
    std::vector<std::string> promotions = Split(data::kPromotions);
    std::vector<std::string> years = Split(data::kYears);
    std::vector<std::string> freeShipping = Split(data::kFreeShipping);
    std::vector<std::string> guarantees = Split(data::kGuarantees);
    std::vector<std::string> nickHeads = Split(data::kNickHeads);
    std::vector<std::string> nickCores = Split(data::kNickCores);
    std::vector<std::string> nickTails = Split(data::kNickTails);
    std::vector<std::string> nickAscii = Split(data::kNickAscii);
    std::vector<std::string> nickOdd = Split(data::kNickOdd);
    std::vector<std::string> mallHeads = Split(data::kMallHeads);
    std::vector<std::string> mallCores = Split(data::kMallCores);
    std::vector<std::string> mallTails = Split(data::kMallTails);
    std::vector<std::string> locations = Split(data::kLocations);
};

struct CategoryWords {
    std::vector<std::string> nouns, traits, sizes;
    int minPrice, maxPrice;
};

// A title as sellers write them: promotions in 【】 up front, a season, traits, the product word,
// a comma (ASCII or full width), the product word again behind another trait, a size, shipping
// and guarantee phrases. At most 60 bytes of GBK, as the marketplace allows.
std::string ComposeTitle(Rng& rng, const Words& w, const CategoryWords& c, bool freeShipping) {
    enum Rank { kKeep, kRepeat, kPromo2, kYear, kSize, kShip, kGuarantee };
    struct Part {
        std::string text;
        Rank rank;
        bool glued;  // written without a space before it
    };
    std::vector<Part> parts;

    auto promotion = [&] {
        std::string p;
        do p = rng.Pick(w.promotions);
        while (p == w.promotions[0] && !freeShipping);  // the first one is free shipping
        return "【" + p + "】";
    };
    if (rng.Percent(40)) {
        parts.push_back(
            {freeShipping && rng.Percent(35) ? "【" + w.promotions[0] + "】" : promotion(), kKeep,
             false});
        if (rng.Percent(15)) {
            std::string second = promotion();
            if (second != parts.back().text) parts.push_back({second, kPromo2, true});
        }
    }
    // The first word after the promotions follows them without a space.
    bool glue = !parts.empty();
    auto add = [&](std::string text, Rank rank) {
        parts.push_back({std::move(text), rank, glue});
        glue = false;
    };
    if (rng.Percent(45)) add(rng.Pick(w.years), kYear);
    const std::string& a = rng.Pick(c.traits);
    const std::string& b = rng.Pick(c.traits);
    add(a, kKeep);
    if (b != a) {
        glue = rng.Percent(30);
        add(b, kKeep);
    }
    const std::string& noun = rng.Percent(70) ? c.nouns[0] : rng.Pick(c.nouns);
    glue = rng.Percent(50);
    add(noun, kKeep);
    const int comma = rng.Below(3);  // ASCII comma, full-width comma, or only a space
    if (comma < 2) {
        glue = true;
        add(comma == 0 ? "," : "，", kKeep);
        glue = true;
    }
    if (rng.Percent(55)) add(rng.Pick(c.traits) + noun, kRepeat);
    if (rng.Percent(50)) add(rng.Pick(c.sizes), kSize);
    if (freeShipping && rng.Percent(45)) add(rng.Pick(w.freeShipping), kShip);
    if (rng.Percent(40)) add(rng.Pick(w.guarantees), kGuarantee);

    auto join = [&] {
        std::string t;
        for (const Part& p : parts) {
            if (!t.empty() && !p.glued) t += ' ';
            t += p.text;
        }
        return t;
    };
    std::string title = join();
    for (Rank drop : {kGuarantee, kShip, kSize, kYear, kPromo2, kRepeat}) {
        if (GbkLength(title) <= 60) break;
        std::erase_if(parts, [&](const Part& p) { return p.rank == drop; });
        title = join();
    }
    // A trailing comma looks broken once the words after it are gone.
    while (!title.empty() && (title.back() == ',' || title.back() == ' ')) title.pop_back();
    if (title.size() >= 3 && title.compare(title.size() - 3, 3, "，") == 0)
        title.resize(title.size() - 3);
    return title;
}

// Every draw is a statement of its own: the order in which the operands of one expression are
// evaluated differs between compilers, and the catalogue must not. (The draws run last part
// first, the order the catalogue was first made in.)
std::string ComposeNick(Rng& rng, const Words& w, bool mall, std::size_t& oddUsed) {
    static const char* const kNumbers[] = {"88", "168", "520", "2008", "1985", "_01", "666", "123"};
    auto number = [&] { return std::string(kNumbers[rng.Below(8)]); };
    if (mall) {
        const std::string& tail = rng.Pick(w.mallTails);
        const std::string& core = rng.Pick(w.mallCores);
        return rng.Pick(w.mallHeads) + core + tail;
    }
    const int style = rng.Below(100);
    if (style < 10 && oddUsed < w.nickOdd.size()) return w.nickOdd[oddUsed++];
    if (style < 30) {  // ASCII
        if (rng.Percent(35)) {
            const char* suffix = rng.Percent(40) ? "_00" : "";
            return "tb" + Digits(rng, 8) + suffix;
        }
        const std::string suffix = rng.Percent(60) ? number() : "";
        return rng.Pick(w.nickAscii) + suffix;
    }
    const std::string& core = rng.Pick(w.nickCores);
    std::string nick = rng.Pick(w.nickHeads) + core;
    if (style < 45) return nick + rng.Pick(w.nickAscii);  // mixed
    nick += rng.Pick(w.nickTails);
    if (rng.Percent(35)) nick += number();
    return nick;
}

std::string PicturePath(Rng& rng, const std::string& shopId) {
    // No lowercase x: the scraper deletes the letters "x0D" from pages.
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwyz0123456789";
    std::string p = "/bao/uploaded/i";
    p += static_cast<char>('1' + rng.Below(4));
    p += "/" + shopId + "/T" + static_cast<char>('1' + rng.Below(2));
    for (int i = 0; i < 14; ++i) p += kChars[rng.Below(static_cast<int>(sizeof kChars) - 1)];
    p += "_!!0-item_pic.jpg_80x80.jpg";
    return p;
}

}  // namespace

Catalog::Catalog(std::uint64_t seed, int itemCount) {
    Rng rng(seed);
    const Words w;

    std::vector<CategoryWords> categoryWords;
    for (const data::CategorySource& src : data::Categories()) {
        CategoryWords cw{Split(src.nouns), Split(src.traits), Split(src.sizes), src.minPrice,
                         src.maxPrice};
        Category c;
        c.nameUtf8 = src.name;
        c.name = Gbk(c.nameUtf8);
        c.wordUtf8 = cw.nouns[0];
        c.word = Gbk(c.wordUtf8);
        for (const std::string& t : cw.traits) c.traits.push_back(Gbk(t));
        m_categories.push_back(std::move(c));
        categoryWords.push_back(std::move(cw));
    }

    // Sellers: a dozen to two dozen per category, about one in five a mall shop.
    std::unordered_set<std::string> nicks, shopIds;
    std::vector<std::vector<int>> sellersOf(m_categories.size());
    std::size_t oddUsed = 0;
    for (int cat = 0; cat < static_cast<int>(m_categories.size()); ++cat) {
        const int count = rng.Between(12, 24);
        for (int k = 0; k < count; ++k) {
            Seller s;
            s.mall = rng.Percent(20);
            s.category = cat;
            do {
                s.nickUtf8 = ComposeNick(rng, w, s.mall, oddUsed);
                if (nicks.count(s.nickUtf8)) s.nickUtf8 += std::to_string(rng.Between(2, 99));
            } while (!nicks.insert(s.nickUtf8).second);
            s.nick = Gbk(s.nickUtf8);
            // Pages escape nicknames in UTF-8 or in GBK. GBK bytes that also read as UTF-8 would
            // decode to other characters, so such nicknames always travel as UTF-8.
            const bool ascii = s.nick == s.nickUtf8;
            s.nickEscapedAsGbk = !ascii && rng.Percent(40) && !IsWellFormedUtf8(s.nick);
            AppendPercentEscaped(s.nickEscaped, s.nickEscapedAsGbk ? s.nick : s.nickUtf8);
            do {
                s.shopId = Digits(
                    rng,
                    DrawLength(
                        rng,
                        {{5, 5}, {6, 10}, {7, 15}, {8, 25}, {9, 30}, {10, 10}, {11, 3}, {12, 2}}));
            } while (!shopIds.insert(s.shopId).second);
            s.location = Gbk(rng.Pick(w.locations));
            s.credit = s.mall ? rng.Between(5000, 900000) : rng.Between(0, 60000);
            sellersOf[cat].push_back(static_cast<int>(m_sellers.size()));
            m_sellers.push_back(std::move(s));
        }
    }

    static const char* const kFees[] = {"5.00", "6.00", "8.00", "10.00", "12.00", "15.00", "20.00"};
    static const int kCents[] = {0, 0, 0, 0, 0, 90, 90, 99, 50, 80};
    std::unordered_set<std::string> ids;
    for (int i = 0; i < itemCount; ++i) {
        CatalogItem item;
        item.category = rng.Below(static_cast<int>(m_categories.size()));
        const CategoryWords& cw = categoryWords[static_cast<std::size_t>(item.category)];
        item.seller = rng.Pick(sellersOf[static_cast<std::size_t>(item.category)]);
        const Seller& seller = m_sellers[static_cast<std::size_t>(item.seller)];
        do {
            item.id = Digits(rng, DrawLength(rng, {{8, 5}, {9, 15}, {10, 45}, {11, 25}, {12, 10}}));
        } while (!ids.insert(item.id).second);

        const bool free = seller.mall ? rng.Percent(85) : rng.Percent(50);
        item.shipping = free ? "0.00" : kFees[rng.Below(7)];
        item.titleUtf8 = ComposeTitle(rng, w, cw, free);
        item.title = Gbk(item.titleUtf8);

        const int cents = rng.Percent(10) ? rng.Below(100) : kCents[rng.Below(10)];
        item.price = std::to_string(rng.Between(cw.minPrice, cw.maxPrice)) + "." +
                     static_cast<char>('0' + cents / 10) + static_cast<char>('0' + cents % 10);

        // Sales and reviews over the scraper's score ranges: none, 1-9, 10-99, 100 and more.
        int r = rng.Below(100);
        item.sales = r < 15   ? 0
                     : r < 40 ? rng.Between(1, 9)
                     : r < 70 ? rng.Between(10, 99)
                     : r < 90 ? rng.Between(100, 999)
                              : rng.Between(1000, 30000);
        r = rng.Below(100);
        item.reviews = r < 20   ? 0
                       : r < 45 ? rng.Between(1, 9)
                       : r < 75 ? rng.Between(10, 99)
                                : rng.Between(100, 5000);
        r = rng.Below(100);
        item.salesForm = r < 25 && item.sales <= 9999 ? SalesForm::Short
                         : r < 45                     ? SalesForm::Recent
                         : r < 85                     ? SalesForm::RecentReview
                                                      : SalesForm::DealReview;

        // Protection badges; mall shops carry the first, second and fourth nearly always.
        static const int kOdds[2][kBadgeCount] = {{80, 60, 20, 40, 25, 10},
                                                  {100, 95, 30, 90, 35, 15}};
        r = rng.Below(100);
        if (r < 4) {
            item.badges = 0;
        } else if (r < 7) {
            item.badges = (1u << kBadgeCount) - 1;
        } else {
            for (int b = 0; b < kBadgeCount; ++b)
                if (rng.Percent(kOdds[seller.mall ? 1 : 0][b])) item.badges |= 1u << b;
        }
        if (item.badges != 0 && rng.Percent(8)) {
            do item.leadBadge = rng.Below(kBadgeCount);
            while (!(item.badges & (1u << item.leadBadge)));
        }
        item.picturePath = PicturePath(rng, seller.shopId);
        // Now and then a listing lacks one field, each kind in turn.
        if (i % 37 == 5) item.missing = 1u << ((i / 37) % kListingFieldCount);
        m_items.push_back(std::move(item));
    }

    m_byId.reserve(m_items.size());
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        m_byId.emplace_back(m_items[static_cast<std::size_t>(i)].id, i);
    std::sort(m_byId.begin(), m_byId.end());
}

const CatalogItem* Catalog::FindItem(std::string_view id) const {
    auto it =
        std::lower_bound(m_byId.begin(), m_byId.end(), id,
                         [](const auto& entry, std::string_view v) { return entry.first < v; });
    if (it == m_byId.end() || it->first != id) return nullptr;
    return &m_items[static_cast<std::size_t>(it->second)];
}

bool Catalog::SetPrice(std::string_view id, std::string price) {
    const CatalogItem* item = FindItem(id);
    if (!item) return false;
    m_items[static_cast<std::size_t>(item - m_items.data())].price = std::move(price);
    return true;
}

SearchResult Catalog::Search(std::string_view keyword) const {
    SearchResult result;
    result.keyword = std::string(keyword);
    std::vector<std::string_view> tokens;
    for (std::size_t pos = 0; pos <= keyword.size();) {
        std::size_t space = keyword.find(' ', pos);
        if (space == std::string_view::npos) space = keyword.size();
        if (space - pos >= 2) tokens.push_back(keyword.substr(pos, space - pos));
        pos = space + 1;
    }
    if (tokens.empty()) return result;

    const std::size_t distinct = kPageListings - 1;  // the last place goes to the repeat
    std::vector<char> listed(m_items.size(), 0);
    std::vector<int>& out = result.listings;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        const std::string& title = m_items[static_cast<std::size_t>(i)].title;
        if (std::none_of(tokens.begin(), tokens.end(),
                         [&](std::string_view t) { return ContainsGbk(title, t); }))
            continue;
        ++result.matchCount;
        if (out.size() < distinct) {
            out.push_back(i);
            listed[static_cast<std::size_t>(i)] = 1;
        }
    }
    if (out.empty()) return result;

    const int category = m_items[static_cast<std::size_t>(out[0])].category;
    for (int i = 0; i < static_cast<int>(m_items.size()) && out.size() < distinct; ++i) {
        if (!listed[static_cast<std::size_t>(i)] &&
            m_items[static_cast<std::size_t>(i)].category == category)
            out.push_back(i);
    }
    // The first listing comes back once more further down, as a promoted repeat.
    const std::size_t at =
        1 + StableHash(m_items[static_cast<std::size_t>(out[0])].id) % out.size();
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), out[0]);
    return result;
}

SearchResult Catalog::Sample(std::uint64_t seed, int count) const {
    SearchResult result;
    if (count <= 0 || m_items.empty()) return result;
    Rng rng(seed ^ 0x5EED5A3D1E5ull);
    const int n = static_cast<int>(m_items.size());

    // Distinct items while the catalog lasts (a partial shuffle), then repeats.
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    std::vector<int>& out = result.listings;
    const int distinct = count >= 2 ? count - 1 : count;
    for (int k = 0; k < distinct; ++k) {
        if (k < n) {
            std::swap(order[static_cast<std::size_t>(k)],
                      order[static_cast<std::size_t>(k + rng.Below(n - k))]);
            out.push_back(order[static_cast<std::size_t>(k)]);
        } else {
            out.push_back(rng.Below(n));
        }
    }
    if (count >= 8) {
        // One listing without an item id and one with another field left out.
        std::vector<int> noId, noField;
        for (int i = 0; i < n; ++i) {
            const unsigned missing = m_items[static_cast<std::size_t>(i)].missing;
            if (missing == kFieldId)
                noId.push_back(i);
            else if (missing != 0)
                noField.push_back(i);
        }
        if (!noId.empty())
            out[static_cast<std::size_t>(1 + rng.Below(distinct - 1))] = rng.Pick(noId);
        if (!noField.empty())
            out[static_cast<std::size_t>(1 + rng.Below(distinct - 1))] = rng.Pick(noField);
    }
    if (count >= 2) {
        const std::size_t at = static_cast<std::size_t>(1 + rng.Below(distinct));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), out[0]);
    }
    result.keyword =
        m_categories[static_cast<std::size_t>(m_items[static_cast<std::size_t>(out[0])].category)]
            .word;
    return result;
}

const Catalog& DefaultCatalog() {
    static const Catalog catalog;
    return catalog;
}

}  // namespace kelvo::market
