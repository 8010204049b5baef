// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowPrinter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "TextWidth.h"
#include "search/CsvText.h"
#include "search/RowWords.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

namespace {

// A cell's two lines side by side, and every other control character (a lone carriage return or
// line feed, a tab, an escape sequence's start, C1 controls) shown as kControlPlaceholder, as the
// code page shows what it cannot hold: page text never moves the cursor, colours the terminal or
// starts a row.
std::string OneLine(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // Splits at each CRLF and joins the pieces with " / ": "a\r\nb" gives "a / b". When no CRLF is
    // left, find returns npos and substr takes the rest, so the last piece always gets in.
    for (std::size_t from = 0;;) {
        const std::size_t crlf = utf8.find("\r\n", from);
        out += WithoutControls(utf8.substr(from, crlf - from));
        if (crlf == std::string_view::npos) return out;
        out += " / ";
        from = crlf + 2;
    }
}

// Only spaces are trimmed, first at the end and then at the start; a cell of spaces alone becomes
// empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Converts the GBK cell to UTF-8 before flattening, so control characters and widths are judged on
// UTF-8 text.
std::string Cell(const ItemRecord& row, Cell cell) {
    return Trimmed(OneLine(GbkToUtf8(row[cell])));
}

// Whether `history` goes beside `rows`: one entry per row.
bool WithHistory(const std::vector<ItemRecord>& rows, const std::vector<RowHistory>& history) {
    // A history whose size differs from the rows is left out entirely rather than paired with the
    // wrong rows.
    return !history.empty() && history.size() == rows.size();
}

// The history's fields of one row as text, in the order of kHistoryFieldNames.
std::vector<std::string> HistoryFields(const RowHistory& h) {
    // PrintRowJson and PrintRowCsv pair these values with kHistoryFieldNames by index, so the two
    // orders must stay the same.
    return {std::to_string(h.trend), h.previousPrice, h.previousDay, h.lowestPrice, h.lowestDay,
            h.highestPrice,          h.highestDay};
}

// Which of kHistoryFieldNames are numbers in the JSON.
bool IsNumberField(std::string_view name) { return !name.ends_with("Day"); }

// The table's columns, in order.
enum Column {
    kScoreColumn,
    kPriceColumn,
    kShippingColumn,
    kRebateColumn,
    kPaidColumn,
    kTitleColumn,
    kSellerColumn,
    kSalesColumn,
    kBadgesColumn,
    // Sizes kHeaders, kRightAligned and each table line; a new column needs an entry in each of
    // them and a cell in LayoutRowTable.
    kColumnCount
};
constexpr std::string_view kHeaders[kColumnCount] = {"score", "price",  "ship",  "rebate", "paid",
                                                     "title", "seller", "sales", "badges"};
// The numeric columns are right-aligned; the rebate is text and goes left.
constexpr bool kRightAligned[kColumnCount] = {true,  true,  true,  false, true,
                                              false, false, false, false};
constexpr int kMinTitleWidth = 12;
constexpr int kLastTitleWidth = 5;  // the header's width

// The legend's entries: the mark, a long and a short explanation.
struct LegendEntry {
    std::string mark;  // UTF-8
    std::string_view longText;
    std::string_view shortText;
};

// The order here is the order of the legend; badge letters are converted to UTF-8 so they can be
// compared with the UTF-8 badge text built in Legend.
std::vector<LegendEntry> AllLegendEntries() {
    const auto badge = [](Badge b, std::string_view longText, std::string_view shortText) {
        return LegendEntry{GbkToUtf8(BadgeWordsOf(b).letter), longText, shortText};
    };
    return {
        {"*", "seller online", "online"},
        badge(Badge::Mall, "mall shop", "mall"),
        badge(Badge::Consumer, "consumer protection", "insured"),
        badge(Badge::SevenDays, "7-day returns", "7-day"),
        badge(Badge::Repair, "30-day repair", "repair"),
        badge(Badge::Genuine, "genuine goods", "genuine"),
        badge(Badge::FakeRefund, "pays 3x for a fake", "3x-fake"),
        badge(Badge::Inspection, "third-party inspection", "checked"),
    };
}

// One legend line for the marks the rows show (the badges only `withBadges`); empty when they
// show none. The long form ("legend: * seller online, 商 mall shop, ...") when it fits `width`
// (or without one), else the compact one ("*=online 商=mall ...").
std::string Legend(const std::vector<ItemRecord>& rows, std::optional<int> width, bool withBadges) {
    bool online = false;
    std::string badges;
    for (const ItemRecord& row : rows) {
        online = online || row[kOnlineFlag] == "1";
        if (withBadges) badges += GbkToUtf8(row[kProtectionCodes]);
    }
    std::vector<LegendEntry> shown;
    for (LegendEntry& entry : AllLegendEntries()) {
        const bool present =
            entry.mark == "*" ? online : badges.find(entry.mark) != std::string::npos;
        if (present) shown.push_back(std::move(entry));
    }
    if (shown.empty()) return {};
    auto build = [&](bool longForm) {
        std::string line = longForm ? "legend: " : "";
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (i) line += longForm ? ", " : " ";
            line += shown[i].mark + (longForm ? " " : "=");
            line += longForm ? shown[i].longText : shown[i].shortText;
        }
        return line;
    };
    std::string line = build(true);
    // Only the long form is measured; the compact form is used even when it is still wider than
    // `width`.
    if (width && DisplayWidth(line) > *width) line = build(false);
    return line;
}

