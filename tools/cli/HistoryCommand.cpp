// kelvo-cli history: what the price history in the data directory remembers of one item (a line
// per day: the day's lowest, highest and last price, and the last shipping fee, cash-back and
// sales), or, with --clear, forgetting everything. Reading works whatever KELVO_HISTORY says.
#include <cstdio>
#include <cstring>
#include <string>

#include "Commands.h"
#include "RowPrinter.h"
#include "data/DataDirectory.h"
#include "data/PriceHistory.h"
#include "search/PaidPrice.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

namespace {

std::string Money(const std::optional<std::int64_t>& cents) {
    return cents ? FormatCents(*cents) : std::string();
}

std::string Count(const std::optional<std::int64_t>& count) {
    return count ? std::to_string(*count) : std::string();
}

// A JSON value: the text as a JSON string, or null when empty.
std::string JsonValue(const std::string& text) {
    if (text.empty()) return "null";
    std::string out;
    AppendJsonString(out, text);
    return out;
}

void PrintTable(const std::vector<PriceRecord>& records) {
    std::printf("%-11s %-10s %-10s %-10s %-9s %-9s %s\n", "day", "lowest", "highest", "last",
                "shipping", "rebate", "sales");
    for (const PriceRecord& r : records) {
        auto dash = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
        std::printf("%-11s %-10s %-10s %-10s %-9s %-9s %s\n", r.day.c_str(),
                    FormatCents(r.lowestCents).c_str(), FormatCents(r.highestCents).c_str(),
                    FormatCents(r.lastCents).c_str(), dash(Money(r.shippingCents)).c_str(),
                    dash(Money(r.rebateCents)).c_str(), dash(Count(r.sales)).c_str());
    }
}

void PrintJson(const std::string& itemIdUtf8, const std::vector<PriceRecord>& records) {
    std::string json = "{\"itemId\": ";
    AppendJsonString(json, itemIdUtf8);  // the item id as given
    json += ", \"records\": [";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PriceRecord& r = records[i];
        json += i ? ",\n  {" : "\n  {";
        json += "\"day\": " + JsonValue(r.day);
        json += ", \"lowest\": " + JsonValue(FormatCents(r.lowestCents));
        json += ", \"highest\": " + JsonValue(FormatCents(r.highestCents));
        json += ", \"last\": " + JsonValue(FormatCents(r.lastCents));
        json += ", \"shipping\": " + JsonValue(Money(r.shippingCents));
        json += ", \"rebate\": " + JsonValue(Money(r.rebateCents));
        json += ", \"sales\": " + JsonValue(Count(r.sales));
        json += '}';
    }
    json += records.empty() ? "]}\n" : "\n]}\n";
    std::fputs(json.c_str(), stdout);
}

}  // namespace

int RunHistory(int argc, char** argv) {
    const char* itemId = nullptr;
    bool json = false;
    bool clear = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--clear") == 0) {
            clear = true;
        } else if (!itemId && argv[i][0] != '-' && argv[i][0] != '\0') {
            itemId = argv[i];
        } else {
            return UsageOf("history");
        }
    }
    if (clear == (itemId != nullptr) || (clear && json)) return UsageOf("history");

    const std::filesystem::path dataDirectory = DataDirectory();
    if (dataDirectory.empty()) {
        std::fputs("kelvo-cli: no data directory (set KELVO_DATA_DIR or HOME)\n", stderr);
        return 1;
    }
    PriceHistory history(dataDirectory / kPriceHistoryFileName);
    if (clear) {
        if (!history.Clear()) {
            std::fprintf(stderr, "kelvo-cli: cannot clear the price history %s\n",
                         history.File().c_str());
            return 1;
        }
        return 0;
    }
    const std::optional<std::vector<PriceRecord>> records = history.Records(Utf8ToGbk(itemId));
    if (!records) {
        std::fprintf(stderr, "kelvo-cli: cannot read the price history %s\n",
                     history.File().c_str());
        return 1;
    }
    if (json) {
        PrintJson(itemId, *records);
    } else {
        PrintTable(*records);
    }
    return 0;
}

}  // namespace kelvo::cli
