// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the host settings and the services' fixed paths.
#include "net/Endpoints.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "net/Trace.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

// Turns a map into the name lookup that FromSources takes. The lambda holds its own copy of the
// map, so it stays valid after the call that built it. A name not in the map yields nullopt, as
// for an unset variable.
auto Lookup(std::map<std::string, std::string> values) {
    return [values](std::string_view name) -> std::optional<std::string> {
        auto it = values.find(std::string(name));
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(Endpoints, DefaultsAreThePublicHostsAndNoService) {
    // With no variables and an empty settings text, every field keeps its default. The service
    // host is empty, so HasService is false and ServiceUrl gives an empty string instead of a URL
    // with no host.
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
    // The text mixes CRLF and LF endings, spaces around '=', a blank line, a line with no
    // assignment, an unknown name, a repeated name and an empty value. The assertions below show
    // how each of these is read.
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
    // KELVO_ITEM_HOST is set in both sources, and the environment's copy wins with its surrounding
    // spaces trimmed. KELVO_SEARCH_HOST is only in the file, so the file's value stands.
    Endpoints e = Endpoints::FromSources(Lookup({{"KELVO_ITEM_HOST", " env-item:81 "},
                                                 {"KELVO_SERVICE_HOST", "127.0.0.1:9000"},
                                                 {"KELVO_MALL_DOMAIN", "mall.test"}}),
                                         file);
    EXPECT_EQ(e.searchHost, "file-search:8080");
    EXPECT_EQ(e.itemHost, "env-item:81");
    // This host is in neither source, so it keeps its default.
    EXPECT_EQ(e.mallItemHost, "item.tmall.com");
    EXPECT_EQ(e.statusHost, "second");  // a later line wins
    EXPECT_EQ(e.serviceHost, "127.0.0.1:9000");
    EXPECT_EQ(e.marketDomain, "");  // present, even when empty
    EXPECT_EQ(e.mallDomain, "mall.test");
}

TEST(Endpoints, FromEnvironmentReadsTheXdgSettingsFile) {
    namespace fs = std::filesystem;
    // The temporary directory serves as XDG_CONFIG_HOME, so the settings file is looked for at
    // <dir>/kelvo/kelvo.conf, as the SettingsFilePath check confirms.
    const test_support::TempDir temp;
    const fs::path& dir = temp.Path();
    fs::create_directories(dir / "kelvo");
    std::ofstream(dir / "kelvo" / "kelvo.conf") << "KELVO_SEARCH_HOST=127.0.0.1:1234\n"
                                                   "KELVO_SERVICE_HOST=from-file\n";
    test_support::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", dir.string());
    environment.Set("KELVO_SERVICE_HOST", "from-env");
    // Unsetting KELVO_SEARCH_HOST keeps a value from the test runner's own environment from hiding
    // the file's. KELVO_SERVICE_HOST is set in both places to show the environment winning.
    environment.Unset("KELVO_SEARCH_HOST");
    EXPECT_EQ(Endpoints::SettingsFilePath(), (dir / "kelvo" / "kelvo.conf").string());
    // FromEnvironment combines the real environment with the file at SettingsFilePath. The
    // environment wins, the file fills in, and defaults cover the rest.
    Endpoints e = Endpoints::FromEnvironment();
    EXPECT_EQ(e.searchHost, "127.0.0.1:1234");
    EXPECT_EQ(e.serviceHost, "from-env");
    EXPECT_EQ(e.itemHost, "item.taobao.com");
}

// The settings file as a shell would write it: "export ", quotes, comments and blank lines; every
// line that cannot be used is reported with its line number and skipped.
TEST(Endpoints, SettingsFileReadsLikeShellAssignmentsAndReportsWhatItSkips) {
    // Each case puts one line into a small file and records the search host it leads to. It also
    // records a fragment expected in the single report, if there is one.
    struct Case {
        const char* line;
        const char* searchHost;  // what KELVO_SEARCH_HOST becomes
        const char* problem;     // a part of the report, or nullptr for none
    };
    // Quotes are removed only in matched pairs, so the unbalanced value keeps its leading quote.
    // Spaces inside quotes stay, while spaces outside them are trimmed. An empty value really sets
    // the host to empty. A value with a scheme is reported and dropped, leaving the default.
    // "exporter" is not the export keyword, so the whole left side is read as an unknown name.
    const Case cases[] = {
        {"KELVO_SEARCH_HOST=plain:81", "plain:81", nullptr},
        {"export KELVO_SEARCH_HOST=exported:82", "exported:82", nullptr},
        {"export\tKELVO_SEARCH_HOST=tab:83", "tab:83", nullptr},
        {"KELVO_SEARCH_HOST=\"double:84\"", "double:84", nullptr},
        {"KELVO_SEARCH_HOST='single:85'", "single:85", nullptr},
        {"  KELVO_SEARCH_HOST = ' spaced:86 '  ", " spaced:86 ", nullptr},
        {"KELVO_SEARCH_HOST=\"unbalanced:87", "\"unbalanced:87", nullptr},
        {"KELVO_SEARCH_HOST=", "", nullptr},
        {"# KELVO_SEARCH_HOST=comment", "search.taobao.com", nullptr},
        {"", "search.taobao.com", nullptr},
        {"KELVO_SEARCH_HOST=http://127.0.0.1:8080/x", "search.taobao.com",
         "KELVO_SEARCH_HOST: 'http://127.0.0.1:8080/x' has a scheme; write the host alone (like "
         "'127.0.0.1:8080'); the setting is not used"},
        {"KELVO_SEARCH_HOST=\"https://example.test\"", "search.taobao.com", "has a scheme"},
        {"KELVO_SERCH_HOST=typo:88", "search.taobao.com",
         "unknown setting 'KELVO_SERCH_HOST'; skipped"},
        {"KELVO_SEARCH_HOST plain:89", "search.taobao.com", "not a NAME=value line; skipped"},
        {"exporter KELVO_SEARCH_HOST=x", "search.taobao.com", "unknown setting"},
    };
    for (const Case& c : cases) {
        // The line under test is line 3, after a comment and a blank line.
        const std::string file = std::string("# Kelvo\n\n") + c.line + "\r\n";
        std::vector<SettingsProblem> problems;
        const Endpoints e = Endpoints::FromSources(Lookup({}), file, &problems);
        EXPECT_EQ(e.searchHost, c.searchHost) << c.line;
        if (!c.problem) {
            // The streamed message is built only when the expectation fails, that is when problems
            // is non-empty. So problems[0] is never read from an empty vector.
            EXPECT_TRUE(problems.empty()) << c.line << ": " << problems[0].message;
            continue;
        }
        // ASSERT ends this test on a wrong count, so problems[0] below is always in range.
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_EQ(problems[0].line, 3) << c.line;
        EXPECT_NE(problems[0].message.find(c.problem), std::string::npos) << problems[0].message;
    }

    // A skipped line leaves an earlier one standing; a scheme in the environment is reported too
    // and that variable is not used, so the file's value stands.
    std::vector<SettingsProblem> problems;
    // The second status line has a scheme, so it is skipped and the first line stands. The
    // environment's item host also has a scheme, so it is dropped and the file's item host is used
    // instead of the default.
    const Endpoints e = Endpoints::FromSources(
        Lookup({{"KELVO_ITEM_HOST", "http://env-item"}}),
        "KELVO_STATUS_HOST=first\nKELVO_STATUS_HOST=http://second\nKELVO_ITEM_HOST=file-item\n",
        &problems);
    EXPECT_EQ(e.statusHost, "first");
    EXPECT_EQ(e.itemHost, "file-item");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].line, 2);
    EXPECT_EQ(problems[1].line, 0);
    EXPECT_TRUE(problems[1].message.starts_with("environment variable KELVO_ITEM_HOST"))
        << problems[1].message;
}