std::string Pad(const std::string& text, int width, bool right) {
    // Measured in display columns; text wider than `width` gets no fill and is not cut.
    const int fill = std::max(0, width - DisplayWidth(text));
    return right ? std::string(fill, ' ') + text : text + std::string(fill, ' ');
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, std::string_view text) {
    // JSON's number without exponent: -?(0|[1-9][0-9]*)(\.[0-9]+)?
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    if (i < text.size() && text[i] == '-') ++i;
    const std::size_t intStart = i;
    const std::size_t intDigits = digits();
    // Needs at least one integer digit and no leading zero: "0.5" passes, "007" and "-" fail.
    bool valid = intDigits > 0 && !(intDigits > 1 && text[intStart] == '0');
    if (valid && i < text.size() && text[i] == '.') {
        ++i;
        // A point must be followed by digits, so "1." fails.
        valid = digits() > 0;
    }
    // Anything left over fails the whole text, as in "1e3", "+1" or "12 "; an empty text fails at
    // the digits, so it too gives null.
    valid = valid && i == text.size();
    out += valid ? text : std::string_view("null");
}

const std::vector<std::string_view> kHistoryFieldNames = {
    "priceTrend", "previousPrice", "previousDay", "lowestPrice",
    "lowestDay",  "highestPrice",  "highestDay"};

