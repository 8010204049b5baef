// SPDX-License-Identifier: GPL-3.0-or-later
// The result list as the result view sets it up (its columns, formats and pictures come from the
// view's own row table), with rows from the local marketplace's page generator, their rebates,
// online marks and paid prices filled in as the search would. Shared by the list's tests and its
// benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/ItemRecord.h"

class QWidget;

namespace kelvo {

class CGfxListView;

namespace test_support {

inline constexpr int kResultColumns = kCellCount;
using ResultRow = std::array<std::string, kResultColumns>;

// UTF-8 -> GBK, for test data written in UTF-8.
std::string Gbk(std::string_view utf8);

// The result view's list set-up (see app::SetUpResultList, with the stored layout `layoutName`
// when not empty), and the column widths kept filling the viewport as the view keeps them.
void SetUpResultColumns(CGfxListView& list, std::string_view layoutName = {});

// `count` rows scraped from generated search pages (44 listings a page, seeds from `seed` on),
// with cells 3 (rebate), 15, 16 (shop rebate rate and link), 17 (online) and 19 (paid price)
// filled in.
std::vector<ResultRow> ScrapedRows(int count, std::uint64_t seed = 1);
// The same kind of rows straight from the generator's expectation (no scraping; for big lists).
std::vector<ResultRow> GeneratedRows(int count, std::uint64_t seed = 1);

void AppendRows(CGfxListView& list, const std::vector<ResultRow>& rows);

// Shows the list as the active window with the keyboard focus, as a user meets it; false when it
// was never exposed.
bool ShowWithFocus(CGfxListView& list);

}  // namespace test_support
}  // namespace kelvo
