// How kelvo-cli prints result rows: a readable UTF-8 table, or JSON with every cell by name.
#pragma once

#include <cstdio>
#include <vector>

#include "search/ItemRecord.h"

namespace kelvo::cli {

// What a table cell shows in place of a control character.
inline constexpr char kControlPlaceholder = '?';

// Score, price and shipping, rebate, title, seller with online mark, sales, badges. A cell's two
// lines are joined with " / "; any other control character shows as kControlPlaceholder.
void PrintRowTable(std::FILE* out, const std::vector<ItemRecord>& rows);

// {"rows": [{"itemId": ..., ..., "sameItem": ...}, ...]}, every cell as UTF-8 text.
void PrintRowJson(std::FILE* out, const std::vector<ItemRecord>& rows);

// The table, or the JSON with `json`, on standard output.
void PrintRows(const std::vector<ItemRecord>& rows, bool json);

}  // namespace kelvo::cli
