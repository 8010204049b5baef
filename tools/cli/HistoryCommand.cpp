// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli history: what the price history in the data directory remembers of one item, as the
// price chart shows it (a line per day: the day's lowest, highest and last price, the last
// shipping fee, cash-back and sales, and the paid price; then the lowest price ever), or, with
// --clear, forgetting everything. Reading works whatever KELVO_HISTORY says.
// An item the history holds nothing of is an error (exit 1, the reason on stderr), and so is a
// history that cannot be read.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "Arguments.h"
#include "Commands.h"
#include "RowPrinter.h"
#include "data/DataDirectory.h"
#include "data/PriceHistory.h"
#include "search/PaidPrice.h"
#include "search/PriceSeries.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

namespace {

// A table cell of money or a count that may be absent: "-" then. The text lives in `buffer`:
// an item watched for years has thousands of lines.
std::string_view MoneyCell(const std::optional<std::int64_t>& cents,
                           char (&buffer)[kCentsTextSize]) {
    return cents ? FormatCents(*cents, buffer) : std::string_view("-");
}

std::string_view CountCell(const std::optional<std::int64_t>& count,
                           char (&buffer)[kCentsTextSize]) {
    if (!count) return "-";
    const char* end = std::to_chars(buffer, buffer + kCentsTextSize, *count).ptr;
    return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

// A JSON value: the text as a JSON string, or null when empty.
std::string JsonValue(const std::string& text) {
    if (text.empty()) return "null";
    std::string out;
    AppendJsonString(out, text);
    return out;
}

// A JSON number of money ("19.90"), or null.
std::string JsonMoney(const std::optional<std::int64_t>& cents) {
    return cents ? FormatCents(*cents) : std::string("null");
}

std::string JsonCount(const std::optional<std::int64_t>& count) {
    return count ? std::to_string(*count) : std::string("null");
}

// One line of the table: each field but the last left-aligned in its width (a longer one runs
// on), one space between them.
void AppendLine(std::string& out, std::initializer_list<std::string_view> fields) {
    static constexpr std::size_t kWidths[] = {11, 10, 10, 10, 9, 9, 9};
    std::size_t i = 0;
    for (const std::string_view field : fields) {
        out += field;
        if (i == std::size(kWidths)) break;
        if (field.size() < kWidths[i]) out.append(kWidths[i] - field.size(), ' ');
        out += ' ';
        ++i;
    }
    out += '\n';
}

void PrintTable(const PriceSeries& series) {
    // The lines are put together and written at once: an item watched for years has thousands.
    std::string out;
    out.reserve(90 * (series.points.size() + 2));
    // The paid price comes last, so that the columns before it stay where they were.
    AppendLine(out, {"day", "lowest", "highest", "last", "shipping", "rebate", "sales", "paid"});
    for (const PricePoint& p : series.points) {
        const PriceRecord& r = p.record;
        char lowest[kCentsTextSize], highest[kCentsTextSize], last[kCentsTextSize],
            shipping[kCentsTextSize], rebate[kCentsTextSize], sales[kCentsTextSize],
            paid[kCentsTextSize];
        AppendLine(out, {r.day, FormatCents(r.lowestCents, lowest),
                         FormatCents(r.highestCents, highest), FormatCents(r.lastCents, last),
                         MoneyCell(r.shippingCents, shipping), MoneyCell(r.rebateCents, rebate),
                         CountCell(r.sales, sales), FormatCents(p.paidCents, paid)});
    }
    out += "lowest ever: " + FormatCents(series.lowestCents) + " on " + series.lowestDay + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void PrintJson(const std::string& itemIdUtf8, const PriceSeries& series) {
    std::string json = "{\"itemId\": ";
    AppendJsonString(json, itemIdUtf8);  // the item id as given
    json += ", \"lowestPrice\": " + JsonMoney(series.lowestCents);
    json += ", \"lowestDay\": " + JsonValue(series.lowestDay);
    json += ", \"records\": [";
    for (std::size_t i = 0; i < series.points.size(); ++i) {
        const PricePoint& p = series.points[i];
        const PriceRecord& r = p.record;
        json += i ? ",\n  {" : "\n  {";
        json += "\"day\": " + JsonValue(r.day);
        json += ", \"lowest\": " + JsonMoney(r.lowestCents);
        json += ", \"highest\": " + JsonMoney(r.highestCents);
        json += ", \"last\": " + JsonMoney(r.lastCents);
        json += ", \"shipping\": " + JsonMoney(r.shippingCents);
        json += ", \"rebate\": " + JsonMoney(r.rebateCents);
        json += ", \"sales\": " + JsonCount(r.sales);
        json += ", \"paid\": " + JsonMoney(p.paidCents);
        json += '}';
    }
    json += "\n]}\n";
    std::fputs(json.c_str(), stdout);
}

// The line for stderr when the store could not give an item's records (exit 1). The place for
// the store's own reason: PriceHistory::Records says only "could not read" today (nothing);
// when the store reports why (a damaged file, a newer layout, a lock held too long), append it
// here.
std::string UnreadableHistory(const PriceHistory& history) {
    return "cannot read the price history " + history.File().string();
}

}  // namespace

int RunHistory(int argc, char** argv) {
    static constexpr OptionSpec kOptions[] = {{"--json", ""}, {"--clear", ""}};
    static constexpr Syntax kSyntax{"history", kOptions, "ITEM-ID", 0, 1, "one item at a time"};
    Arguments args;
    if (const int status = ReadArguments(kSyntax, argc, argv, args); status >= 0) return status;
    const bool json = args.Has("--json");
    const bool clear = args.Has("--clear");
    if (clear && !args.operands.empty())
        return UsageError("history", "--clear takes no ITEM-ID (it forgets every item)");
    if (clear && json) return UsageError("history", "--clear cannot be used with --json");
    if (!clear && args.operands.empty()) return UsageError("history", "missing ITEM-ID");
    const char* itemId = clear ? nullptr : args.operands[0].c_str();

    const std::filesystem::path dataDirectory = DataDirectory();
    if (dataDirectory.empty()) {
        std::fputs("kelvo-cli: no data directory (set KELVO_DATA_DIR or HOME)\n", stderr);
        return kExitNothing;
    }
    PriceHistory history(dataDirectory / kPriceHistoryFileName);
    if (clear) {
        if (!history.Clear()) {
            std::fprintf(stderr, "kelvo-cli: cannot clear the price history %s\n",
                         history.File().c_str());
            return kExitNothing;
        }
        return kExitOk;
    }
    const std::optional<PriceSeries> series = LoadPriceSeries(history, Utf8ToGbk(itemId));
    if (!series) {
        std::fprintf(stderr, "kelvo-cli: %s\n", UnreadableHistory(history).c_str());
        return kExitNothing;
    }
    if (series->points.empty()) {
        std::fprintf(stderr, "kelvo-cli: the price history holds no record of item %s\n", itemId);
        return kExitNothing;
    }
    if (json) {
        PrintJson(itemId, *series);
    } else {
        PrintTable(*series);
    }
    return kExitOk;
}

}  // namespace kelvo::cli
