// SPDX-License-Identifier: GPL-3.0-or-later
// The expectation oracle of the page generator: what Kelvo's scraper should make of each listing
// of a search page, derived from the catalog's own values rather than from the rendered page.
//
// The oracle shares no helper with the code it checks. Where it needs a small one (reading a
// leading number, trimming spaces and the like) it keeps a deliberate copy of its own instead of
// calling Kelvo's: a fault in a shared helper would otherwise appear on both sides and pass.
#include "market/MarketText.h"
#include "market/PageGenerator.h"

namespace kelvo::market {

namespace {

// The texts a scraped row carries, converted once.
struct RowTexts {
    std::array<std::string, kBadgeCount> letters;  // one per protection badge
    std::string mallLetter = Gbk("商");
    std::string yuan = Gbk("￥");
    std::string fee = Gbk("运费:");  // with an ASCII colon, unlike the page's full-width one
    std::string recent = Gbk("最近成交");
    std::string unit = Gbk("笔");
    std::string reviews = Gbk("条评价");
    RowTexts() {
        static const char* const kLetters[] = {"消", "七", "修", "正", "赔", "检"};
        for (int b = 0; b < kBadgeCount; ++b)
            letters[static_cast<std::size_t>(b)] = Gbk(kLetters[b]);
    }
};

const RowTexts& T() {
    static const RowTexts texts;
    return texts;
}

// The recommendation points of a sales count and a review count.
int Score(int count1, int count2) {
    auto range = [](int n, int low, int mid, int high) {
        return n >= 100 ? high : n >= 10 ? mid : n >= 1 ? low : 0;
    };
    int score = range(count1, 20, 25, 30);
    const int reviews = range(count2, 30, 35, 40);
    if (reviews > 0 && count1 > 0) score += 5;
    return score + reviews;
}

}  // namespace

ExpectedListing PageGenerator::Expect(const CatalogItem& item, std::string_view viewItemId) const {
    const RowTexts& t = T();
    const Seller& seller = m_catalog.SellerOf(item);
    const auto& items = m_catalog.Items();
    ExpectedListing e;
    if (!items.empty() && &item >= &items.front() && &item <= &items.back())
        e.item = static_cast<int>(&item - &items.front());
    auto has = [&](unsigned field) { return !(item.missing & field); };

    // What each field pattern captures in the block: the markup the generator wrote there.
    auto& cap = e.captures;
    if (has(kFieldId)) cap[0] = item.id;
    if (has(kFieldPrice)) cap[1] = item.price;
    if (has(kFieldTitle)) {
        cap[2].emplace();
        AppendHtmlEscaped(*cap[2], item.title);
    }
    if (has(kFieldNick)) cap[3] = seller.nickEscaped;
    if (has(kFieldSales)) {
        cap[4].emplace();
        AppendSalesText(*cap[4], item);
    }
    if (has(kFieldLegend)) {
        cap[5].emplace();
        AppendLegend(*cap[5], item);
    }
    if (has(kFieldShipping)) cap[6] = item.shipping;
    if (has(kFieldPicture)) cap[7] = PictureUrl(item);
    if (has(kFieldShop)) cap[8] = seller.shopId;

    if (cap[3]) e.nick = seller.nick;
    if (cap[8]) e.shopId = seller.shopId;

    // The row, from what the catalog knows about the item.
    auto& cell = e.cells;
    int score = seller.mall ? 15 : 0;
    std::string letters = seller.mall ? t.mallLetter : std::string();
    if (cap[0]) {
        cell[0] = item.id;
        cell[18] = item.id == viewItemId ? "1" : "0";
    }
    if (cap[1]) cell[2] = cell[12] = item.price;
    if (cap[2]) cell[4] = *cap[2];
    if (cap[3]) cell[5] = seller.nick;
    if (cap[4]) {
        const std::string sales = std::to_string(item.sales);
        const std::string reviews = std::to_string(item.reviews) + t.reviews;
        switch (item.salesForm) {
            case SalesForm::Short:  // shown as it is, counted for nothing
                cell[6] = *cap[4];
                break;
            case SalesForm::Recent:
                cell[6] = *cap[4];
                cell[11] = sales;
                score += Score(item.sales, 0);
                break;
            case SalesForm::RecentReview:  // the link becomes a second line
                cell[6] = t.recent + sales + t.unit + "\r\n" + reviews;
                cell[11] = sales;
                score += Score(item.sales, item.reviews);
                break;
            case SalesForm::DealReview:  // the sales part gives way to a blank
                cell[6] = " \r\n" + reviews;
                score += Score(0, item.reviews);
                break;
        }
    }
    if (cap[5]) {
        for (int b = 0; b < kBadgeCount; ++b) {
            if ((item.badges & (1u << b)) && b != item.leadBadge) {
                letters += t.letters[static_cast<std::size_t>(b)];
                score += 5;
            }
        }
        cell[10] = letters;
        cell[7] = " ";
    }
    if (cap[6]) {
        cell[2] = t.yuan + cell[2] + "\r\n" + t.fee + item.shipping;
        cell[8] = item.shipping;
        if (item.shipping == "0.00") score += 5;
    }
    if (cap[7]) cell[9] = *cap[7];
    if (cap[8]) cell[14] = seller.shopId;
    cell[13] = std::to_string(score) + " ";
    cell[1] = " ";
    e.score = score;
    e.addsRow = cap[0].has_value();
    if (!e.addsRow) cell = {};
    return e;
}

std::vector<ExpectedListing> PageGenerator::Expect(const SearchResult& result,
                                                   std::string_view viewItemId) const {
    std::vector<ExpectedListing> out;
    out.reserve(result.listings.size());
    for (int i : result.listings)
        out.push_back(Expect(m_catalog.Items()[static_cast<std::size_t>(i)], viewItemId));
    return out;
}

}  // namespace kelvo::market
