#include "RowPrinter.h"

#include <string>

#include "search/CsvText.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

namespace {

// The length of the UTF-8 sequence a byte starts.
int SequenceLength(unsigned char b) { return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

// The text cut to fit `columns` with at least one space after it, and padded to exactly that many.
std::string Column(const std::string& utf8, int columns) {
    std::string out;
    int width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const int length = SequenceLength(utf8[i]);
        const int w = length >= 3 ? 2 : 1;  // East Asian characters take two columns
        if (width + w > columns - 1) break;
        out.append(utf8, i, length);
        width += w;
        i += length;
    }
    return out + std::string(columns - width, ' ');
}

// A cell's two lines side by side, and every other control character (a lone carriage return or
// line feed, a tab, an escape sequence's start, C1 controls) shown as kControlPlaceholder, as the
// code page shows what it cannot hold: page text never moves the cursor, colours the terminal or
// starts a row.
std::string OneLine(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t from = 0;;) {
        const std::size_t crlf = utf8.find("\r\n", from);
        out += WithoutControls(utf8.substr(from, crlf - from));
        if (crlf == std::string_view::npos) return out;
        out += " / ";
        from = crlf + 2;
    }
}

std::string Cell(const ItemRecord& row, Cell cell) { return OneLine(GbkToUtf8(row[cell])); }

// The history's fields of one row, in the order of kHistoryFieldNames.
std::vector<std::string> HistoryFields(const RowHistory& h) {
    return {std::to_string(h.trend), h.previousPrice, h.previousDay, h.lowestPrice, h.lowestDay,
            h.highestPrice,          h.highestDay};
}

// Whether `history` goes beside `rows`: one entry per row.
bool WithHistory(const std::vector<ItemRecord>& rows, const std::vector<RowHistory>& history) {
    return !history.empty() && history.size() == rows.size();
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

const std::vector<std::string_view> kHistoryFieldNames = {
    "priceTrend", "previousPrice", "previousDay", "lowestPrice",
    "lowestDay",  "highestPrice",  "highestDay"};

void PrintRowTable(std::FILE* out, const std::vector<ItemRecord>& rows) {
    const std::string header = Column("score", 6) + Column("price", 10) + Column("shipping", 9) +
                               Column("rebate", 12) + Column("paid", 10) + Column("title", 48) +
                               Column("seller", 22) + Column("sales", 28) + "badges";
    std::fprintf(out, "%s\n", header.c_str());
    for (const ItemRecord& row : rows) {
        const std::string seller = (row[kOnlineFlag] == "1" ? "* " : "  ") + Cell(row, kSellerNick);
        const std::string line =
            Column(Cell(row, kScore), 6) + Column(Cell(row, kPriceNumber), 10) +
            Column(Cell(row, kShippingFee), 9) + Column(Cell(row, kRebateText), 12) +
            Column(Cell(row, kPaidPrice), 10) + Column(Cell(row, kTitle), 48) + Column(seller, 22) +
            Column(Cell(row, kSalesText), 28) + Cell(row, kProtectionCodes);
        std::fprintf(out, "%s\n", line.c_str());
    }
}

void PrintRowJson(std::FILE* out, const std::vector<ItemRecord>& rows,
                  const std::vector<RowHistory>& history) {
    const bool withHistory = WithHistory(rows, history);
    std::string json = "{\"rows\": [";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        json += r ? ",\n  {" : "\n  {";
        for (int cell = 0; cell < kCellCount; ++cell) {
            if (cell) json += ", ";
            AppendJsonString(json, kCellNames[cell]);
            json += ": ";
            AppendJsonString(json, GbkToUtf8(rows[r].cells[cell]));
        }
        if (withHistory) {
            const std::vector<std::string> fields = HistoryFields(history[r]);
            for (std::size_t f = 0; f < fields.size(); ++f) {
                json += ", ";
                AppendJsonString(json, kHistoryFieldNames[f]);
                json += ": ";
                AppendJsonString(json, fields[f]);
            }
        }
        json += '}';
    }
    json += rows.empty() ? "]}\n" : "\n]}\n";
    std::fputs(json.c_str(), out);
}

void PrintRowCsv(std::FILE* out, const std::vector<ItemRecord>& rows,
                 const std::vector<RowHistory>& history) {
    const bool withHistory = WithHistory(rows, history);
    std::vector<std::string> fields(kCellNames.begin(), kCellNames.end());
    if (withHistory)
        fields.insert(fields.end(), kHistoryFieldNames.begin(), kHistoryFieldNames.end());
    std::string csv(kUtf8Bom);
    csv += CsvRecord(fields);
    for (std::size_t r = 0; r < rows.size(); ++r) {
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
               const std::vector<RowHistory>& history) {
    switch (format) {
        case RowFormat::Table:
            PrintRowTable(stdout, rows);
            break;
        case RowFormat::Json:
            PrintRowJson(stdout, rows, history);
            break;
        case RowFormat::Csv:
            PrintRowCsv(stdout, rows, history);
            break;
    }
}

}  // namespace kelvo::cli
