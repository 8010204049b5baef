// SPDX-License-Identifier: GPL-3.0-or-later
// The result list as the result view sets it up: nineteen columns with their ids, captions, widths
// and flags, 35-pixel rows with a 2-pixel band, the view's cell-format answer, and rows from the
// local marketplace's page generator with rebates and online marks filled in as the enrichment
// would. Shared by the list's tests and its benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace kelvo {

class CGfxListView;

namespace test_support {

inline constexpr int kResultColumns = 19;
using ResultRow = std::array<std::string, kResultColumns>;

// UTF-8 -> GBK, for test data written in UTF-8.
std::string Gbk(std::string_view utf8);

// The nineteen columns (ids, captions, alignments, widths, flags) and the default shown order,
// applied through a column manager; when `layoutName` is not empty the stored layout of that
// name is loaded first. Then the result view's list settings and cell-format answer, and the
// column widths, kept filling the viewport.
void SetUpResultColumns(CGfxListView& list, std::string_view layoutName = {});

// The widths of positions 1 to 7 for a viewport `cx` pixels wide, as the result view sets them
// whenever the list's viewport changes its size (SetUpResultColumns arranges that).
std::array<int, 7> ResultWidths(int cx);
void ApplyResultWidths(CGfxListView& list);

// `count` rows scraped from generated search pages (44 listings a page, seeds from `seed` on),
// with cells 3 (rebate), 15, 16 (shop rebate rate and link) and 17 (online) filled in.
std::vector<ResultRow> ScrapedRows(int count, std::uint64_t seed = 1);
// The same kind of rows straight from the generator's expectation (no scraping; for big lists).
std::vector<ResultRow> GeneratedRows(int count, std::uint64_t seed = 1);

void AppendRows(CGfxListView& list, const std::vector<ResultRow>& rows);

// Shows the list as the active window with the keyboard focus, as a user meets it; false when it
// was never exposed.
bool ShowWithFocus(CGfxListView& list);

}  // namespace test_support
}  // namespace kelvo
