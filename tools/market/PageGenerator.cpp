// SPDX-License-Identifier: GPL-3.0-or-later
// Rendering of search, item and home pages. What scraping a search page should give is worked out
// apart, in PageOracle.cpp.
#include "market/PageGenerator.h"

#include "market/MarketText.h"
#include "market/PageTemplates.h"

namespace kelvo::market {

namespace {

// The generator's own short texts, converted once.
struct Texts {
    // Each badge's GBK name, indexed so that entry b matches bit b of an item's badge mask and
    // entry b of kBadgeLinks and kBadgeIcons.
    std::array<std::string, kBadgeCount> badges;
    std::string yuan = Gbk("￥");
    std::string feeMarkup = Gbk("运费：");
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
    // The two empty entries mean that a pick of (h >> 5) % 5 giving 0 or 1 shows no promotion at
    // all, so two in five listings carry none.
    std::array<std::string, 5> promos = {std::string(), std::string(), Gbk("限时折扣"),
                                         Gbk("满就送"), Gbk("新品")};
    // Only the badge names are filled here. The other members are already converted by their
    // initializers before this body runs.
    Texts() {
        static const char* const kBadges[] = {"消费者保障", "七天退换", "30天维修",
                                              "正品保障",   "假一赔三", "第三方质检"};
        for (int b = 0; b < kBadgeCount; ++b) badges[static_cast<std::size_t>(b)] = Gbk(kBadges[b]);
    }
};

// The Texts object is built on the first call and shared by every later call, so each Gbk
// conversion runs once per program and a bad text stops the program at first use.
const Texts& T() {
    static const Texts texts;
    return texts;
}

// Link names and icon classes of the protection badges, in badge order.
constexpr const char* kBadgeLinks[kBadgeCount] = {"xiaobao",  "qitian", "weixiu",
                                                  "zhengpin", "jiayi",  "zhijian"};
// Icon class suffixes, in the same order as kBadgeLinks.
constexpr const char* kBadgeIcons[kBadgeCount] = {"xb", "7d", "30d", "zp", "jyps", "zj"};

// Turns an int index into a container index. It assumes a non-negative value; a negative one would
// wrap to a huge size_t.
std::size_t Index(int i) { return static_cast<std::size_t>(i); }

// Writes 5.0 when h % 6 is 5, otherwise 4. followed by a digit from 5 to 9 taken from h % 5. For
// example, h = 11 gives 5.0 and h = 7 gives 4.7.
void AppendScore(std::string& out, std::uint64_t h) {  // 4.5 to 5.0
    out += static_cast<char>('4' + (h % 6 == 5));
    out += '.';
    out += h % 6 == 5 ? '0' : static_cast<char>('5' + h % 5);
}

// Picks the icon of the highest credit floor that the credit reaches. For example, credit 300
// passes 11, 41 and 251 but not 1001, so k = 3 and the icon is s_blue_1.
const char* RankIcon(int credit) {
    static const char* const kIcons[] = {"s_red_1",  "s_red_3", "s_red_5", "s_blue_1", "s_blue_3",
                                         "s_blue_5", "s_cap_1", "s_cap_3", "s_crown_1"};
    static const int kFloors[] = {0, 11, 41, 251, 1001, 5001, 10001, 50001, 200001};
    // Starting at 0 means any credit below 11, including zero or a negative value, gets the first
    // icon.
    int k = 0;
    while (k + 1 < 9 && credit >= kFloors[k + 1]) ++k;
    return kIcons[k];
}

// The text of a listing's sales line, as SalesForm describes it.
void AppendSalesMarkup(std::string& out, const CatalogItem& item, const MarketHosts& hosts) {
    const Texts& t = T();
    // The lambda captures out by reference, so the review link is appended straight after the
    // count the case has just written.
    auto reviewLink = [&] {
        out += " <a href=\"http://" + hosts.rate + "/detail/list_detail_rate.htm?itemId=";
        out += item.id;
        out += "\" target=\"_blank\">";
        AppendNumber(out, item.reviews);
        out += t.reviews;
        out += "</a>";
    };
    // The switch has no default, so a salesForm outside these four cases appends nothing.
    switch (item.salesForm) {
        case SalesForm::Short:
            // A Short form with zero sales prints the no-sales text instead of the number 0.
            if (item.sales == 0) {
                out += t.noSales;
                return;
            }
            out += t.deal;
            AppendNumber(out, item.sales);
            out += t.unit;
            return;
        case SalesForm::Recent:
            // The parity of the sales count picks the wording. For example, 12 gives the
            // recent-sales form, while 13 gives the deal form followed by the 30-day suffix.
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

// The protection legend of a listing: a dash without badges, else a link per badge.
void AppendLegendMarkup(std::string& out, const CatalogItem& item, const MarketHosts& hosts) {
    const Texts& t = T();
    // item.badges is a bit mask. Zero means no protection, shown as a dash span.
    if (item.badges == 0) {
        out += "<span class=\"none\">-</span>";
        return;
    }
    // The lead badge is written as plain text here and skipped in the loop below, so it does not
    // appear a second time as a link.
    if (item.leadBadge >= 0) {
        // Some legends open with the plain text of a badge before the badge links.
        out += t.badges[Index(item.leadBadge)];
        out += "<span class=\"sep\">|</span>";
    }
    // Walking bit positions from 0 upward keeps the links in badge order, whatever order the bits
    // were set in.
    for (int b = 0; b < kBadgeCount; ++b) {
        if (!(item.badges & (1u << b)) || b == item.leadBadge) continue;
        out += "<a href=\"http://" + hosts.home + "/go/act/";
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

// ---- The fields of one listing block ----

// What the field helpers of one listing share.
struct Listing {
    // A Listing only holds references, so it is valid only during the AppendListing call that
    // builds it.
    const Catalog& catalog;
    const MarketHosts& hosts;
    const CatalogItem& item;
    const Seller& seller;
    const Category& category;
    const std::vector<int>& peers;  // the items of its category
    std::uint64_t h;                // its stable hash, which picks its varying details

    // item.missing is a bit mask of fields left out of this listing. A field is present when its
    // bit is clear.
    bool Has(unsigned field) const { return !(item.missing & field); }
    // Items of mall sellers link to the mall item host, and all others link to the ordinary item
    // host.
    const std::string& ItemHost() const { return seller.mall ? hosts.mallItem : hosts.item; }
};

// Writes the same address as PageGenerator::ItemUrl when the id field is present.
void AppendItemUrl(std::string& o, const Listing& l) {
    o += "http://";
    if (l.Has(kFieldId)) {
        o += l.ItemHost();
        o += "/item.htm?id=";
        o += l.item.id;
    } else {  // an advertised listing goes through the click counter
        o += l.hosts.search;
        o += "/click.htm?e=";
        // Shifting right by 8 leaves a value below 2^56, so the cast to int64 stays non-negative.
        AppendNumber(o, static_cast<std::int64_t>(l.h >> 8));
    }
}

void AppendTitleAttribute(std::string& o, const Listing& l) {
    // A missing title leaves out the whole attribute, not just its value.
    if (!l.Has(kFieldTitle)) return;
    o += " title=\"";
    AppendHtmlEscaped(o, l.item.title);
    o += '"';
}

// Two traits of the category beside the title.
void AppendAttributes(std::string& o, const Listing& l) {
    // traits must not be empty, since both indices take a modulo of its size.
    const auto& traits = l.category.traits;
    for (int k = 0; k < 2; ++k) {
        o += "<span class=\"attr\">";
        // The first pick uses h itself and the second uses h >> 8. With 5 traits and h = 0x0203,
        // 515 % 5 = 0 and 2 % 5 = 2 pick traits 0 and 2. The two picks can be equal.
        o += traits[(l.h >> (8 * k)) % traits.size()];
        o += "</span>";
    }
}

// The property list of the listing's pop-up: style, article number, origin, listing date.
void AppendProperties(std::string& o, const Listing& l) {
    const Texts& t = T();
    o += "<dd>" + t.style;
    // Using h >> 16 makes the style pick independent of the two attribute picks.
    o += l.category.traits[(l.h >> 16) % l.category.traits.size()];
    o += "</dd>\r\n<dd>" + t.sku + "KV";
    // The article number is KV plus the last six characters of the id. An id shorter than six
    // characters makes substr throw std::out_of_range.
    o += l.item.id.substr(l.item.id.size() - 6);
    o += "</dd>\r\n<dd>" + t.origin;
    o += l.seller.location;
    // The day is 10 plus h % 19, so it runs from 10 to 28.
    o += "</dd>\r\n<dd>" + t.listed + "2012-03-";
    AppendNumber(o, 10 + static_cast<int>(l.h % 19));
    o += "</dd>\r\n";
}

// The badges' names as one list, or "none".
void AppendPromises(std::string& o, const Listing& l) {
    const Texts& t = T();
    // first stays true until a badge is written. It both keeps the separator off the first name
    // and signals the no-badge case.
    bool first = true;
    for (int b = 0; b < kBadgeCount; ++b) {
        if (!(l.item.badges & (1u << b))) continue;
        if (!first) o += t.listSep;
        o += t.badges[Index(b)];
        first = false;
    }
    if (first) o += t.none;
}

// Up to three other items of the same category.
void AppendSimilar(std::string& o, const Listing& l) {
    const Texts& t = T();
    // Starting at k = 1 with k < size gives min(3, n - 1) entries for n peers, so a category of 2
    // items yields one. The positions (h + k) % n are distinct because k < n.
    for (std::size_t k = 1; k <= 3 && k < l.peers.size(); ++k) {
        const CatalogItem& other = l.catalog.Items()[Index(l.peers[(l.h + k) % l.peers.size()])];
        o += "<li><a href=\"http://";
        o += l.catalog.SellerOf(other).mall ? l.hosts.mallItem : l.hosts.item;
        o += "/item.htm?id=" + other.id + "&amp;ref=similar\" target=\"_blank\">";
        AppendHtmlEscaped(o, other.title);
        // The price string is copied as stored, without escaping.
        o += "</a><em>" + t.yuan + other.price + "</em></li>\r\n";
    }
}

// The lazy-loaded picture, or a placeholder without a lazy-load address.
void AppendPicture(std::string& o, const Listing& l) {
    // The real picture address goes in data-ks-lazyload, while src points at a blank 1x1 image
    // until the picture is loaded.
    if (l.Has(kFieldPicture)) {
        o += "<img data-ks-lazyload=\"http://" + l.hosts.picture + l.item.picturePath;
        o += "\"  class=\"small2big\" src=\"http://" + l.hosts.assets;
        o += "/tps/i1/T1blank-1-1.gif\" width=\"80\" height=\"80\" alt=\"";
        AppendHtmlEscaped(o, l.item.title);
        o += "\" />";
    } else {
        o += "<img src=\"http://" + l.hosts.assets;
        o += "/tps/i2/T1nopic-80-80.png\" class=\"small2big\" width=\"80\" height=\"80\" alt=\"" +
             T().noPicture + "\" />";
    }
}

void AppendPictureTags(std::string& o, const Listing& l) {
    const Texts& t = T();
    if (l.seller.mall) o += "<span class=\"tag tag-mall\">" + t.tagMall + "</span>";
    // The free-shipping tag depends on an exact string match, so a shipping value of 0 or 0.0 does
    // not count as free.
    if (l.item.shipping == "0.00") o += "<span class=\"tag tag-free\">" + t.tagFree + "</span>";
}

void AppendPriceLine(std::string& o, const Listing& l) {
    // A missing price switches the list item class to price-none, not just the text.
    if (l.Has(kFieldPrice))
        o += "<li class=\"price\"><em>" + l.item.price + "</em></li>";
    else
        o += "<li class=\"price-none\"><span>" + T().noPrice + "</span></li>";
}

void AppendShippingLine(std::string& o, const Listing& l) {
    const Texts& t = T();
    o += "<li class=\"fee\">";
    if (l.Has(kFieldShipping))
        o += "<span class=\"shipping\">" + t.feeMarkup + l.item.shipping + "</span>";
    else
        o += "<span class=\"fee-none\">" + t.noFee + "</span>";
    o += "</li>";
}

void AppendSalesLine(std::string& o, const Listing& l) {
    // Without the sales field, the listing shows the new-item text instead of any count.
    if (l.Has(kFieldSales)) {
        o += "<li class=\"sale\">";
        AppendSalesMarkup(o, l.item, l.hosts);
        o += "</li>";
    } else {
        o += "<li class=\"sale-none\">" + T().newItem + "</li>";
    }
}

void AppendLegendLine(std::string& o, const Listing& l) {
    // A missing legend field leaves out the whole list item.
    if (!l.Has(kFieldLegend)) return;
    o += "<li class=\"legend2\">";
    AppendLegendMarkup(o, l.item, l.hosts);
    o += "</li>";
}

// The shop link: by the shop's user number id, or by the seller's nickname when it lacks one.
void AppendShopUrl(std::string& o, const Listing& l) {
    // The shop id is preferred. The nickname form uses the already escaped nickname as is.
    o += "http://" + l.hosts.shop + "/shop/view_shop.htm?";
    if (l.Has(kFieldShop))
        o += "user_number_id=" + l.seller.shopId;
    else
        o += "shop_nick=" + l.seller.nickEscaped;
}

void AppendMallIcon(std::string& o, const Listing& l) {
    // Only mall sellers get the icon link.
    if (!l.seller.mall) return;
    o += "<a class=\"mall-icon\" href=\"http://" + l.hosts.home;
    o += "/mall/\" target=\"_blank\" title=\"" + T().mallSeller + "\"></a>";
}

// The seller's share of good ratings: "100.00" or "99.xy".
void AppendGoodRate(std::string& o, const Listing& l) {
    // About one seller in seven shows 100.00. The rest get 99. followed by a digit from 1 to 9 ((h
    // >> 7) % 9) and one from 0 to 9 ((h >> 13) % 10), so 99.10 to 99.99. For example, h = 15
    // gives 99.10.
    if (l.h % 7 == 0) {
        o += "100.00";
        return;
    }
    o += "99.";
    o += static_cast<char>('1' + (l.h >> 7) % 9);
    o += static_cast<char>('0' + (l.h >> 13) % 10);
}

// The opening of the messaging-status span, which carries the escaped nickname.
void AppendWangWang(std::string& o, const Listing& l) {
    // The tag is left open and ends with a space, so the text that follows the slot in the
    // template completes it.
    o += "<span class=\"J_WangWang\" ";
    // Without the nick field, the span has no data-nick, and data-encode is left out with it.
    if (l.Has(kFieldNick)) o += "data-encode=\"true\" data-nick=\"" + l.seller.nickEscaped + "\" ";
    o += "data-display=\"inline\" data-item=\"" + l.item.id + "\" ";
}

}  // namespace

// Groups item indices by category, then builds the category filter once so that every search page
// reuses the same text. Each item's category must be a valid index into Categories().
PageGenerator::PageGenerator(const Catalog& catalog, MarketHosts hosts)
    : m_catalog(catalog), m_hosts(std::move(hosts)) {
    const auto& items = catalog.Items();
    m_byCategory.resize(catalog.Categories().size());
    // Indices are pushed in ascending order, so each peer list follows catalog order.
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        m_byCategory[Index(items[Index(i)].category)].push_back(i);

    // The category filter of every search page.
    for (std::size_t c = 0; c < catalog.Categories().size(); ++c) {
        const Category& cat = catalog.Categories()[c];
        m_categoryNav += "<a href=\"http://" + m_hosts.search + "/search?q=";
        AppendPercentEscaped(m_categoryNav, cat.word);
        m_categoryNav += "&amp;tab=coefp&amp;style=list&amp;cat=";
        // Category numbers are offset by 16 in URLs, as in the listing's category slot, so
        // category 0 appears as cat=16.
        AppendNumber(m_categoryNav, static_cast<std::int64_t>(c) + 16);
        m_categoryNav += "\">" + cat.name + "</a><span class=\"count\">(";
        // The count shown is the number of catalog items in that category, not the number of
        // search matches.
        AppendNumber(m_categoryNav, static_cast<std::int64_t>(m_byCategory[c].size()));
        m_categoryNav += ")</span>\r\n";
    }
}

// Chooses the mall or ordinary item host by seller, like AppendItemUrl, but always builds a direct
// address.
std::string PageGenerator::ItemUrl(const CatalogItem& item) const {
    const bool mall = m_catalog.SellerOf(item).mall;
    return "http://" + (mall ? m_hosts.mallItem : m_hosts.item) + "/item.htm?id=" + item.id;
}

std::string PageGenerator::PictureUrl(const CatalogItem& item) const {
    return "http://" + m_hosts.picture + item.picturePath;
}

void PageGenerator::AppendSalesText(std::string& out, const CatalogItem& item) const {
    AppendSalesMarkup(out, item, m_hosts);
}

void PageGenerator::AppendLegend(std::string& out, const CatalogItem& item) const {
    AppendLegendMarkup(out, item, m_hosts);
}

// The hash of the item id drives every varying detail, so an item renders the same way on every
// page. The position is the 1-based rank passed by the caller.
void PageGenerator::AppendListing(std::string& out, const CatalogItem& item, int position) const {
    const Listing l{m_catalog,
                    m_hosts,
                    item,
                    m_catalog.SellerOf(item),
                    m_catalog.Categories()[Index(item.category)],
                    m_byCategory[Index(item.category)],
                    StableHash(item.id)};
    // A slot number not listed below appends nothing.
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
                if (l.seller.mall) o += " mall-item";
                break;
            case kLsItemUrl:
                AppendItemUrl(o, l);
                break;
            case kLsTitleAttr:
                AppendTitleAttribute(o, l);
                break;
            case kLsTitleText:
            // Both the visible title and the alt text are escaped the same way, whatever the title
            // field flag says.
            case kLsTitleAlt:
                AppendHtmlEscaped(o, item.title);
                break;
            case kLsAttrs:
                AppendAttributes(o, l);
                break;
            case kLsHome:
                o += m_hosts.home;
                break;
            case kLsSearch:
                o += m_hosts.search;
                break;
            case kLsProps:
                AppendProperties(o, l);
                break;
            case kLsPromises:
                AppendPromises(o, l);
                break;
            case kLsScoreDesc:
                // The three scores read the hash at shifts of 3, 11 and 19, so they usually
                // differ.
                AppendScore(o, l.h >> 3);
                break;
            case kLsScoreServ:
                AppendScore(o, l.h >> 11);
                break;
            case kLsScoreShip:
                AppendScore(o, l.h >> 19);
                break;
            case kLsSimilar:
                AppendSimilar(o, l);
                break;
            case kLsPicture:
                AppendPicture(o, l);
                break;
            case kLsPicTags:
                AppendPictureTags(o, l);
                break;
            case kLsPriceLine:
                AppendPriceLine(o, l);
                break;
            case kLsPromo:
                // The promotion is picked by (h >> 5) % 5, and two of the five entries are empty.
                o += T().promos[(l.h >> 5) % T().promos.size()];
                break;
            case kLsShippingLine:
                AppendShippingLine(o, l);
                break;
            case kLsSalesLine:
                AppendSalesLine(o, l);
                break;
            case kLsRate:
                o += m_hosts.rate;
                break;
            case kLsShopId:
                o += l.seller.shopId;
                break;
            case kLsCredit:
                AppendNumber(o, l.seller.credit);
                break;
            case kLsAssets:
                o += m_hosts.assets;
                break;
            case kLsRankIcon:
                o += RankIcon(l.seller.credit);
                break;
            case kLsLegendLine:
                AppendLegendLine(o, l);
                break;
            case kLsShopUrl:
                AppendShopUrl(o, l);
                break;
            case kLsNick:
                AppendHtmlEscaped(o, l.seller.nick);
                break;
            case kLsMallIcon:
                AppendMallIcon(o, l);
                break;
            case kLsLocation:
                o += l.seller.location;
                break;
            case kLsGoodRate:
                AppendGoodRate(o, l);
                break;
            case kLsWangWang:
                AppendWangWang(o, l);
                break;
        }
    });
}

std::string PageGenerator::RenderSearchPage(const SearchResult& result) const {
    const Texts& t = T();
    // The keyword is cut to at most 200 bytes of well-formed GBK before any escaping, so control
    // bytes and broken sequences never reach the page.
    const std::string keyword = SanitizeGbk(result.keyword, 200);
    std::string keywordUrl;
    // The URL form is computed once, because the template may use it in several slots.
    AppendPercentEscaped(keywordUrl, keyword);
    const auto& items = m_catalog.Items();

    std::string out;
    // A size estimate made from the literal text, the filter, 8 KiB of slack and 6 KiB per
    // listing, so that most pages need no reallocation.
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
                // matchCount is reported as given and may be larger than the number of listings
                // shown.
                AppendNumber(o, result.matchCount);
                break;
            case kSpCategoryName:
                // The category name is that of the first listing. An empty result shows the
                // all-categories text.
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
                    // The inner filler treats any slot other than kEmKeyword as the search host.
                    EmptyResult().Render(o, [&](int s, std::string& e) {
                        if (s == kEmKeyword)
                            AppendHtmlEscaped(e, keyword);
                        else
                            e += m_hosts.search;
                    });
                }
                // Listing positions are 1-based. For an empty result, the loop adds nothing after
                // the empty-result block.
                for (std::size_t k = 0; k < result.listings.size(); ++k)
                    AppendListing(o, items[Index(result.listings[k])], static_cast<int>(k) + 1);
                break;
        }
    });
    return out;
}

