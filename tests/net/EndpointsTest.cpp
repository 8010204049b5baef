// Tests of the host settings and the services' fixed paths.
#include "net/Endpoints.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace kelvo {
namespace {

auto Lookup(std::map<std::string, std::string> values) {
    return [values](std::string_view name) -> std::optional<std::string> {
        auto it = values.find(std::string(name));
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(Endpoints, DefaultsAreThePublicHostsAndNoService) {
    Endpoints e = Endpoints::FromSources(Lookup({}), "");
    EXPECT_EQ(e.searchHost, "search.taobao.com");
    EXPECT_EQ(e.itemHost, "item.taobao.com");
    EXPECT_EQ(e.mallItemHost, "item.tmall.com");
    EXPECT_EQ(e.statusHost, "status.taobao.com");
    EXPECT_EQ(e.serviceHost, "");
    EXPECT_FALSE(e.HasService());
    EXPECT_EQ(e.marketDomain, "taobao.com");
    EXPECT_EQ(e.mallDomain, "tmall.com");
    EXPECT_EQ(e.ServiceUrl(Endpoints::kSettingsPagePath), "");
}

TEST(Endpoints, EnvironmentWinsOverTheSettingsFile) {
    const char* file =
        "# Kelvo settings\r\n"
        "KELVO_SEARCH_HOST = file-search:8080\r\n"
        "KELVO_ITEM_HOST=file-item\n"
        "\n"
        "not a setting\n"
        "KELVO_UNKNOWN=x\n"
        "KELVO_STATUS_HOST=first\n"
        "KELVO_STATUS_HOST=second\n"
        "KELVO_MARKET_DOMAIN=\n";
    Endpoints e = Endpoints::FromSources(Lookup({{"KELVO_ITEM_HOST", " env-item:81 "},
                                                 {"KELVO_SERVICE_HOST", "127.0.0.1:9000"},
                                                 {"KELVO_MALL_DOMAIN", "mall.test"}}),
                                         file);
    EXPECT_EQ(e.searchHost, "file-search:8080");
    EXPECT_EQ(e.itemHost, "env-item:81");
    EXPECT_EQ(e.mallItemHost, "item.tmall.com");
    EXPECT_EQ(e.statusHost, "second");  // a later line wins
    EXPECT_EQ(e.serviceHost, "127.0.0.1:9000");
    EXPECT_EQ(e.marketDomain, "");  // present, even when empty
    EXPECT_EQ(e.mallDomain, "mall.test");
}

TEST(Endpoints, FromEnvironmentReadsTheXdgSettingsFile) {
    namespace fs = std::filesystem;
    const test_support::TempDir temp;
    const fs::path& dir = temp.Path();
    fs::create_directories(dir / "kelvo");
    std::ofstream(dir / "kelvo" / "kelvo.conf") << "KELVO_SEARCH_HOST=127.0.0.1:1234\n"
                                                   "KELVO_SERVICE_HOST=from-file\n";
    test_support::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", dir.string());
    environment.Set("KELVO_SERVICE_HOST", "from-env");
    environment.Unset("KELVO_SEARCH_HOST");
    EXPECT_EQ(Endpoints::SettingsFilePath(), (dir / "kelvo" / "kelvo.conf").string());
    Endpoints e = Endpoints::FromEnvironment();
    EXPECT_EQ(e.searchHost, "127.0.0.1:1234");
    EXPECT_EQ(e.serviceHost, "from-env");
    EXPECT_EQ(e.itemHost, "item.taobao.com");
}

TEST(Endpoints, BuildsTheServicesUrlsAndPaths) {
    Endpoints e;
    e.searchHost = "127.0.0.1:8080";
    e.serviceHost = "kelvo.test";
    EXPECT_EQ(
        e.FirstSearchUrl("a b"),
        "http://127.0.0.1:8080/search?tab=coefp&sort=sale-desc&random=false&style=list&q=a b");
    EXPECT_EQ(e.SearchUrl("x"),
              "http://127.0.0.1:8080/search?tab=coefp&sort=sale-desc&style=list&q=x");
    // A keyword cannot add parameters: its own '&', '+', '=' and '%' are escaped.
    EXPECT_EQ(e.SearchUrl("H&M+1=2 100%"),
              "http://127.0.0.1:8080/search?tab=coefp&sort=sale-desc&style=list&q="
              "H%26M%2B1%3D2 100%25");
    EXPECT_NE(e.FirstSearchUrl("x").find(Endpoints::kFirstSearchMarker), std::string::npos);
    EXPECT_EQ(e.SearchUrl("x").find(Endpoints::kFirstSearchMarker), std::string::npos);
    EXPECT_EQ(e.ItemPageUrl("123456789"), "http://item.taobao.com/item.htm?id=123456789");
    EXPECT_EQ(e.MarketItemMarker(), "taobao.com/item.htm?");
    EXPECT_EQ(e.MallItemMarker(), "tmall.com/item.htm?");
    EXPECT_EQ(Endpoints::StatusPath("%61;%62"),
              "/muliuserstatus.aw?beginnum=0&site=cntaobao&charset=utf-8&uids=%61;%62");
    EXPECT_EQ(Endpoints::MessagingLink("%61", "42"),
              "aliim:sendmsg?touid=cntaobao%61&siteid=cntaobao&status=2&portalId=&gid=42&itemsId=");
    EXPECT_EQ(e.ServiceUrl(Endpoints::kSettingsPagePath), "http://kelvo.test/setting.php");
    EXPECT_EQ(e.ServiceUrl(Endpoints::kHomePagePath), "http://kelvo.test/");
    EXPECT_EQ(Endpoints::kItemRebatePath, "/app/searchg.php");
    EXPECT_EQ(Endpoints::kShopRebatePath, "/app/searchs.php");
    EXPECT_EQ(Endpoints::kVersionPath, "/down/version.php");
    EXPECT_EQ(Endpoints::kDataFilePath, "/down/kelvo.dat");
    EXPECT_EQ(Endpoints::kHelpPagePath, "/ask.htm");
    EXPECT_EQ(Endpoints::kOrderPagePath, "/addorder.htm");
}

}  // namespace
}  // namespace kelvo
