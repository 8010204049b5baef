// TitleToKeyword: an item page's title becomes the keyword Kelvo searches for.
//
// Bracketed promotions ("【包邮】") and ASCII commas go first; then every rule of the data file
// runs in order (kind 0 removes a word, kind 1 removes the matches of a pattern); last, a phrase
// of two to four characters holding Chinese text that recurs later in the title is kept once
// and its later occurrences become spaces. The result is not trimmed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// With the rules of "kelvo.dat" in the current directory (written from the built-in copy when
// missing).
std::string TitleToKeyword(std::string_view title);

// With the given data-file lines (each the kind digit, the scrambled rule and a last byte).
std::string TitleToKeyword(std::string_view title, const std::vector<std::string>& ruleLines);

}  // namespace kelvo
