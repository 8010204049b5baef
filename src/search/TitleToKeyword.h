// SPDX-License-Identifier: GPL-3.0-or-later
// TitleToKeyword: an item page's title becomes the keyword Kelvo searches for.
//
// Bracketed promotions ("【包邮】") and ASCII commas go first; then every rule of the data file
// runs in order (kind 0 removes a word, kind 1 removes the matches of a pattern); last, a phrase
// of two to four characters holding Chinese text that recurs later in the title is kept once
// and its later occurrences become spaces. The result is not trimmed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// A title longer than this is cut (after its last whole character that fits) before any rule
// runs: real titles are a few dozen characters, and a page may put anything between the tags.
inline constexpr std::size_t kMaxTitleBytes = 4096;

// With the rules of "kelvo.dat" in `dataDir` (written from the built-in copy when missing).
std::string TitleToKeyword(std::string_view title, const std::filesystem::path& dataDir);

// With the given data-file lines (each the kind digit, the scrambled rule and a last byte).
std::string TitleToKeyword(std::string_view title, const std::vector<std::string>& ruleLines);

// The title up to kMaxTitleBytes, cut at a GBK character boundary.
std::string_view CutLongTitle(std::string_view title);

namespace detail {
// The repeat walk of the title rules, indexed: each run is looked up instead of searched for,
// so the walk costs about the length of the text.
std::string RemoveRepeats(std::string s);
// The same walk as plain substring searches over the rest of the text at every position; the
// indexed walk must always give its result.
std::string RemoveRepeatsByScan(std::string s);
}  // namespace detail

}  // namespace kelvo
