// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the kelvo-market program itself: the settings it prints, that it listens on loopback
// only, that it serves what it printed, and that it stops cleanly on SIGTERM; bad options are
// refused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MarketTestSupport.h"
#include "kelvo/Version.h"
#include "market/Catalog.h"
#include "net/Endpoints.h"
#include "net/HttpSession.h"
#include "support/ChildProcess.h"

namespace kelvo::market {
namespace {

using kelvo::test_support::ChildProcess;
using kelvo::test_support::ProcessResult;
using test_support::TempDir;

// A running kelvo-market whose standard output the test reads.
ChildProcess StartMarket(std::vector<std::string> args) {
    // The program path goes in front, so the vector reads as a whole command line.
    args.insert(args.begin(), KELVO_MARKET_BINARY);
    return ChildProcess(args, {});
}

TEST(MarketProgram, PrintsItsSettingsServesThemOnLoopbackAndStopsOnSigterm) {
    TempDir state;
    // The first catalog item gets a forced price through --price, and its item page is checked for
    // that price below.
    const CatalogItem& item = DefaultCatalog().Items()[0];
    // The "sub" directory does not exist yet; the check on the state path below shows that the
    // program creates it.
    ChildProcess market =
        StartMarket({"--state", (state.Path() / "sub").string(), "--data-stamp", "202001010000",
                     "--fault", "search=slow", "--price", item.id + "=7654.3"});
    ASSERT_GT(market.Pid(), 0);
    // The program is expected to print one NAME=host:port line per setting, in exactly this order.
    // The loop fails on the first line that is missing, misnamed or not bound to 127.0.0.1.
    const char* names[] = {"KELVO_SEARCH_HOST", "KELVO_ITEM_HOST",    "KELVO_MALL_ITEM_HOST",
                           "KELVO_STATUS_HOST", "KELVO_SERVICE_HOST", "KELVO_MARKET_DOMAIN",
                           "KELVO_MALL_DOMAIN"};
    std::map<std::string, std::string> settings;
    for (const char* name : names) {
        const auto line = market.ReadLine(std::chrono::seconds(30));
        ASSERT_TRUE(line) << "no line for " << name;
        // A line without '=' gives npos here, so substr(0, npos) is the whole line and the name
        // check fails before eq + 1 is used.
        const std::size_t eq = line->find('=');
        ASSERT_EQ(line->substr(0, eq), name);
        ASSERT_TRUE(line->substr(eq + 1).starts_with("127.0.0.1:")) << *line;
        settings[name] = line->substr(eq + 1);
    }
    // The domain settings repeat the two item hosts, so seven settings need only the five
    // listening sockets counted below.
    EXPECT_EQ(settings["KELVO_MARKET_DOMAIN"], settings["KELVO_ITEM_HOST"]);
    EXPECT_EQ(settings["KELVO_MALL_DOMAIN"], settings["KELVO_MALL_ITEM_HOST"]);

    // Kelvo's own reading of these settings reaches the service.
    const Endpoints endpoints = Endpoints::FromSources(
        [&](std::string_view name) -> std::optional<std::string> {
            auto it = settings.find(std::string(name));
            return it == settings.end() ? std::nullopt : std::optional(it->second);
        },
        "");
    HttpOptions loopback;
    loopback.proxy = "";
    // The service role's version path must answer with exactly the --data-stamp given at start.
    EXPECT_EQ(HttpSession::PostForm(" ", endpoints.serviceHost, Endpoints::kVersionPath, loopback),
              "202001010000");
    EXPECT_TRUE(std::filesystem::exists(state.Path() / "sub"));
    const std::string itemHost = settings["KELVO_ITEM_HOST"];
    const int itemPort = std::stoi(itemHost.substr(itemHost.find(':') + 1));
    // The --price value 7654.3 must show on the item page with two decimals, as 7654.30.
    EXPECT_NE(test_support::Get(itemPort, "/item.htm?id=" + item.id).body.find("7654.30"),
              std::string::npos);

    // The sockets are counted while the program still runs and after it has served the requests
    // above.
    std::vector<std::string> listening = test_support::ListeningSockets(market.Pid());
    EXPECT_EQ(listening.size(), 5u);
    for (const std::string& socket : listening)
        EXPECT_TRUE(socket.starts_with("127.0.0.1:")) << socket;

    // Exit code 0 from Stop is the clean shutdown that the test name ties to SIGTERM.
    EXPECT_EQ(market.Stop(std::chrono::seconds(30)).exitCode, 0);
}

TEST(MarketProgram, PrintsItsVersion) {
    const ProcessResult result = kelvo::test_support::RunProcess({KELVO_MARKET_BINARY, "--version"},
                                                                 {}, std::chrono::seconds(30));
    EXPECT_EQ(result.exitCode, 0);
    // The output must be exactly the program name, the version and one newline.
    EXPECT_EQ(result.out, std::string("kelvo-market ") + kVersion + "\n");
}

TEST(MarketProgram, RefusesBadOptions) {
    TempDir state;
    const std::string dir = state.Path().string();
    // Each case must be refused with exit code 2 before any setting line is printed. The cases
    // are: no --state at all, an unknown fault value, an unknown fault role, a non-numeric port
    // base, an unknown option, a non-numeric price, and a --state without its value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--port-base", "8000"},
        {"--state", dir, "--fault", "search=sometimes"},
        {"--state", dir, "--fault", "shop=slow"},
        {"--state", dir, "--port-base", "80x"},
        {"--state", dir, "--bogus", "1"},
        {"--state", dir, "--price", "12345678=cheap"},
        {"--state"},
    };
    for (const auto& args : cases) {
        ChildProcess market = StartMarket(args);
        ASSERT_GT(market.Pid(), 0);
        // A nullopt line means nothing reached standard output before the program gave up.
        EXPECT_EQ(market.ReadLine(std::chrono::seconds(30)), std::nullopt);
        EXPECT_EQ(market.Finish(std::chrono::seconds(30)).exitCode, 2);
    }
    // A malformed stamp and an unknown item id pass option parsing but fail afterwards. They exit
    // with 1 rather than 2, and the unknown id must be named on standard error.
    ChildProcess badStamp = StartMarket({"--state", dir, "--data-stamp", "2012"});
    EXPECT_EQ(badStamp.Finish(std::chrono::seconds(30)).exitCode, 1);
    ChildProcess unknownItem = StartMarket({"--state", dir, "--price", "99999999999=1"});
    const ProcessResult unknown = unknownItem.Finish(std::chrono::seconds(30));
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("99999999999"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace kelvo::market
