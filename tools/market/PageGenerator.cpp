// Rendering of search, item and home pages, and what scraping a search page should give.
#include "market/PageGenerator.h"

#include "market/MarketText.h"
#include "market/PageTemplates.h"

namespace kelvo::market {

namespace {

// The generator's own short texts, converted once.
struct Texts {
    std::array<std::string, kBadgeCount> badges;
    std::array<std::string, kBadgeCount> letters;
    std::string mallLetter = Gbk("商");
    std::string yuan = Gbk("￥");
    std::string feeCell = Gbk("运费:");     // the row's text, with an ASCII colon
    std::string feeMarkup = Gbk("运费：");  // the page's text, with a full-width colon
    std::string recent = Gbk("最近成交");
    std::string deal = Gbk("成交");
    std::string unit = Gbk("笔");
    std::string reviews = Gbk("条评价");
    std::string noSales = Gbk("暂无成交");
    std::string within30 = Gbk("（30天内）");
    std::string newItem = Gbk("新品上架");
    std::string noPrice = Gbk("价格面议");
    std::string noFee = Gbk("运费待议");
    std::string noPicture = Gbk("暂无图片");
    std::string mallSeller = Gbk("商城卖家");
    std::string tagFree = Gbk("包邮");
    std::string tagMall = Gbk("商城");
    std::string listSep = Gbk("、");
    std::string none = Gbk("暂无");
    std::string style = Gbk("风格：");
    std::string origin = Gbk("产地：");
    std::string sku = Gbk("货号：");
    std::string listed = Gbk("上架时间：");
    std::string freeFee = Gbk("卖家承担运费");
    std::string expressFee = Gbk("快递：");
    std::string yuanUnit = Gbk("元");
    std::string allCategories = Gbk("所有分类");
    std::string marketSite = Gbk("淘宝网");
    std::string mallSite = Gbk("商城");
    std::array<std::string, 5> promos = {std::string(), std::string(), Gbk("限时折扣"),
                                         Gbk("满就送"), Gbk("新品")};
    Texts() {
        static const char* const kBadges[] = {"消费者保障", "七天退换", "30天维修",
                                              "正品保障",   "假一赔三", "第三方质检"};
        static const char* const kLetters[] = {"消", "七", "修", "正", "赔", "检"};
        for (int b = 0; b < kBadgeCount; ++b) {
            badges[static_cast<std::size_t>(b)] = Gbk(kBadges[b]);
            letters[static_cast<std::size_t>(b)] = Gbk(kLetters[b]);
        }
    }
};

const Texts& T() {
    static const Texts texts;
    return texts;
}

// Link names and icon classes of the protection badges, in badge order.
constexpr const char* kBadgeLinks[kBadgeCount] = {"xiaobao",  "qitian", "weixiu",
                                                  "zhengpin", "jiayi",  "zhijian"};
constexpr const char* kBadgeIcons[kBadgeCount] = {"xb", "7d", "30d", "zp", "jyps", "zj"};

std::size_t Index(int i) { return static_cast<std::size_t>(i); }

void AppendScore(std::string& out, std::uint64_t h) {  // 4.5 to 5.0
    out += static_cast<char>('4' + (h % 6 == 5));
    out += '.';
    out += h % 6 == 5 ? '0' : static_cast<char>('5' + h % 5);
}

const char* RankIcon(int credit) {
    static const char* const kIcons[] = {"s_red_1",  "s_red_3", "s_red_5", "s_blue_1", "s_blue_3",
                                         "s_blue_5", "s_cap_1", "s_cap_3", "s_crown_1"};
    static const int kFloors[] = {0, 11, 41, 251, 1001, 5001, 10001, 50001, 200001};
    int k = 0;
    while (k + 1 < 9 && credit >= kFloors[k + 1]) ++k;
    return kIcons[k];
}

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

PageGenerator::PageGenerator(const Catalog& catalog, MarketHosts hosts)
    : m_catalog(catalog), m_hosts(std::move(hosts)) {
    const auto& items = catalog.Items();
    m_byCategory.resize(catalog.Categories().size());
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        m_byCategory[Index(items[Index(i)].category)].push_back(i);

    // The category filter of every search page.
    for (std::size_t c = 0; c < catalog.Categories().size(); ++c) {
        const Category& cat = catalog.Categories()[c];
        m_categoryNav += "<a href=\"http://" + m_hosts.search + "/search?q=";
        AppendPercentEscaped(m_categoryNav, cat.word);
        m_categoryNav += "&amp;tab=coefp&amp;style=list&amp;cat=";
        AppendNumber(m_categoryNav, static_cast<std::int64_t>(c) + 16);
        m_categoryNav += "\">" + cat.name + "</a><span class=\"count\">(";
        AppendNumber(m_categoryNav, static_cast<std::int64_t>(m_byCategory[c].size()));
        m_categoryNav += ")</span>\r\n";
    }
}

std::string PageGenerator::ItemUrl(const CatalogItem& item) const {
    const bool mall = m_catalog.SellerOf(item).mall;
    return "http://" + (mall ? m_hosts.mallItem : m_hosts.item) + "/item.htm?id=" + item.id;
}

std::string PageGenerator::PictureUrl(const CatalogItem& item) const {
    return "http://" + m_hosts.picture + item.picturePath;
}

void PageGenerator::AppendSalesText(std::string& out, const CatalogItem& item) const {
    const Texts& t = T();
    auto reviewLink = [&] {
        out += " <a href=\"http://" + m_hosts.rate + "/detail/list_detail_rate.htm?itemId=";
        out += item.id;
        out += "\" target=\"_blank\">";
        AppendNumber(out, item.reviews);
        out += t.reviews;
        out += "</a>";
    };
    switch (item.salesForm) {
        case SalesForm::Short:
            if (item.sales == 0) {
                out += t.noSales;
                return;
            }
            out += t.deal;
            AppendNumber(out, item.sales);
            out += t.unit;
            return;
        case SalesForm::Recent:
            if (item.sales % 2 == 0) {
                out += t.recent;
                AppendNumber(out, item.sales);
                out += t.unit;
            } else {
                out += t.deal;
                AppendNumber(out, item.sales);
                out += t.unit;
                out += t.within30;
            }
            return;
        case SalesForm::RecentReview:
            out += t.recent;
            AppendNumber(out, item.sales);
            out += t.unit;
            reviewLink();
            return;
        case SalesForm::DealReview:
            out += t.deal;
            AppendNumber(out, item.sales);
            out += t.unit;
            reviewLink();
            return;
    }
}

void PageGenerator::AppendLegend(std::string& out, const CatalogItem& item) const {
    const Texts& t = T();
    if (item.badges == 0) {
        out += "<span class=\"none\">-</span>";
        return;
    }
    if (item.leadBadge >= 0) {
        // Some legends open with the plain text of a badge before the badge links.
        out += t.badges[Index(item.leadBadge)];
        out += "<span class=\"sep\">|</span>";
    }
    for (int b = 0; b < kBadgeCount; ++b) {
        if (!(item.badges & (1u << b)) || b == item.leadBadge) continue;
        out += "<a href=\"http://" + m_hosts.home + "/go/act/";
        out += kBadgeLinks[b];
        out += ".php\" target=\"_blank\" title=\"";
        out += t.badges[Index(b)];
        out += "\"><span class=\"icon icon-";
        out += kBadgeIcons[b];
        out += "\"></span>";
        out += t.badges[Index(b)];
        out += "</a>";
    }
}

void PageGenerator::AppendListing(std::string& out, const CatalogItem& item, int position) const {
    const Texts& t = T();
    const Seller& seller = m_catalog.SellerOf(item);
    const std::string& itemHost = seller.mall ? m_hosts.mallItem : m_hosts.item;
    const std::uint64_t h = StableHash(item.id);
    const Category& category = m_catalog.Categories()[Index(item.category)];
    auto has = [&](unsigned field) { return !(item.missing & field); };

    auto itemUrl = [&](std::string& o) {
        o += "http://";
        if (has(kFieldId)) {
            o += itemHost;
            o += "/item.htm?id=";
            o += item.id;
        } else {  // an advertised listing goes through the click counter
            o += m_hosts.search;
            o += "/click.htm?e=";
            AppendNumber(o, static_cast<std::int64_t>(h >> 8));
        }
    };

    pages::Listing().Render(out, [&](int slot, std::string& o) {
        using namespace pages;
        switch (slot) {
            case kLsPosition:
                AppendNumber(o, position);
                break;
            case kLsNid:
                o += item.id;
                break;
            case kLsCategory:
                AppendNumber(o, item.category + 16);
                break;
            case kLsMallClass:
                if (seller.mall) o += " mall-item";
                break;
            case kLsItemUrl:
                itemUrl(o);
                break;
            case kLsTitleAttr:
                if (has(kFieldTitle)) {
                    o += " title=\"";
                    AppendHtmlEscaped(o, item.title);
                    o += '"';
                }
                break;
            case kLsTitleText:
            case kLsTitleAlt:
                AppendHtmlEscaped(o, item.title);
                break;
            case kLsAttrs:
                for (int k = 0; k < 2; ++k) {
                    o += "<span class=\"attr\">";
                    o += category.traits[(h >> (8 * k)) % category.traits.size()];
                    o += "</span>";
                }
                break;
            case kLsHome:
                o += m_hosts.home;
                break;
            case kLsSearch:
                o += m_hosts.search;
                break;
            case kLsProps:
                o += "<dd>" + t.style;
                o += category.traits[(h >> 16) % category.traits.size()];
                o += "</dd>\r\n<dd>" + t.sku + "KV";
                o += item.id.substr(item.id.size() - 6);
                o += "</dd>\r\n<dd>" + t.origin;
                o += seller.location;
                o += "</dd>\r\n<dd>" + t.listed + "2012-03-";
                AppendNumber(o, 10 + static_cast<int>(h % 19));
                o += "</dd>\r\n";
                break;
            case kLsPromises: {
                bool first = true;
                for (int b = 0; b < kBadgeCount; ++b) {
                    if (!(item.badges & (1u << b))) continue;
                    if (!first) o += t.listSep;
                    o += t.badges[Index(b)];
                    first = false;
                }
                if (first) o += t.none;
                break;
            }
            case kLsScoreDesc:
                AppendScore(o, h >> 3);
                break;
            case kLsScoreServ:
                AppendScore(o, h >> 11);
                break;
            case kLsScoreShip:
                AppendScore(o, h >> 19);
                break;
            case kLsSimilar: {
                const std::vector<int>& peers = m_byCategory[Index(item.category)];
                for (std::size_t k = 1; k <= 3 && k < peers.size(); ++k) {
                    const CatalogItem& other =
                        m_catalog.Items()[Index(peers[(h + k) % peers.size()])];
                    o += "<li><a href=\"http://";
                    o += m_catalog.SellerOf(other).mall ? m_hosts.mallItem : m_hosts.item;
                    o += "/item.htm?id=" + other.id + "&amp;ref=similar\" target=\"_blank\">";
                    AppendHtmlEscaped(o, other.title);
                    o += "</a><em>" + t.yuan + other.price + "</em></li>\r\n";
                }
                break;
            }
            case kLsPicture:
                if (has(kFieldPicture)) {
                    o += "<img data-ks-lazyload=\"http://" + m_hosts.picture + item.picturePath;
                    o += "\"  class=\"small2big\" src=\"http://" + m_hosts.assets;
                    o += "/tps/i1/T1blank-1-1.gif\" width=\"80\" height=\"80\" alt=\"";
                    AppendHtmlEscaped(o, item.title);
                    o += "\" />";
                } else {
                    o += "<img src=\"http://" + m_hosts.assets;
                    o += "/tps/i2/T1nopic-80-80.png\" class=\"small2big\" width=\"80\" "
                         "height=\"80\" "
                         "alt=\"" +
                         t.noPicture + "\" />";
                }
                break;
            case kLsPicTags:
                if (seller.mall) o += "<span class=\"tag tag-mall\">" + t.tagMall + "</span>";
                if (item.shipping == "0.00")
                    o += "<span class=\"tag tag-free\">" + t.tagFree + "</span>";
                break;
            case kLsPriceLine:
                if (has(kFieldPrice))
                    o += "<li class=\"price\"><em>" + item.price + "</em></li>";
                else
                    o += "<li class=\"price-none\"><span>" + t.noPrice + "</span></li>";
                break;
            case kLsPromo:
                o += t.promos[(h >> 5) % t.promos.size()];
                break;
            case kLsShippingLine:
                o += "<li class=\"fee\">";
                if (has(kFieldShipping))
                    o += "<span class=\"shipping\">" + t.feeMarkup + item.shipping + "</span>";
                else
                    o += "<span class=\"fee-none\">" + t.noFee + "</span>";
                o += "</li>";
                break;
            case kLsSalesLine:
                if (has(kFieldSales)) {
                    o += "<li class=\"sale\">";
                    AppendSalesText(o, item);
                    o += "</li>";
                } else {
                    o += "<li class=\"sale-none\">" + t.newItem + "</li>";
                }
                break;
            case kLsRate:
                o += m_hosts.rate;
                break;
            case kLsShopId:
                o += seller.shopId;
                break;
            case kLsCredit:
                AppendNumber(o, seller.credit);
                break;
            case kLsAssets:
                o += m_hosts.assets;
                break;
            case kLsRankIcon:
                o += RankIcon(seller.credit);
                break;
            case kLsLegendLine:
                if (has(kFieldLegend)) {
                    o += "<li class=\"legend2\">";
                    AppendLegend(o, item);
                    o += "</li>";
                }
                break;
            case kLsShopUrl:
                o += "http://" + m_hosts.shop + "/shop/view_shop.htm?";
                if (has(kFieldShop))
                    o += "user_number_id=" + seller.shopId;
                else
                    o += "shop_nick=" + seller.nickEscaped;
                break;
            case kLsNick:
                AppendHtmlEscaped(o, seller.nick);
                break;
            case kLsMallIcon:
                if (seller.mall) {
                    o += "<a class=\"mall-icon\" href=\"http://" + m_hosts.home;
                    o += "/mall/\" target=\"_blank\" title=\"" + t.mallSeller + "\"></a>";
                }
                break;
            case kLsLocation:
                o += seller.location;
                break;
            case kLsGoodRate:
                o += h % 7 == 0 ? "100.00" : "99.";
                if (h % 7 != 0) {
                    o += static_cast<char>('1' + (h >> 7) % 9);
                    o += static_cast<char>('0' + (h >> 13) % 10);
                }
                break;
            case kLsWangWang:
                o += "<span class=\"J_WangWang\" ";
                if (has(kFieldNick))
                    o += "data-encode=\"true\" data-nick=\"" + seller.nickEscaped + "\" ";
                o += "data-display=\"inline\" data-item=\"" + item.id + "\" ";
                break;
        }
    });
}

std::string PageGenerator::RenderSearchPage(const SearchResult& result) const {
    const Texts& t = T();
    const std::string keyword = SanitizeGbk(result.keyword, 200);
    std::string keywordUrl;
    AppendPercentEscaped(keywordUrl, keyword);
    const auto& items = m_catalog.Items();

    std::string out;
    out.reserve(pages::SearchPage().LiteralSize() + m_categoryNav.size() + 8192 +
                result.listings.size() * 6144);
    pages::SearchPage().Render(out, [&](int slot, std::string& o) {
        using namespace pages;
        switch (slot) {
            case kSpKeyword:
                AppendHtmlEscaped(o, keyword);
                break;
            case kSpKeywordUrl:
                o += keywordUrl;
                break;
            case kSpHome:
                o += m_hosts.home;
                break;
            case kSpSearch:
                o += m_hosts.search;
                break;
            case kSpAssets:
                o += m_hosts.assets;
                break;
            case kSpTotal:
                AppendNumber(o, result.matchCount);
                break;
            case kSpCategoryName:
                if (result.listings.empty())
                    o += t.allCategories;
                else
                    o += m_catalog.Categories()[Index(items[Index(result.listings[0])].category)]
                             .name;
                break;
            case kSpCategoryNav:
                o += m_categoryNav;
                break;
            case kSpShown:
                AppendNumber(o, static_cast<std::int64_t>(result.listings.size()));
                break;
            case kSpListings:
                if (result.listings.empty()) {
                    EmptyResult().Render(o, [&](int s, std::string& e) {
                        if (s == kEmKeyword)
                            AppendHtmlEscaped(e, keyword);
                        else
                            e += m_hosts.search;
                    });
                }
                for (std::size_t k = 0; k < result.listings.size(); ++k)
                    AppendListing(o, items[Index(result.listings[k])], static_cast<int>(k) + 1);
                break;
        }
    });
    return out;
}

std::string PageGenerator::RenderSearchPage(std::uint64_t seed, int listingCount) const {
    return RenderSearchPage(m_catalog.Sample(seed, listingCount));
}

std::string PageGenerator::RenderItemPage(const CatalogItem& item) const {
    const Texts& t = T();
    const Seller& seller = m_catalog.SellerOf(item);
    const Category& category = m_catalog.Categories()[Index(item.category)];
    const std::uint64_t h = StableHash(item.id);
    auto shopUrl = [&](std::string& o) {
        o += "http://" + m_hosts.shop + "/shop/view_shop.htm?user_number_id=" + seller.shopId;
    };
    std::string out;
    out.reserve(pages::ItemPage().LiteralSize() + 4096);
    pages::ItemPage().Render(out, [&](int slot, std::string& o) {
        using namespace pages;
        switch (slot) {
            case kItTitle:
                AppendHtmlEscaped(o, item.title);
                break;
            case kItNid:
                o += item.id;
                break;
            case kItHome:
                o += m_hosts.home;
                break;
            case kItSearch:
                o += m_hosts.search;
                break;
            case kItAssets:
                o += m_hosts.assets;
                break;
            case kItShop:
                o += seller.shopId;
                break;
            case kItRate:
                o += m_hosts.rate;
                break;
            case kItCategoryName:
                o += category.name;
                break;
            case kItCategoryUrl:
                o += "http://" + m_hosts.search + "/search?q=";
                AppendPercentEscaped(o, category.word);
                o += "&amp;tab=coefp";
                break;
            case kItPrice:
                o += item.price;
                break;
            case kItShipping:
                if (item.shipping == "0.00")
                    o += t.freeFee;
                else
                    o += t.expressFee + item.shipping + " " + t.yuanUnit;
                break;
            case kItSales:
                AppendNumber(o, item.sales);
                break;
            case kItReviews:
                AppendNumber(o, item.reviews);
                break;
            case kItPicture:
                o += PictureUrl(item);
                break;
            case kItProps:
                for (std::size_t k = 0; k < category.traits.size() && k < 6; ++k) {
                    o += "<li>" + t.style + category.traits[(h + k) % category.traits.size()] +
                         "</li>\r\n";
                }
                o += "<li>" + t.sku + "KV" + item.id.substr(item.id.size() - 6) + "</li>\r\n";
                o += "<li>" + t.origin + seller.location + "</li>\r\n";
                break;
            case kItBadges:
                for (int b = 0; b < kBadgeCount; ++b) {
                    if (!(item.badges & (1u << b))) continue;
                    o += "<a href=\"http://" + m_hosts.home + "/go/act/" + kBadgeLinks[b] +
                         ".php\" target=\"_blank\">" + t.badges[Index(b)] + "</a>";
                }
                if (item.badges == 0) o += t.none;
                break;
            case kItNick:
                AppendHtmlEscaped(o, seller.nick);
                break;
            case kItShopUrl:
                shopUrl(o);
                break;
            case kItLocation:
                o += seller.location;
                break;
            case kItCredit:
                AppendNumber(o, seller.credit);
                break;
            case kItSite:
                o += seller.mall ? t.mallSite : t.marketSite;
                break;
            case kItSiteClass:
                o += seller.mall ? "mall" : "market";
                break;
        }
    });
    return out;
}

std::string PageGenerator::RenderHomePage() const {
    const Texts& t = T();
    std::string out;
    out.reserve(pages::HomePage().LiteralSize() + 8192);
    pages::HomePage().Render(out, [&](int slot, std::string& o) {
        using namespace pages;
        switch (slot) {
            case kHmHome:
                o += m_hosts.home;
                break;
            case kHmSearch:
                o += m_hosts.search;
                break;
            case kHmAssets:
                o += m_hosts.assets;
                break;
            case kHmCategories:
                for (const Category& c : m_catalog.Categories()) {
                    o += "<li><a href=\"http://" + m_hosts.search + "/search?q=";
                    AppendPercentEscaped(o, c.word);
                    o += "&amp;tab=coefp&amp;style=list\">" + c.name + "</a></li>\r\n";
                }
                break;
            case kHmHotItems: {
                const auto& items = m_catalog.Items();
                for (std::size_t k = 0; k < items.size() && k < 12; ++k) {
                    o += "<li><a href=\"" + ItemUrl(items[k]) + "\" target=\"_blank\">";
                    AppendHtmlEscaped(o, items[k].title);
                    o += "</a><em>" + t.yuan + items[k].price + "</em></li>\r\n";
                }
                break;
            }
        }
    });
    return out;
}

ExpectedListing PageGenerator::Expect(const CatalogItem& item, std::string_view viewItemId) const {
    const Texts& t = T();
    const Seller& seller = m_catalog.SellerOf(item);
    const auto& items = m_catalog.Items();
    ExpectedListing e;
    if (!items.empty() && &item >= &items.front() && &item <= &items.back())
        e.item = static_cast<int>(&item - &items.front());
    auto has = [&](unsigned field) { return !(item.missing & field); };

    // What each field pattern captures in the block.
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
                letters += t.letters[Index(b)];
                score += 5;
            }
        }
        cell[10] = letters;
        cell[7] = " ";
    }
    if (cap[6]) {
        cell[2] = t.yuan + cell[2] + "\r\n" + t.feeCell + item.shipping;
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
    for (int i : result.listings) out.push_back(Expect(m_catalog.Items()[Index(i)], viewItemId));
    return out;
}

std::string RenderSearchPage(std::uint64_t seed, int listingCount) {
    static const PageGenerator generator;
    return generator.RenderSearchPage(seed, listingCount);
}

}  // namespace kelvo::market
