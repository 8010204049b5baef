// SPDX-License-Identifier: GPL-3.0-or-later
// Endpoints: the outside hosts Kelvo talks to and every fixed path and query of those services
// in one place, so that no other module spells a service path.
//
// The hosts are the only settings of the program. Each is read from its environment variable,
// else from the optional settings file $XDG_CONFIG_HOME/kelvo/kelvo.conf (~/.config/kelvo/... when
// XDG_CONFIG_HOME is unset or empty), else it keeps its default:
//
//   variable               field          default                meaning
//   KELVO_SEARCH_HOST      searchHost     search.taobao.com      marketplace search pages
//   KELVO_ITEM_HOST        itemHost       item.taobao.com        marketplace item pages
//   KELVO_MALL_ITEM_HOST   mallItemHost   item.tmall.com         mall item pages
//   KELVO_STATUS_HOST      statusHost     status.taobao.com      messaging-status service
//   KELVO_SERVICE_HOST     serviceHost    (empty)                Kelvo web service
//   KELVO_MARKET_DOMAIN    marketDomain   taobao.com             marketplace item-link marker
//   KELVO_MALL_DOMAIN      mallDomain     tmall.com              mall item-link marker
//   KELVO_WATCH_HOURS      watchHours     6                      hours between the window's
//                                                                watch rounds (0: none)
//
// The settings file holds lines "NAME=value" with the same names, as a shell would set them:
// "export " before the name is allowed, and a value in single or double quotes loses them; blank
// lines and lines starting with '#' are skipped, white space around name and value is dropped, a
// later line wins. A value that is present counts even when empty. A line that is not "NAME=value",
// an unknown name, and a host or domain written with a scheme ("http://host") are reported (file
// and line number) and skipped: such a setting is not used. A scheme in an environment variable is
// reported the same way and that variable is not used either. Every host may carry ":port" (port
// 80 when absent), so
// the bundled local marketplace and the tests run on loopback through the same settings. The Kelvo
// web service has no public host: with an empty serviceHost, HttpSession gives no answer without
// sending anything, and ServiceUrl() is empty.
//
// URLs built here are "http://" URLs with the keyword or id appended as given (the search keyword
// is GBK; the download controller escapes for the wire), except that a keyword's '%', '&', '+'
// and '=' are percent-escaped, so that "H&M" searches "H&M" and no keyword can add parameters to
// the marketplace's query. PercentDecode of the keyword in such a URL gives it back exactly.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// A setting that was not used, and why: `line` is its line in the settings file (0 for an
// environment variable), `message` names the setting and the reason in one line.
struct SettingsProblem {
    int line = 0;
    std::string message;
};

struct Endpoints {
    // Public defaults.
    static constexpr std::string_view kDefaultSearchHost = "search.taobao.com";
    static constexpr std::string_view kDefaultItemHost = "item.taobao.com";
    static constexpr std::string_view kDefaultMallItemHost = "item.tmall.com";
    static constexpr std::string_view kDefaultStatusHost = "status.taobao.com";
    static constexpr std::string_view kDefaultServiceHost = "";
    static constexpr std::string_view kDefaultMarketDomain = "taobao.com";
    static constexpr std::string_view kDefaultMallDomain = "tmall.com";

    std::string searchHost{kDefaultSearchHost};
    std::string itemHost{kDefaultItemHost};
    std::string mallItemHost{kDefaultMallItemHost};
    std::string statusHost{kDefaultStatusHost};
    std::string serviceHost{kDefaultServiceHost};
    std::string marketDomain{kDefaultMarketDomain};
    std::string mallDomain{kDefaultMallDomain};
    // Not a host: the hours between the desktop program's rounds over the watch list, a whole
    // number from 0 (no rounds) to kMaxWatchHours. Another value is reported and not used.
    static constexpr int kDefaultWatchHours = 6;
    static constexpr int kMaxWatchHours = 8760;
    int watchHours = kDefaultWatchHours;

    // The process environment over the settings file over the defaults. Every SettingsProblem
    // goes to stderr as "<program>: <file>:<line>: <message>" (or "<program>: <message>" for an
    // environment variable).
    static Endpoints FromEnvironment();
    // The same from given sources: `lookup` answers a variable name (nullopt when unset) and
    // `settingsText` is the content of a settings file (empty when there is none). The settings
    // that were not used land in `problems` when given, in the order found.
    static Endpoints FromSources(
        const std::function<std::optional<std::string>(std::string_view name)>& lookup,
        std::string_view settingsText, std::vector<SettingsProblem>* problems = nullptr);
    // Where FromEnvironment looks for the settings file ("" when neither XDG_CONFIG_HOME nor HOME
    // is set).
    static std::string SettingsFilePath();

