// SPDX-License-Identifier: GPL-3.0-or-later
// How many terminal columns UTF-8 text takes, and cutting it to a number of columns: what the row
// table needs to fit a terminal. East Asian Wide and Fullwidth characters (CJK ideographs, kana,
// Hangul, fullwidth forms, most emoji) take two columns, combining marks and zero-width characters
// none, every other character one. A byte that does not start a well-formed sequence counts as
// one column by itself, as a terminal shows a replacement mark for it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo::cli {

// The columns of one code point (0, 1 or 2).
int CodePointWidth(char32_t c);

// The columns of `utf8`.
int DisplayWidth(std::string_view utf8);

// The longest prefix of `utf8` that ends at a character boundary and takes at most `columns`.
std::string_view PrefixOfWidth(std::string_view utf8, int columns);

// `utf8` when it fits in `columns`; else cut at a character and marked with "…" (one column),
// so that the result takes at most `columns`. Empty when `columns` < 1.
std::string CutToWidth(std::string_view utf8, int columns);

// `utf8` when it fits in `columns`; else cut after the last whole word (words are separated by
// spaces) that fits with " …" after it. Never cuts inside a word: when not even the first word
// fits, the text comes back whole.
std::string CutAtWord(std::string_view utf8, int columns);

// The narrowest cut CutAtWord can make: the first word and " …" when there are more words, else
// the text whole.
std::string ShortestWordCut(std::string_view utf8);

}  // namespace kelvo::cli
