// SPDX-License-Identifier: GPL-3.0-or-later
// Rows as text for spreadsheets: CSV, RFC 4180 fields and records (commas, CRLF line ends, quotes
// where a field needs them) in UTF-8, behind a byte-order mark, which is how spreadsheet programs
// recognise UTF-8 (and read Chinese text correctly); and cells of tab-separated lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// What text shown to a terminal or a spreadsheet holds in place of a control character.
inline constexpr char kControlPlaceholder = '?';

// `utf8` with every control character shown as kControlPlaceholder: the C0 characters and DEL,
// and the C1 characters U+0080 to U+009F, except the bytes of `keep` (say "\t\r\n"). Page text
// so shown never moves a cursor, colours a terminal or starts a row.
std::string WithoutControls(std::string_view utf8, std::string_view keep = {});

// One field. Quoted, with its quotes doubled, when it holds a comma, a quote, a carriage return
// or a line feed (a cell's two lines stay two lines in one field). Control characters other than
// those and the tab show as '?', so that no page text reaches a terminal as a control sequence.
// Text from the marketplace that a spreadsheet would run as a formula (a field that starts with
// "=", "+", "-", "@", a tab or a carriage return and is not a plain number) gets a leading "'",
// so it stays text; "-2.01" stays a number.
std::string CsvField(std::string_view utf8);

// One cell of a tab-separated line (what a spreadsheet takes from the clipboard): the same
// control characters and formula guard as CsvField, and a tab or line break (a cell's two lines)
// becomes one space, so that the cell stays one cell.
std::string TabField(std::string_view utf8);

// The fields joined by commas, ended by CRLF.
std::string CsvRecord(const std::vector<std::string>& utf8Fields);

}  // namespace kelvo