std::vector<std::string> LayoutRowTable(const std::vector<ItemRecord>& rows,
                                        std::optional<int> width) {
    using Line = std::array<std::string, kColumnCount>;
    // The cells of every row, by column.
    std::vector<Line> cells;
    cells.reserve(rows.size());
    for (const ItemRecord& row : rows) {
        // The seller gets "* " when online, else two spaces, so the names line up with or without
        // the mark.
        cells.push_back({Cell(row, kScore), Cell(row, kPriceNumber), Cell(row, kShippingFee),
                         Cell(row, kRebateText), Cell(row, kPaidPrice), Cell(row, kTitle),
                         (row[kOnlineFlag] == "1" ? "* " : "  ") + Cell(row, kSellerNick),
                         Cell(row, kSalesText), Cell(row, kProtectionCodes)});
    }
    Line header;
    for (int c = 0; c < kColumnCount; ++c) header[c] = kHeaders[c];
    auto naturalWidth = [&](int c, const std::vector<Line>& lines) {
        int w = DisplayWidth(kHeaders[c]);
        for (const Line& line : lines) w = std::max(w, DisplayWidth(line[c]));
        return w;
    };
    bool shown[kColumnCount];
    int widths[kColumnCount];
    std::fill(std::begin(shown), std::end(shown), true);
    // Natural widths include the header, so no column is narrower than its header.
    for (int c = 0; c < kColumnCount; ++c) widths[c] = naturalWidth(c, cells);
    auto total = [&] {
        // Starts at -2 because n shown columns have n-1 two-space gaps: widths 5 and 3 give -2 + 7
        // + 5 = 10 = 5 + 2 + 3.
        int sum = -2;
        for (int c = 0; c < kColumnCount; ++c)
            if (shown[c]) sum += widths[c] + 2;
        return sum;
    };
    if (width && total() > *width) {
        // The title gives way first (down to kMinTitleWidth), then the sales text after whole
        // words; then, as a last resort, whole columns that other columns sum up or that matter
        // least (the shipping fee is in the paid price), each time the title taking what it
        // can; then the title again (down to kLastTitleWidth).
        const int titleWidth = widths[kTitleColumn];
        // Each fit starts from the title's natural width, so columns dropped later give their
        // space back to the title. It takes the whole excess from the title but stops at `floor`,
        // or at the natural width when that is smaller: a 40-column title with 20 columns too many
        // gets 20, and with 35 too many it stops at 12.
        auto fitTitle = [&](int floor) {
            widths[kTitleColumn] = titleWidth;
            const int least = std::min(titleWidth, floor);
            widths[kTitleColumn] = std::max(least, titleWidth - (total() - *width));
        };
        fitTitle(kMinTitleWidth);
        if (total() > *width) {
            // The sales column must lose what is still too much after the title's cut; the target
            // can reach zero or less.
            const int target = widths[kSalesColumn] - (total() - *width);
            for (Line& line : cells) {
                std::string cut = CutAtWord(line[kSalesColumn], target);
                // When no word cut fits the target, the shortest word cut is kept if it is
                // narrower than the attempt.
                if (DisplayWidth(cut) > target) {
                    std::string shortest = ShortestWordCut(line[kSalesColumn]);
                    if (DisplayWidth(shortest) < DisplayWidth(cut)) cut = std::move(shortest);
                }
                line[kSalesColumn] = std::move(cut);
            }
            // Recomputed from the cut cells; the header still keeps it at least as wide as
            // "sales".
            widths[kSalesColumn] = naturalWidth(kSalesColumn, cells);
            fitTitle(kMinTitleWidth);
        }
        // Columns go one at a time, and only while the line is still too wide; the title is
        // refitted after each one.
        for (const Column dropped : {kShippingColumn, kScoreColumn, kBadgesColumn, kSalesColumn}) {
            if (total() <= *width) break;
            shown[dropped] = false;
            fitTitle(kMinTitleWidth);
        }
        if (total() > *width) fitTitle(kLastTitleWidth);
        // Titles are cut only here, once their final width is known; when everything fitted at
        // first, nothing is cut.
        for (Line& line : cells)
            line[kTitleColumn] = CutToWidth(line[kTitleColumn], widths[kTitleColumn]);
    }
    auto render = [&](const Line& line) {
        std::string out;
        bool first = true;
        for (int c = 0; c < kColumnCount; ++c) {
            if (!shown[c]) continue;
            if (!first) out += "  ";
            first = false;
            out += Pad(line[c], widths[c], kRightAligned[c]);
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    };
    std::vector<std::string> lines;
    lines.push_back(render(header));
    for (const Line& line : cells) lines.push_back(render(line));
    // Badge marks are explained only while the badges column is shown; the online mark stays with
    // the seller column.
    std::string legend = Legend(rows, width, shown[kBadgesColumn]);
    if (!legend.empty()) lines.push_back(std::move(legend));
    return lines;
}

void PrintRowTable(std::FILE* out, const std::vector<ItemRecord>& rows, std::optional<int> width) {
    for (const std::string& line : LayoutRowTable(rows, width)) {
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
    }
}

std::optional<int> OutputWidth() {
    if (!isatty(STDOUT_FILENO)) return std::nullopt;
    winsize size{};
    // A terminal that reports zero columns falls back to COLUMNS; a value that is not a positive
    // number (atoi gives 0) is ignored, and 80 is used last.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        const int value = std::atoi(columns);
        if (value > 0) return value;
    }
    return 80;
}

