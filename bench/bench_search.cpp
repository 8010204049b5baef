// SPDX-License-Identifier: GPL-3.0-or-later
// A whole search as a user runs it: one `kelvo-cli search` process against the bundled local
// marketplace (update check, search page, scrape, three enrichment requests, order, printing),
// beside one `curl` process fetching the same search page from it. Then, in-process against a
// marketplace whose status service answers slowly, the longest single task the owner's thread
// runs during a search beside the whole search: the window must never wait for the network.
// Then, title-to-keyword of a hostile item title of 200,000 characters beside the whole search.
// Last, whole searches with a price history of 1,000,000 records beside whole searches with the
// history off (printed as 1 + the share the history adds to a search), one
// `kelvo-cli history` of an item seen on 3,650 days in that store beside the curl fetch, and one
// watched item's check (`kelvo-cli watch check` over a list of that item) beside a whole search of
// the same item link (`kelvo-cli search ITEM-LINK`).
// Ends with the ratios as its last lines:  search/curl=R  owner-stall/search=R  longtitle/search=R
// history/search=R  history-item/curl=R  watch-check/search=R
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "Median.h"
#include "RatioReporter.h"
#include "data/DataFile.h"
#include "data/PriceHistory.h"
#include "market/Catalog.h"
#include "search/PaidPrice.h"
#include "search/ResultSearch.h"
#include "search/SearchHistory.h"
#include "search/TitleToKeyword.h"
#include "support/ChildProcess.h"
#include "support/MarketProcess.h"
#include "support/TempDir.h"
#include "text/TextCodec.h"

namespace kelvo::bench {
namespace {

using namespace std::chrono_literals;
using test_support::MarketProcess;
using test_support::RunProcess;

// The keyword the benchmark searches for: "连衣裙" (dress), a category of the local catalog.
constexpr const char* kKeyword = "\xe8\xbf\x9e\xe8\xa1\xa3\xe8\xa3\x99";
constexpr const char* kKeywordGbkEscaped = "%C1%AC%D2%C2%C8%B9";

// kelvo-market with its state and a data directory under a directory of its own, and the
// environment of a kelvo-cli that talks to it.
struct Market {
    std::filesystem::path root;
    std::unique_ptr<MarketProcess> process;
    std::vector<std::string> env;
};
Market* g_market = nullptr;

bool StartMarket(Market& market, std::string_view name, std::vector<std::string> options = {}) {
    market.root = std::filesystem::temp_directory_path() /
                  ("kelvo-bench-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(market.root / "data");
    market.process = std::make_unique<MarketProcess>(KELVO_MARKET_PATH, market.root / "state",
                                                     std::move(options));
    market.env = market.process->Environment(market.root / "data");
    return market.process->Ready();
}

void Search(benchmark::State& state) {
    for (auto _ : state) {
        const auto r = RunProcess({KELVO_CLI_PATH, "search", kKeyword}, g_market->env, 60s);
        if (r.exitCode != 0) state.SkipWithError("kelvo-cli search failed");
    }
}

void Curl(benchmark::State& state) {
    const std::string url =
        "http://" + g_market->process->Setting("KELVO_SEARCH_HOST") +
        "/search?tab=coefp&sort=sale-desc&random=false&style=list&q=" + kKeywordGbkEscaped;
    for (auto _ : state) {
        const auto r =
            RunProcess({"/usr/bin/curl", "-sf", "-o", "/dev/null", url}, g_market->env, 60s);
        if (r.exitCode != 0) state.SkipWithError("curl failed");
    }
}

BENCHMARK(Search)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

// The item link of the one item on the watch list of g_market's data directory.
std::string g_watchedLink;

// Puts the first catalog item that a check finds on the watch list (and nothing else).
bool WatchOneItem(const Market& market) {
    const std::string itemHost = market.process->Setting("KELVO_ITEM_HOST");
    for (const market::CatalogItem& item : market::DefaultCatalog().Items()) {
        const auto cli = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.begin(), KELVO_CLI_PATH);
            return RunProcess(arguments, market.env, 60s);
        };
        if (cli({"watch", "add", item.id}).exitCode != 0) return false;
        if (cli({"watch", "check", "--json"}).out.find("\"outcome\": \"ok\"") !=
            std::string::npos) {
            g_watchedLink = "http://" + itemHost + "/item.htm?id=" + item.id;
            return true;
        }
        if (cli({"watch", "remove", item.id}).exitCode != 0) return false;
    }
    return false;
}

void WatchCheck(benchmark::State& state) {
    for (auto _ : state) {
        const auto r = RunProcess({KELVO_CLI_PATH, "watch", "check", "--json"}, g_market->env, 60s);
        if (r.exitCode != 0 || r.out.find("\"outcome\": \"ok\"") == std::string::npos)
            state.SkipWithError("kelvo-cli watch check failed");
    }
}

void ItemSearch(benchmark::State& state) {
    for (auto _ : state) {
        const auto r = RunProcess({KELVO_CLI_PATH, "search", g_watchedLink}, g_market->env, 60s);
        if (r.exitCode != 0) state.SkipWithError("kelvo-cli search of the item link failed");
    }
}

BENCHMARK(WatchCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ItemSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

// An item title of 200,000 characters, a real title over and over (a page may put anything
// between its title tags), cleaned with the built-in rules.
void LongTitle(benchmark::State& state) {
    std::vector<std::string> rules;
    const std::string_view data = BuiltInDataFile();
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t end = std::min(data.find('\n', at), data.size());
        rules.emplace_back(data.substr(at, end - at));
        at = end + 1;
    }
    // "【包邮】2012新款韩版修身连衣裙 正品保证 顺丰包邮 ": 28 characters.
    const std::string phrase = Utf8ToGbk(
        "\xe3\x80\x90\xe5\x8c\x85\xe9\x82\xae\xe3\x80\x91"
        "2012\xe6\x96\xb0\xe6\xac\xbe\xe9\x9f\xa9\xe7\x89\x88\xe4\xbf\xae\xe8\xba\xab"
        "\xe8\xbf\x9e\xe8\xa1\xa3\xe8\xa3\x99 \xe6\xad\xa3\xe5\x93\x81\xe4\xbf\x9d\xe8\xaf\x81 "
        "\xe9\xa1\xba\xe4\xb8\xb0\xe5\x8c\x85\xe9\x82\xae ");
    constexpr int kCharacters = 200'000, kPhraseCharacters = 28;
    std::string title;
    for (int i = 0; i < kCharacters / kPhraseCharacters; ++i) title += phrase;
    title += std::string(kCharacters % kPhraseCharacters, 'a');
    for (auto _ : state) benchmark::DoNotOptimize(TitleToKeyword(title, rules));
}

BENCHMARK(LongTitle)->Unit(benchmark::kMillisecond)->UseRealTime();

using Clock = std::chrono::steady_clock;

// The owner's message loop, timing every task it runs.
class TimedChannel final : public UiChannel {
public:
    // Runs tasks until done() or the time-out; returns done().
    bool PumpUntil(const std::function<bool()>& done, Clock::duration timeout) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!done() && Clock::now() < deadline) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                if (!m_arrived.wait_for(lock, 10ms, [&] { return !m_tasks.empty(); })) continue;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            Time(task);
        }
        return done();
    }
    // Runs `step` on the owner's thread and counts it as one task.
    void Time(const std::function<void()>& step) {
        const Clock::time_point start = Clock::now();
        step();
        longest = std::max(longest, Clock::now() - start);
    }

    Clock::duration longest{};