TEST(Trace, LinesAreUtf8) {
    // A GBK keyword in a URL becomes UTF-8; UTF-8 and ASCII stay as they are.
    EXPECT_EQ(net::TraceText("GET http://h/search?q=" + Utf8ToGbk("连衣裙") + " failed"),
              "GET http://h/search?q=连衣裙 failed");
    EXPECT_EQ(net::TraceText("price history: cannot open /home/李/price-history.db"),
              "price history: cannot open /home/李/price-history.db");
    EXPECT_EQ(net::TraceText("plain ascii"), "plain ascii");
    // A byte that fits neither encoding becomes '?'.
    EXPECT_EQ(net::TraceText("bad \xFF byte"), "bad ? byte");
}

TEST(Endpoints, BuildsTheServicesUrlsAndPaths) {
    // A default-constructed Endpoints keeps the default item host and domains, which ItemPageUrl
    // and the markers below rely on.
    Endpoints e;
    e.searchHost = "127.0.0.1:8080";
    e.serviceHost = "kelvo.test";
    // The first-page URL adds random=false, which the later-page URL lacks. A space in the keyword
    // is left as it is.
    EXPECT_EQ(
        e.FirstSearchUrl("a b"),
        "http://127.0.0.1:8080/search?tab=coefp&sort=sale-desc&random=false&style=list&q=a b");
    EXPECT_EQ(e.SearchUrl("x"),
              "http://127.0.0.1:8080/search?tab=coefp&sort=sale-desc&style=list&q=x");
    // A keyword cannot add parameters: its own '&', '+', '=' and '%' are escaped.
    EXPECT_EQ(e.SearchUrl("H&M+1=2 100%"),
              "http://127.0.0.1:8080/search?tab=coefp&sort=sale-desc&style=list&q="
              "H%26M%2B1%3D2 100%25");
    // kFirstSearchMarker appears in the first-page URL only, so the two kinds of URL can be told
    // apart.
    EXPECT_NE(e.FirstSearchUrl("x").find(Endpoints::kFirstSearchMarker), std::string::npos);
    EXPECT_EQ(e.SearchUrl("x").find(Endpoints::kFirstSearchMarker), std::string::npos);
    EXPECT_EQ(e.ItemPageUrl("123456789"), "http://item.taobao.com/item.htm?id=123456789");
    EXPECT_EQ(e.MarketItemMarker(), "taobao.com/item.htm?");
    EXPECT_EQ(e.MallItemMarker(), "tmall.com/item.htm?");
    // StatusPath and MessagingLink insert their arguments as given; "%61" is not escaped a second
    // time.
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
