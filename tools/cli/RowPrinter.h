// SPDX-License-Identifier: GPL-3.0-or-later
// How kelvo-cli prints result rows: a readable UTF-8 table, JSON with every cell by name, or CSV
// for spreadsheets. Beside the rows may go what the price history says about each, and warnings
// about what is missing from them.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/ItemRecord.h"

namespace kelvo::cli {

enum class RowFormat { Table, Json, Csv };

// Appends `utf8` as a JSON string: in quotes, with quotes, backslashes and control characters
// escaped; every other byte as it is.
void AppendJsonString(std::string& out, std::string_view utf8);

// Appends a decimal text ("19.90", "-1", "7") as a JSON number, exactly as written; null when it
// is empty or not a plain decimal number.
void AppendJsonNumber(std::string& out, std::string_view text);

// The lines of the row table, without line feeds: a header, one line per row, and a legend of
// the badge letters and of the '*' before an online seller (only of those the rows show).
// Columns: score, price, shipping fee ("ship"), rebate, paid price, title, seller with online mark,
// sales, badges, two spaces apart; a cell's two lines are joined with " / "; any other control
// character shows as kControlPlaceholder. Without `width` nothing is cut. With a `width` (a
// terminal's columns) the lines fit it when they can: first the title is cut at a character and
// marked with "…" (down to 12 columns), then the sales text after a whole word (" …"); then,
// as a last resort, whole columns go, in this order: shipping fee (the paid price holds it),
// score, badges, sales; then the title shrinks to 5 columns. No other column is cut, and what
// still does not fit makes the line longer (the terminal wraps it). Widths count display columns
// (TextWidth.h).
std::vector<std::string> LayoutRowTable(const std::vector<ItemRecord>& rows,
                                        std::optional<int> width);

// LayoutRowTable on `out`.
void PrintRowTable(std::FILE* out, const std::vector<ItemRecord>& rows, std::optional<int> width);

// The width the table should fit on standard output: the terminal's columns (TIOCGWINSZ, else
// COLUMNS) when standard output is a terminal; nothing otherwise (a pipe or a file: nothing is
// cut).
std::optional<int> OutputWidth();

// The names of the price history's fields beside a row: "priceTrend" (-1, 0 or 1),
// "previousPrice", "previousDay", "lowestPrice", "lowestDay", "highestPrice", "highestDay".
extern const std::vector<std::string_view> kHistoryFieldNames;

// {"rows": [{"itemId": ..., ..., "paidPrice": ...}, ...], "warnings": [...]}. The nineteen
// cells of the page are UTF-8 strings; Kelvo's own numbers are JSON numbers, null when unknown:
// paidPrice and, with a `history` (one per row), priceTrend, previousPrice, lowestPrice and
// highestPrice (the days stay strings, empty when unknown). `warnings`: one line each.
void PrintRowJson(std::FILE* out, const std::vector<ItemRecord>& rows,
                  const std::vector<RowHistory>& history = {},
                  const std::vector<std::string>& warnings = {});

// RFC 4180 CSV in UTF-8 behind a byte-order mark: a header of the JSON's field names, then one
// record per row; every value as text.
void PrintRowCsv(std::FILE* out, const std::vector<ItemRecord>& rows,
                 const std::vector<RowHistory>& history = {});

// The rows in `format` on standard output; the table fits OutputWidth().
void PrintRows(const std::vector<ItemRecord>& rows, RowFormat format,
               const std::vector<RowHistory>& history = {},
               const std::vector<std::string>& warnings = {});

}  // namespace kelvo::cli