protected:
    void Post(std::function<void()> task) override {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_arrived.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_tasks;
};

struct RowsArrived final : ResultViewHooks {
    void AddView(const std::string&) override {}
    void ShowResults(const ParseOutcome& outcome, const std::string&) override {
        rows = outcome.results.rows.size();
    }
    std::size_t rows = 0;
};

// One search in-process against `market`: the longest owner task over the whole search, or a
// negative number when the search gave no rows.
double OwnerStallShare(const Market& market) {
    const Endpoints endpoints = market.process->GetEndpoints();
    auto channel = std::make_shared<TimedChannel>();
    OpenQueryList open;
    RowsArrived hooks;
    SearchSettings settings;
    settings.dataDirectory = market.root / "data";
    const std::string keyword = Utf8ToGbk(kKeyword);
    open.Navigate(ClassifyQuery(keyword));
    ResultSearch search(channel, endpoints, open, hooks, std::move(settings));
    const Clock::time_point start = Clock::now();
    channel->Time([&] { search.OnInitialUpdate(keyword); });
    if (!channel->PumpUntil([&] { return hooks.rows > 0 || !search.IsBusy(); }, 120s) ||
        hooks.rows == 0)
        return -1;
    const Clock::duration whole = Clock::now() - start;
    return std::chrono::duration<double>(channel->longest) / std::chrono::duration<double>(whole);
}

// A price history of 1,000,000 records: 10,000 items over 100 days, among them the items of the
// marketplace's page for kKeyword, and one more item seen on each of 3,650 days (kLongItem). Ten
// days go in each of the store's own RecordDays transactions.
constexpr const char* kLongItem = "999999999";
constexpr std::time_t kFirstDay = 1325419200;  // 2012-01-01 12:00 UTC

