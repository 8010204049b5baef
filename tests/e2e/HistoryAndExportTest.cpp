// SPDX-License-Identifier: GPL-3.0-or-later
// The price history and the CSV export, as a user meets them: kelvo-market plays the marketplace,
// kelvo-cli searches twice with a price changed in between and sees the change, `history` shows
// and forgets what was remembered, and Python's csv module reads back what `search --csv` wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "data/PriceHistory.h"
#include "e2e/CliMarketTest.h"
#include "market/Catalog.h"
#include "search/PaidPrice.h"
#include "support/ChildProcess.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test_support::JsonField;
using test_support::JsonRows;
using test_support::ProcessResult;
using test_support::RunProcess;

// Returns the row text of the search result whose itemId field equals `itemId`, or an empty string
// when no row has it; callers treat empty as "not found".
std::string RowOf(const std::string& json, const std::string& itemId) {
    for (const std::string& row : JsonRows(json))
        if (JsonField(row, "itemId") == itemId) return row;
    return {};
}

// Adds nothing to the shared fixture: each test here calls StartMarket before Cli, except the
// unreadable-store test, which needs no marketplace.
class HistoryAndExportTest : public test_support::CliMarketTest {};

TEST_F(HistoryAndExportTest, ASecondSearchSeesAChangedPrice) {
    // The data directory starts empty, so the first search finds no earlier price for any row.
    StartMarket();
    const ProcessResult first = Cli({"search", m_keyword, "--json"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::vector<std::string> rows = JsonRows(first.out);
    // The test changes the first two rows' prices, so it needs at least two rows.
    ASSERT_GE(rows.size(), 2u);
    const std::string cheaper = JsonField(rows[0], "itemId");
    const std::string dearer = JsonField(rows[1], "itemId");
    const std::string cheaperWas = JsonField(rows[0], "priceNumber");
    const std::string dearerWas = JsonField(rows[1], "priceNumber");
    // Kelvo's own numbers are JSON numbers; the page's cells stay strings.
    EXPECT_NE(rows[0].find("\"priceTrend\": 0,"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("\"previousPrice\": null,"), std::string::npos) << rows[0];
    // With an empty store, the lowest price recorded is the price just seen.
    EXPECT_NE(rows[0].find("\"lowestPrice\": " + cheaperWas + ","), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("\"priceNumber\": \"" + cheaperWas + "\""), std::string::npos);
    for (const std::string& row : rows) {
        EXPECT_EQ(JsonField(row, "priceTrend"), "0");
        EXPECT_EQ(JsonField(row, "previousPrice"), "");  // the store was empty
        EXPECT_EQ(JsonField(row, "lowestPrice"), JsonField(row, "priceNumber"));
    }

    // Prices go through cents: for example "12.00" parses to 1200, and 1200 - 150 = 1050 formats
    // as "10.50"; the dearer item rises by 10.00 the same way.
    const std::string cheaperNow = FormatCents(ParseCents(cheaperWas).value_or(0) - 150);
    const std::string dearerNow = FormatCents(ParseCents(dearerWas).value_or(0) + 1000);
    // Restarting replaces only the marketplace process; m_root / "data" keeps the first search's
    // records.
    StartMarket({"--price", cheaper + "=" + cheaperNow, "--price", dearer + "=" + dearerNow});
    // Rows are found by itemId through RowOf, so the sort order here does not affect the checks.
    const ProcessResult second = Cli({"search", m_keyword, "--json", "--sort", "page"});
    ASSERT_EQ(second.exitCode, 0) << second.err;

    const std::string down = RowOf(second.out, cheaper);
    ASSERT_FALSE(down.empty()) << second.out;
    EXPECT_EQ(JsonField(down, "priceNumber"), cheaperNow);
    // The price fell, so the trend is -1 and the previous price is the first search's price, which
    // is also now the highest.
    EXPECT_EQ(JsonField(down, "priceTrend"), "-1");
    EXPECT_EQ(JsonField(down, "previousPrice"), cheaperWas);
    EXPECT_EQ(JsonField(down, "lowestPrice"), cheaperNow);
    EXPECT_EQ(JsonField(down, "highestPrice"), cheaperWas);
    // Both searches ran the same day, so the lowest price's day and the previous price's day
    // match.
    EXPECT_EQ(JsonField(down, "lowestDay"), JsonField(down, "previousDay"));  // both today

    const std::string up = RowOf(second.out, dearer);
    ASSERT_FALSE(up.empty()) << second.out;
    EXPECT_EQ(JsonField(up, "priceTrend"), "1");
    EXPECT_EQ(JsonField(up, "lowestPrice"), dearerWas);
    EXPECT_EQ(JsonField(up, "highestPrice"), dearerNow);
    // Items without a --price override keep their price, so at least one row must report no
    // change.
    int unchanged = 0;
    for (const std::string& row : JsonRows(second.out))
        unchanged += JsonField(row, "priceTrend") == "0";
    EXPECT_GE(unchanged, 1);

    // The store keeps one record for the day with its lowest, highest and last price.
    const ProcessResult history = Cli({"history", cheaper, "--json"});
    ASSERT_EQ(history.exitCode, 0) << history.err;
    // Two searches on one day fold into a single daily record rather than two.
    EXPECT_EQ(JsonRows(history.out).size(), 1u) << history.out;
    EXPECT_NE(history.out.find("\"lowest\": " + cheaperNow + ","), std::string::npos)
        << history.out;  // numbers, no longer strings
    EXPECT_NE(history.out.find("\"highest\": " + cheaperWas + ","), std::string::npos);
    EXPECT_NE(history.out.find("\"last\": " + cheaperNow + ","), std::string::npos);
    const ProcessResult table = Cli({"history", cheaper});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find(cheaperNow), std::string::npos) << table.out;

    // Forgetting everything.
    const ProcessResult clear = Cli({"history", "--clear"});
    // `history --clear` takes no item id; a later test shows that form is a usage error.
    ASSERT_EQ(clear.exitCode, 0) << clear.err;
    const ProcessResult after = Cli({"history", cheaper, "--json"});
    // Asking for an item after clearing fails with exit code 1 and a message on stderr, not an
    // empty table.
    EXPECT_EQ(after.exitCode, 1) << after.err;  // nothing remembered: an error with the reason
    EXPECT_EQ(after.out, "");
    EXPECT_EQ(after.err, "kelvo-cli: the price history holds no record of item " + cheaper + "\n");
}

TEST_F(HistoryAndExportTest, RecordingOffLeavesNoStore) {
    StartMarket();
    // Cli keeps a caller's setting over the marketplace's setting of the same name, so this
    // replaces the empty KELVO_HISTORY that StartMarket added.
    const ProcessResult r = Cli({"search", m_keyword, "--json"}, {"KELVO_HISTORY=off"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> rows = JsonRows(r.out);
    ASSERT_FALSE(rows.empty());
    // With recording off, the trend is expected to be left out of the row rather than shown as
    // zero.
    EXPECT_EQ(JsonField(rows[0], "priceTrend"), "<missing>");
    EXPECT_NE(JsonField(rows[0], "paidPrice"), "");  // the paid price does not need the history
    EXPECT_FALSE(std::filesystem::exists(m_root / "data" / kPriceHistoryFileName));

    // Each command line is a usage error: history without an item, --clear with an item or with
    // --json, --json together with --csv, and an unknown sort key.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"history"},
                                                  {"history", "--clear", "12345678"},
                                                  {"history", "--clear", "--json"},
                                                  {"search", m_keyword, "--json", "--csv"},
                                                  {"search", m_keyword, "--sort", "cheapest"}}) {
        // Shadows the outer result; every one of these runs must exit with 2 and a "kelvo-cli: "
        // message.
        const ProcessResult r = Cli(wrong);
        EXPECT_EQ(r.exitCode, 2) << wrong.back();
        EXPECT_TRUE(r.err.starts_with("kelvo-cli: ")) << r.err;
    }
}

TEST_F(HistoryAndExportTest, AFileSizeLimitFailsTheHistoryNotTheSearch) {
    StartMarket();
    ASSERT_EQ(Cli({"search", m_keyword, "--json"}).exitCode, 0);
    const std::filesystem::path store = m_root / "data" / kPriceHistoryFileName;
    // The first search left a write-ahead log beside the store; its size sets the limit below.
    const std::uintmax_t logSize = std::filesystem::file_size(store.string() + "-wal");
    ASSERT_GT(logSize, 512u);
    // The next search's first write to the log goes past the limit (`ulimit -f` counts blocks
    // of 512 bytes).
    const std::string limit = std::to_string(logSize / 512);
    // "sh" becomes $0 and the rest become "$@"; exec replaces the shell, so kelvo-cli runs under
    // the limit and its exit code is returned.
    std::vector<std::string> limited = {
        "/bin/sh", "-c",           "ulimit -f " + limit + " && exec \"$@\"",
        "sh",      KELVO_CLI_PATH, "search",
        m_keyword, "--json"};
    // Runs with the marketplace settings directly, since the command is the shell and not Cli's
    // kelvo-cli line.
    const ProcessResult r = RunProcess(limited, m_env, 120s);
    // Failing to record the history must not fail the search itself.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(JsonRows(r.out).size(), 2u);

    // The store took no harm: the next search records as before.
    const ProcessResult after = Cli({"search", m_keyword, "--json"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    const std::vector<std::string> rows = JsonRows(after.out);
    ASSERT_FALSE(rows.empty());
    // The previous price equals the current one, so the first search's record survived the failed
    // write.
    EXPECT_EQ(JsonField(rows[0], "previousPrice"), JsonField(rows[0], "priceNumber"));
    // No file in the data directory may carry ".corrupt-" in its name; the store was not set
    // aside.
    for (const auto& entry : std::filesystem::directory_iterator(m_root / "data"))
        EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos)
            << entry.path();
}

TEST_F(HistoryAndExportTest, AStoreThatCannotBeReadIsAnError) {
    // A relative link named "loop" that points at itself, so any path through it can never
    // resolve.
    std::filesystem::create_directory_symlink("loop", m_root / "loop");
    const std::filesystem::path locked = m_root / "locked";
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // Root reads a directory whatever its mode says.
    std::vector<std::filesystem::path> unreadable = {m_root / "loop"};
    // A directory with no permissions stops only users other than root.
    if (::geteuid() != 0) unreadable.push_back(locked);
    for (const std::filesystem::path& dir : unreadable) {
        SCOPED_TRACE(dir.string());
        // KELVO_DATA_DIR points the store at the unreadable directory; the run must fail with exit
        // code 1 and print nothing on stdout.
        const ProcessResult r = Cli({"history", "12345678"}, {"KELVO_DATA_DIR=" + dir.string()});
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Restores the mode so the temporary directory can be removed afterwards.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(HistoryAndExportTest, CsvReadsBackAsTheSameRows) {
    StartMarket();
    const ProcessResult json = Cli({"search", m_keyword, "--json", "--sort", "paid"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // Same search and same "paid" sort as the JSON run, so the script can pair rows by position.
    const ProcessResult csv = Cli({"search", m_keyword, "--csv", "--sort", "paid"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // The byte-order mark lets spreadsheet programs recognise the file as UTF-8.
    ASSERT_TRUE(csv.out.starts_with("\xEF\xBB\xBF")) << "no byte-order mark";
    std::ofstream(m_root / "rows.json", std::ios::binary) << json.out;
    std::ofstream(m_root / "rows.csv", std::ios::binary) << csv.out;

    // Python reads the CSV as spreadsheet programs do (UTF-8 behind a byte-order mark, RFC 4180
    // quoting) and compares every cell with the JSON of the same search; the history's fields
    // differ between the two runs and are only checked for presence.
    const char* script = R"(
import csv, json, sys
rows = json.load(open(sys.argv[1], encoding='utf-8'))['rows']
raw = open(sys.argv[2], 'rb').read()
assert raw.startswith(b'\xef\xbb\xbf') and raw.endswith(b'\r\n'), raw[-10:]
with open(sys.argv[2], encoding='utf-8-sig', newline='') as f:
    records = list(csv.reader(f))
header, body = records[0], records[1:]
cells = list(rows[0].keys())[:20]
assert header[:20] == cells, header
# The page's nineteen cells are strings; Kelvo's own numbers are numbers (or null).
assert all(isinstance(r[name], str) for r in rows for name in cells[:19])
assert all(isinstance(r['paidPrice'], float) for r in rows), [r['paidPrice'] for r in rows]
assert all(isinstance(r['priceTrend'], int) for r in rows)
assert all(r['previousPrice'] is None or isinstance(r['previousPrice'], float) for r in rows)
assert 'priceTrend' in header and 'lowestPrice' in header, header
assert len(body) == len(rows), (len(body), len(rows))
paid = []
for row, record in zip(rows, body):
    assert len(record) == len(header), record
    for i, name in enumerate(cells):
        value = row[name] if isinstance(row[name], str) else '' if row[name] is None else '%.2f' % row[name]
        assert record[i] == value, (name, record[i], row[name])
    paid.append(float(record[header.index('paidPrice')]))
assert paid == sorted(paid), paid
multiline = sum('\r\n' in r[header.index('priceText')] for r in body)
commas = sum(',' in r[header.index('title')] for r in body)
print(len(body), multiline, commas)
)";
    // The two file paths reach the script as sys.argv[1] and sys.argv[2]; the environment is
    // empty.
    const ProcessResult python =
        RunProcess({"/usr/bin/python3", "-c", script, (m_root / "rows.json").string(),
                    (m_root / "rows.csv").string()},
                   {}, 60s);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    int count = 0, multiline = 0, commas = 0;
    // The script's last line prints the row count, the two-line price cells and the titles
    // containing commas.
    ASSERT_EQ(std::sscanf(python.out.c_str(), "%d %d %d", &count, &multiline, &commas), 3)
        << python.out;
    EXPECT_GT(count, 10);
    // A cell holding "\r\n" came back as one field, so the quoting kept line breaks inside values.
    EXPECT_GT(multiline, 0);  // two-line cells came back as one field each
    EXPECT_GT(commas, 0);     // titles with commas too
}

}  // namespace
}  // namespace kelvo
