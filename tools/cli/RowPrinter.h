// How kelvo-cli prints result rows: a readable UTF-8 table, JSON with every cell by name, or CSV
// for spreadsheets. Beside the rows may go what the price history says about each.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "search/ItemRecord.h"

namespace kelvo::cli {

enum class RowFormat { Table, Json, Csv };

// Appends `utf8` as a JSON string: in quotes, with quotes, backslashes and control characters
// escaped; every other byte as it is.
void AppendJsonString(std::string& out, std::string_view utf8);

// Score, price, shipping, rebate, paid price, title, seller with online mark, sales, badges. A
// cell's two lines are joined with " / "; any other control character shows as
// kControlPlaceholder.
void PrintRowTable(std::FILE* out, const std::vector<ItemRecord>& rows);

// The names of the price history's fields beside a row: "priceTrend" ("-1", "0" or "1"),
// "previousPrice", "previousDay", "lowestPrice", "lowestDay", "highestPrice", "highestDay".
extern const std::vector<std::string_view> kHistoryFieldNames;

// {"rows": [{"itemId": ..., ..., "paidPrice": ...}, ...]}, every cell as UTF-8 text; with a
// `history` (one per row), each row also carries the history's fields.
void PrintRowJson(std::FILE* out, const std::vector<ItemRecord>& rows,
                  const std::vector<RowHistory>& history = {});

// RFC 4180 CSV in UTF-8 behind a byte-order mark: a header of the JSON's field names, then one
// record per row.
void PrintRowCsv(std::FILE* out, const std::vector<ItemRecord>& rows,
                 const std::vector<RowHistory>& history = {});

// The rows in `format` on standard output.
void PrintRows(const std::vector<ItemRecord>& rows, RowFormat format,
               const std::vector<RowHistory>& history = {});

}  // namespace kelvo::cli