struct HistoryStore {
    std::filesystem::path dir;
    std::vector<std::string> env;  // of a kelvo-cli of the marketplace that keeps this history
    std::vector<PriceSighting> pageItems;  // the items of the page for kKeyword
};
HistoryStore* g_history = nullptr;

// The environment of a kelvo-cli of `market` that keeps its data in `dir`.
std::vector<std::string> EnvironmentWithData(const Market& market,
                                             const std::filesystem::path& dir) {
    std::vector<std::string> env = market.env;
    for (std::string& setting : env)
        if (setting.starts_with("KELVO_DATA_DIR=")) setting = "KELVO_DATA_DIR=" + dir.string();
    return env;
}

// The rows of the marketplace's search page for kKeyword, fetched as the Curl benchmark does.
std::vector<ItemRecord> SearchPageRows(const Market& market, const std::filesystem::path& dir) {
    const std::string url =
        "http://" + market.process->Setting("KELVO_SEARCH_HOST") +
        "/search?tab=coefp&sort=sale-desc&random=false&style=list&q=" + kKeywordGbkEscaped;
    const std::filesystem::path file = dir / "search-page.html";
    const auto r = RunProcess({"/usr/bin/curl", "-sf", "-o", file.string(), url}, market.env, 60s);
    if (r.exitCode != 0) return {};
    std::vector<ItemRecord> rows = ScrapeSearchPage(test_support::ReadFile(file), "").rows;
    std::filesystem::remove(file);
    return rows;
}

bool BuildHistory(HistoryStore& store, const Market& market) {
    store.dir = std::filesystem::temp_directory_path() /
                ("kelvo-bench-history-" + std::to_string(getpid()));
    std::filesystem::create_directories(store.dir);
    store.env = EnvironmentWithData(market, store.dir);
    std::vector<ItemRecord> rows = SearchPageRows(market, store.dir);
    if (rows.empty()) return false;
    FillPaidPrices(rows);
    std::vector<PriceSighting> items;
    std::set<std::string> ids;  // a listing may occur twice on a page; the history keys items
    for (const ItemRecord& row : rows) {
        std::optional<PriceSighting> s = SightingOf(row);
        if (s && ids.insert(s->itemId).second) items.push_back(*s);
    }
    store.pageItems = items;
    while (items.size() < 10000)
        items.push_back({std::to_string(900000000 + items.size()), 1990, 0, std::nullopt, 5});
    PriceHistory history(store.dir / kPriceHistoryFileName);
    PriceSighting longItem{kLongItem, 4990, 0, std::nullopt, 7};
    std::vector<DaySightings> days;
    for (int day = 0; day < 3650; ++day) {
        DaySightings& d = days.emplace_back();
        d.day = HistoryDay(kFirstDay + day * 86400);
        d.sightings.push_back(longItem);
        longItem.priceCents += day % 5 - 2;
        if (day < 100) {
            for (PriceSighting& s : items) s.priceCents += day % 3 - 1;
            d.sightings.insert(d.sightings.end(), items.begin(), items.end());
        }
        // Ten days of 10,000 items to a transaction keep the sightings in memory small.
        if (day % 10 == 9 && !history.RecordDays(std::exchange(days, {}))) return false;
    }
    if (!history.RecordDays(days)) return false;
    return history.RecordCount() == 100 * 10000 + 3650;
}

// `kelvo-cli history` of the item with 3,650 days.
void HistoryItem(benchmark::State& state) {
    for (auto _ : state) {
        const auto r = RunProcess({KELVO_CLI_PATH, "history", kLongItem}, g_history->env, 60s);
        if (r.exitCode != 0) state.SkipWithError("kelvo-cli history failed");
    }
}