    // ---- Marketplace search pages ----
    static constexpr std::string_view kSearchPath = "/search";
    // Query of the first search page of a result view; only this one carries "random=false".
    static constexpr std::string_view kFirstSearchQueryPrefix =
        "tab=coefp&sort=sale-desc&random=false&style=list&q=";
    // Query of a search started from an item page's keyword (StartSearch).
    static constexpr std::string_view kSearchQueryPrefix = "tab=coefp&sort=sale-desc&style=list&q=";
    // The marker the result view looks for in a finished URL to recognise the first search page.
    static constexpr std::string_view kFirstSearchMarker = "&random=false";
    // "http://" searchHost "/search?" kFirstSearchQueryPrefix EscapeKeyword(keyword).
    std::string FirstSearchUrl(std::string_view keyword) const;
    // "http://" searchHost "/search?" kSearchQueryPrefix EscapeKeyword(keyword).
    std::string SearchUrl(std::string_view keyword) const;
    // The keyword with '%', '&', '+' and '=' as "%25", "%26", "%2B" and "%3D".
    static std::string EscapeKeyword(std::string_view keyword);

    // ---- Item pages ----
    static constexpr std::string_view kItemPagePath = "/item.htm?id=";
    // "http://" itemHost "/item.htm?id=" itemId: the page opened in the browser.
    std::string ItemPageUrl(std::string_view itemId) const;
    // Item-link markers of the clipboard and drop intake: domain + "/item.htm?".
    static constexpr std::string_view kItemMarkerSuffix = "/item.htm?";
    std::string MarketItemMarker() const;
    std::string MallItemMarker() const;

    // ---- Messaging-status service, host statusHost, GetWithBody ----
    static constexpr std::string_view kStatusPathPrefix =
        "/muliuserstatus.aw?beginnum=0&site=cntaobao&charset=utf-8&uids=";
    static constexpr std::string_view kStatusBody = " ";
    // kStatusPathPrefix followed by the escaped nicknames joined by ";".
    static std::string StatusPath(std::string_view escapedNickList);

    // ---- Messaging client link ----
    static constexpr std::string_view kMessagingLinkPrefix = "aliim:sendmsg?touid=cntaobao";
    static constexpr std::string_view kMessagingLinkMiddle =
        "&siteid=cntaobao&status=2&portalId=&gid=";
    static constexpr std::string_view kMessagingLinkSuffix = "&itemsId=";
    // prefix + escapedNick + middle + itemId + suffix.
    static std::string MessagingLink(std::string_view escapedNick, std::string_view itemId);

    // ---- Kelvo web service, host serviceHost ----
    static constexpr std::string_view kItemRebatePath = "/app/searchg.php";  // PostForm
    static constexpr std::string_view kShopRebatePath = "/app/searchs.php";  // PostForm
    static constexpr std::string_view kRebateBodyPrefix = "ids=";          // then ids joined by ","
    static constexpr std::string_view kVersionPath = "/down/version.php";  // PostForm
    static constexpr std::string_view kVersionBody = " ";
    static constexpr std::string_view kDataFilePath =
        "/down/kelvo.dat";  // GET: the update download
    // Pages opened in the browser.
    static constexpr std::string_view kHomePagePath = "/";
    static constexpr std::string_view kSettingsPagePath = "/setting.php";
    static constexpr std::string_view kHelpPagePath = "/ask.htm";
    static constexpr std::string_view kOrderPagePath = "/addorder.htm";
    // "http://" serviceHost path, or "" when the service has no host.
    std::string ServiceUrl(std::string_view path) const;
    bool HasService() const { return !serviceHost.empty(); }

    // The names of the settings, in the order of the table above.
    static constexpr std::string_view kSearchHostVar = "KELVO_SEARCH_HOST";
    static constexpr std::string_view kItemHostVar = "KELVO_ITEM_HOST";
    static constexpr std::string_view kMallItemHostVar = "KELVO_MALL_ITEM_HOST";
    static constexpr std::string_view kStatusHostVar = "KELVO_STATUS_HOST";
    static constexpr std::string_view kServiceHostVar = "KELVO_SERVICE_HOST";
    static constexpr std::string_view kMarketDomainVar = "KELVO_MARKET_DOMAIN";
    static constexpr std::string_view kMallDomainVar = "KELVO_MALL_DOMAIN";
    static constexpr std::string_view kWatchHoursVar = "KELVO_WATCH_HOURS";
};

}  // namespace kelvo