void PrintRowJson(std::FILE* out, const std::vector<ItemRecord>& rows,
                  const std::vector<RowHistory>& history,
                  const std::vector<std::string>& warnings) {
    const bool withHistory = WithHistory(rows, history);
    std::string json = "{\"rows\": [";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The first row begins on a new line, and each later one after ",\n".
        json += r ? ",\n  {" : "\n  {";
        for (int cell = 0; cell < kCellCount; ++cell) {
            if (cell) json += ", ";
            AppendJsonString(json, kCellNames[cell]);
            json += ": ";
            // Only the paid price becomes a JSON number, read from the raw cell; a cell that is
            // not a plain decimal gives null.
            if (cell == kPaidPrice)
                AppendJsonNumber(json, rows[r].cells[cell]);
            else
                AppendJsonString(json, GbkToUtf8(rows[r].cells[cell]));
        }
        if (withHistory) {
            const std::vector<std::string> fields = HistoryFields(history[r]);
            for (std::size_t f = 0; f < fields.size(); ++f) {
                json += ", ";
                AppendJsonString(json, kHistoryFieldNames[f]);
                json += ": ";
                // The price fields and the trend become numbers; the day fields stay strings.
                if (IsNumberField(kHistoryFieldNames[f]))
                    AppendJsonNumber(json, fields[f]);
                else
                    AppendJsonString(json, fields[f]);
            }
        }
        json += '}';
    }
    // With no rows the array closes on the same line, as "[]".
    json += rows.empty() ? "]" : "\n]";
    json += ", \"warnings\": [";
    for (std::size_t w = 0; w < warnings.size(); ++w) {
        if (w) json += ", ";
        AppendJsonString(json, warnings[w]);
    }
    json += "]}\n";
    std::fputs(json.c_str(), out);
}

void PrintRowCsv(std::FILE* out, const std::vector<ItemRecord>& rows,
                 const std::vector<RowHistory>& history) {
    const bool withHistory = WithHistory(rows, history);
    // The header holds the cell names, with the history names only when a history goes with every
    // row, so it matches each record below.
    std::vector<std::string> fields(kCellNames.begin(), kCellNames.end());
    if (withHistory)
        fields.insert(fields.end(), kHistoryFieldNames.begin(), kHistoryFieldNames.end());
    // The byte-order mark comes first, before the header.
    std::string csv(kUtf8Bom);
    csv += CsvRecord(fields);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The same vector is reused for each record; it is cleared so no earlier values are
        // carried over.
        fields.clear();
        for (const std::string& cell : rows[r].cells) fields.push_back(GbkToUtf8(cell));
        if (withHistory) {
            const std::vector<std::string> more = HistoryFields(history[r]);
            fields.insert(fields.end(), more.begin(), more.end());
        }
        csv += CsvRecord(fields);
    }
    std::fwrite(csv.data(), 1, csv.size(), out);
}

void PrintRows(const std::vector<ItemRecord>& rows, RowFormat format,
               const std::vector<RowHistory>& history, const std::vector<std::string>& warnings) {
    switch (format) {
        case RowFormat::Table:
            // Only the table is fitted to a width; JSON and CSV are never cut.
            PrintRowTable(stdout, rows, OutputWidth());
            break;
        case RowFormat::Json:
            PrintRowJson(stdout, rows, history, warnings);
            break;
        case RowFormat::Csv:
            PrintRowCsv(stdout, rows, history);
            break;
    }
}

}  // namespace kelvo::cli