BENCHMARK(HistoryItem)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the history of `store` adds to a whole `kelvo-cli search`, as a share of a search without
// it: searches with the store and with the history off (KELVO_HISTORY=off) in pairs back to back,
// every other pair in the other order; the median of the pairs' differences over the median
// search without. The pairs search `market` and `repriced` (the same page at other prices) in
// turn, so that every search with the store records new prices, as a search on another day or
// after a price change does, and does not find its records as they were (SQLite then writes
// nothing). Below zero when the searches with the store were the faster ones; none when a search
// failed.
std::optional<double> HistoryShare(const HistoryStore& store, const Market& market,
                                   const Market& repriced) {
    std::vector<std::string> with[2] = {EnvironmentWithData(market, store.dir),
                                        EnvironmentWithData(repriced, store.dir)};
    std::vector<std::string> off[2] = {with[0], with[1]};
    for (auto& env : off) env.push_back("KELVO_HISTORY=off");
    auto search = [](const std::vector<std::string>& env) {
        const Clock::time_point start = Clock::now();
        const auto r = RunProcess({KELVO_CLI_PATH, "search", kKeyword}, env, 60s);
        if (r.exitCode != 0) return -1.0;
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    // The first searches fetch the data file and record the page's items for the day.
    if (search(with[0]) < 0 || search(off[0]) < 0) return std::nullopt;
    std::vector<double> added;
    std::vector<double> without;
    for (int pair = 0; pair < 201; ++pair) {
        const int m = pair % 2;
        const bool historyFirst = pair / 2 % 2 == 0;
        const double first = search(historyFirst ? with[m] : off[m]);
        const double second = search(historyFirst ? off[m] : with[m]);
        if (first < 0 || second < 0) return std::nullopt;
        without.push_back(historyFirst ? second : first);
        added.push_back((historyFirst ? first : second) - without.back());
    }
    return Median(added) / Median(without);
}

}  // namespace
}  // namespace kelvo::bench

int main(int argc, char** argv) {
    using namespace kelvo::bench;
    ::setenv("no_proxy", "*", 1);  // the in-process search talks to loopback only
    Market market;
    Market slowStatus;
    if (!StartMarket(market, "plain") ||
        !StartMarket(slowStatus, "slow", {"--fault", "status=slow"})) {
        std::fputs("bench_search: kelvo-market did not start\n", stderr);
        return 1;
    }
    g_market = &market;
    HistoryStore history;
    g_history = &history;
    // Whatever happens, nothing of the benchmark stays in the temporary directory.
    struct Cleanup {
        std::vector<std::filesystem::path> dirs;
        ~Cleanup() {
            for (const auto& dir : dirs) std::filesystem::remove_all(dir);
        }
    } cleanup{{market.root, slowStatus.root}};
    const Clock::time_point built = Clock::now();
    const bool historyBuilt = BuildHistory(history, market);
    cleanup.dirs.push_back(history.dir);
    if (!historyBuilt) {
        std::fputs("bench_search: the price history could not be built\n", stderr);
        return 1;
    }
    std::fprintf(stderr, "bench_search: history of 1,000,000 records built in %.1f s\n",
                 std::chrono::duration<double>(Clock::now() - built).count());
    if (!WatchOneItem(market)) {
        std::fputs("bench_search: no catalog item could be watched\n", stderr);
        return 1;
    }
    RatioReporter reporter;
    RunWithRepetitions(argc, argv, reporter, 5);

    std::vector<double> stalls;
    for (int i = 0; i < 3; ++i) stalls.push_back(OwnerStallShare(slowStatus));
    std::sort(stalls.begin(), stalls.end());
    if (stalls.front() < 0) {
        std::fputs("bench_search: the in-process search gave no rows\n", stderr);
        return 1;
    }
    // The page's items at other prices: a yuan dearer each.
    std::vector<std::string> dearer;
    for (const kelvo::PriceSighting& item : history.pageItems) {
        dearer.push_back("--price");
        dearer.push_back(item.itemId + "=" + kelvo::FormatCents(item.priceCents + 100));
    }
    Market repriced;
    const bool repricedStarted = StartMarket(repriced, "repriced", std::move(dearer));
    cleanup.dirs.push_back(repriced.root);
    if (!repricedStarted) {
        std::fputs("bench_search: kelvo-market did not start\n", stderr);
        return 1;
    }
    const std::optional<double> historyShare = HistoryShare(history, market, repriced);
    if (!historyShare) {
        std::fputs("bench_search: a search with the price history failed\n", stderr);
        return 1;
    }
    for (Market* m : {&market, &slowStatus, &repriced}) m->process.reset();
    std::printf("%s\n", reporter.Ratio("search/curl", "Search", "Curl").c_str());
    std::printf("owner-stall/search=%.3f\n", stalls[stalls.size() / 2]);
    const double search = reporter.Median("Search");
    std::printf("longtitle/search=%.3f\n",
                search > 0 ? reporter.Median("LongTitle") / search : 0.0);
    std::printf("history/search=%.3f\n", 1 + *historyShare);
    std::printf("%s\n", reporter.Ratio("history-item/curl", "HistoryItem", "Curl").c_str());
    std::printf("%s\n", reporter.Ratio("watch-check/search", "WatchCheck", "ItemSearch").c_str());
    return 0;
}