// The listings come from Catalog::Sample with the given seed and count.
std::string PageGenerator::RenderSearchPage(std::uint64_t seed, int listingCount) const {
    return RenderSearchPage(m_catalog.Sample(seed, listingCount));
}

std::string PageGenerator::RenderItemPage(const CatalogItem& item) const {
    const Texts& t = T();
    const Seller& seller = m_catalog.SellerOf(item);
    const Category& category = m_catalog.Categories()[Index(item.category)];
    // The same hash as in AppendListing, so the item page's style picks follow the same hash as
    // its listing.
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
                // The same exact 0.00 string test as the free-shipping tag on listings.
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
                // Writes up to six style lines, starting at trait h % n and wrapping around. With
                // 4 traits and h % 4 = 2, the order is traits 2, 3, 0, 1.
                for (std::size_t k = 0; k < category.traits.size() && k < 6; ++k) {
                    o += "<li>" + t.style + category.traits[(h + k) % category.traits.size()] +
                         "</li>\r\n";
                }
                // As on listings, the id needs at least six characters or substr throws.
                o += "<li>" + t.sku + "KV" + item.id.substr(item.id.size() - 6) + "</li>\r\n";
                o += "<li>" + t.origin + seller.location + "</li>\r\n";
                break;
            case kItBadges:
                for (int b = 0; b < kBadgeCount; ++b) {
                    if (!(item.badges & (1u << b))) continue;
                    o += "<a href=\"http://" + m_hosts.home + "/go/act/" + kBadgeLinks[b] +
                         ".php\" target=\"_blank\">" + t.badges[Index(b)] + "</a>";
                }
                // The placeholder appears only when no badge bit is set at all.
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
                // The site name and the class below are chosen by the same mall flag.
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
                // Categories are listed in catalog order. Unlike the search page filter, these
                // links carry no cat number and no count.
                for (const Category& c : m_catalog.Categories()) {
                    o += "<li><a href=\"http://" + m_hosts.search + "/search?q=";
                    AppendPercentEscaped(o, c.word);
                    o += "&amp;tab=coefp&amp;style=list\">" + c.name + "</a></li>\r\n";
                }
                break;
            case kHmHotItems: {
                const auto& items = m_catalog.Items();
                // The hot items are simply the first twelve catalog items, or fewer if the catalog
                // is smaller.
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

// Uses one default-constructed generator that is built on the first call and reused by every later
// call.
std::string RenderSearchPage(std::uint64_t seed, int listingCount) {
    static const PageGenerator generator;
    return generator.RenderSearchPage(seed, listingCount);
}

}  // namespace kelvo::market
