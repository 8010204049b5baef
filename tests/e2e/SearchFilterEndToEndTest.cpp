// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli search's filters on the bundled marketplace: the table, the JSON and the CSV show
// exactly the rows the core's filter keeps of the unfiltered search; a filter that hides every
// row and a malformed value end with their exit statuses.
#include <gtest/gtest.h>

#include <set>

#include "e2e/CliMarketTest.h"
#include "search/PaidPrice.h"
#include "search/ResultFilter.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

using test_support::JsonField;
using test_support::JsonRows;
using test_support::ProcessResult;

// A row of `search --json` back as the core holds it (GBK cells, the paid price as the list
// shows money).
ItemRecord RecordOf(const std::string& json) {
    ItemRecord row;
    for (int cell = 0; cell < kCellCount; ++cell)
        row.cells[static_cast<std::size_t>(cell)] =
            Utf8ToGbk(JsonField(json, std::string(kCellNames[static_cast<std::size_t>(cell)])));
    if (const std::optional<std::int64_t> paid = ParseCents(row[kPaidPrice]))
        row[kPaidPrice] = FormatCents(*paid);
    return row;
}

class SearchFilterEndToEndTest : public test_support::CliMarketTest {};

TEST_F(SearchFilterEndToEndTest, EveryFormatShowsTheRowsTheFilterKeeps) {
    StartMarket();
    const ProcessResult all = Cli({"search", m_keyword, "--json"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    std::vector<ItemRecord> rows;
    for (const std::string& json : JsonRows(all.out)) rows.push_back(RecordOf(json));
    ASSERT_GT(rows.size(), 10u);

    // Online sellers up to the middle paid price: some rows go, some stay.
    std::vector<std::int64_t> paid;
    for (const ItemRecord& row : rows)
        if (const auto cents = ParseCents(row[kPaidPrice])) paid.push_back(*cents);
    ASSERT_FALSE(paid.empty());
    std::nth_element(paid.begin(), paid.begin() + paid.size() / 2, paid.end());
    const std::string middle = FormatCents(paid[paid.size() / 2]);
    FilterChoice choice;
    choice.online = true;
    choice.maxPaidCents = paid[paid.size() / 2];
    const ResultFilter filter(choice);
    std::vector<std::string> expected;
    std::set<std::string> shownTitles, hiddenTitles;
    for (const ItemRecord& row : rows) {
        (filter.Matches(row) ? shownTitles : hiddenTitles).insert(GbkToUtf8(row[kTitle]));
        if (filter.Matches(row)) expected.push_back(row[kItemId]);
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_LT(expected.size(), rows.size());

    const std::vector<std::string> options = {"--online", "--max-paid", middle};
    auto run = [&](std::vector<std::string> format) {
        std::vector<std::string> args = {"search", m_keyword, "--sort", "page"};
        args.insert(args.end(), format.begin(), format.end());
        args.insert(args.end(), options.begin(), options.end());
        return Cli(args);
    };
    const ProcessResult json = run({"--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    std::vector<std::string> ids;
    for (const std::string& row : JsonRows(json.out)) ids.push_back(JsonField(row, "itemId"));
    std::vector<std::string> allIds;
    for (const ItemRecord& row : rows) allIds.push_back(row[kItemId]);
    // The unfiltered run was in smart order; compare as sets in the page's order.
    std::sort(ids.begin(), ids.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);

    const ProcessResult csv = run({"--csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    for (const std::string& id : allIds) {
        const bool shown = std::binary_search(expected.begin(), expected.end(), id);
        EXPECT_EQ(csv.out.find("\r\n" + id + ",") != std::string::npos, shown) << id;
    }

    const ProcessResult table = run({});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    for (const std::string& title : shownTitles)
        EXPECT_NE(table.out.find(title), std::string::npos) << title;
    for (const std::string& title : hiddenTitles) {
        if (shownTitles.contains(title)) continue;  // another row shows the same title
        EXPECT_EQ(table.out.find(title), std::string::npos) << title;
    }
}

TEST_F(SearchFilterEndToEndTest, HidingEveryRowAndBadValuesSaySo) {
    StartMarket();
    const ProcessResult none = Cli({"search", m_keyword, "--contains", "zzqqxx", "--json"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("kelvo-cli: no rows match the filters"), std::string::npos) << none.err;

    const ProcessResult bad = Cli({"search", m_keyword, "--min-paid", "12,5"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("'12,5'"), std::string::npos) << bad.err;

    const ProcessResult crossed = Cli({"search", m_keyword, "--min-paid=20", "--max-paid=10"});
    EXPECT_EQ(crossed.exitCode, 2);
    EXPECT_NE(crossed.err.find("--min-paid 20 is above --max-paid 10"), std::string::npos)
        << crossed.err;
}

}  // namespace
}  // namespace kelvo
