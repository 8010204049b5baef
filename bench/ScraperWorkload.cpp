// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScraperWorkload.h"

// Must precede pcre2.h so that the unsuffixed pcre2 names resolve to the 8-bit library, which
// matches bytes as they are, as the GBK page needs.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "market/PageGenerator.h"
#include "regex/PatternMatcher.h"
#include "search/SearchPageScraper.h"

namespace kelvo::bench {

namespace {

// Each loop below fills BlockFields slot i for i < kFields, so kFields must not exceed the array's
// nine slots.
constexpr int kFields = kFieldPatternCount;

std::string_view FieldText(int i) { return FieldPatternText(static_cast<FieldPattern>(i)); }

// ---- Kelvo's engine ----

std::optional<std::string> FirstCapture(const PatternMatcher& matcher, SearchContext& context,
                                        std::string_view text) {
    // PrepareSearch points the context at the new text, so one context can serve every field and
    // block in turn; only the first match is used, and its group 1 is returned.
    matcher.PrepareSearch(context, text);
    const MatchRecord m = matcher.NextMatch(context);
    if (!m.IsMatched()) return std::nullopt;
    return std::string(m.Group(text, 1));
}

template <typename FieldsOf>
PageFields KelvoWalk(const std::string& page, FieldsOf fieldsOf) {
    // If Replace gives no result, value_or yields an empty page and so no blocks. Each block's
    // group 1 is handed to `fieldsOf` as a view into `cleaned`, valid only during that call.
    const PatternMatcher lineBreaks(kLineBreakPattern, NoOptions);
    const std::string cleaned = lineBreaks.Replace(page, "").value_or("");
    const PatternMatcher blocks(kBlockPattern, DotAll);
    SearchContext context;
    blocks.PrepareSearch(context, cleaned);
    PageFields out;
    for (MatchRecord m = blocks.NextMatch(context); m.IsMatched(); m = blocks.NextMatch(context))
        out.push_back(fieldsOf(m.Group(cleaned, 1)));
    return out;
}

// ---- PCRE2 ----

struct Pcre2Pattern {
    // Owns the compiled code and its match data, and frees both in the destructor; copying is
    // deleted, so one object never frees them twice.
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    Pcre2Pattern(std::string_view pattern, uint32_t options, bool jit) {
        int error;
        PCRE2_SIZE offset;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                             &error, &offset, nullptr);
        // pcre2_match uses the JIT code on its own once it has been compiled; without this call,
        // matching runs in the interpreter.
        if (jit) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        data = pcre2_match_data_create_from_pattern(code, nullptr);
    }
    ~Pcre2Pattern() {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
    Pcre2Pattern(const Pcre2Pattern&) = delete;
    Pcre2Pattern& operator=(const Pcre2Pattern&) = delete;

    // Capture 1 of the match at or after `start`, and the match end.
    std::optional<std::string> Capture(std::string_view text, std::size_t start,
                                       std::size_t* end = nullptr) const {
        // Every call rewrites the shared match data, so the ovector read below belongs only to
        // this match. A negative rc (no match) gives nullopt; a match whose group 1 is unset gives
        // an empty string, so a found block is still reported.
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                   start, 0, data, nullptr);
        if (rc < 0) return std::nullopt;
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data);
        if (end) *end = v[1];
        if (rc < 2 || v[2] == PCRE2_UNSET) return std::string();
        return std::string(text.substr(v[2], v[3] - v[2]));
    }
};

// Deleting only shrinks the text, so a buffer of the page's size is enough. `length` goes in as
// the buffer size and comes back as the result length, which the resize applies.
std::string Pcre2Delete(std::string_view page, bool jit) {
    const Pcre2Pattern lineBreaks(kLineBreakPattern, 0, jit);
    std::string out(page.size(), '\0');
    PCRE2_SIZE length = out.size();
    pcre2_substitute(lineBreaks.code, reinterpret_cast<PCRE2_SPTR>(page.data()), page.size(), 0,
                     PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr, reinterpret_cast<PCRE2_SPTR>(""), 0,
                     reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
    out.resize(length);
    return out;
}

template <typename FieldsOf>
PageFields Pcre2Walk(const std::string& page, bool jit, FieldsOf fieldsOf) {
    const std::string cleaned = Pcre2Delete(page, jit);
    const Pcre2Pattern blocks(kBlockPattern, PCRE2_DOTALL, jit);
    PageFields out;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = 0;
        const std::optional<std::string> block = blocks.Capture(cleaned, at, &end);
        if (!block) break;
        out.push_back(fieldsOf(*block));
        // The next search starts where the last match ended, so blocks never overlap.
        at = end;
    }
    return out;
}

// ---- memmem ----

std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0) {
    // A start past the end finds nothing; a hit is returned as an offset from the start of `text`,
    // not from `from`.
    if (from > text.size()) return std::string_view::npos;
    const void* hit = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return hit ? static_cast<const char*>(hit) - text.data() : std::string_view::npos;
}

std::size_t FindLast(std::string_view text, std::string_view needle, std::size_t from) {
    std::size_t last = std::string_view::npos;
    // Walks every hit from `from` on, keeping the last; for example, "a\"b\"" with needle "\"" and
    // from 0 gives 3.
    for (std::size_t at = Find(text, needle, from); at != std::string_view::npos;
         at = Find(text, needle, at + 1))
        last = at;
    return last;
}

std::size_t DigitRun(std::string_view text, std::size_t from) {
    std::size_t n = 0;
    while (from + n < text.size() && text[from + n] >= '0' && text[from + n] <= '9') ++n;
    return n;
}

// The text between `prefix` and the next `suffix` after its first occurrence.
std::optional<std::string> Between(std::string_view block, std::string_view prefix,
                                   std::string_view suffix) {
    // Only the first `prefix` counts; if no `suffix` follows it, the field is missing, even if a
    // later prefix would succeed.
    const std::size_t p = Find(block, prefix);
    if (p == std::string_view::npos) return std::nullopt;
    const std::size_t from = p + prefix.size();
    const std::size_t s = Find(block, suffix, from);
    if (s == std::string_view::npos) return std::nullopt;
    return std::string(block.substr(from, s - from));
}

// A run of `min`..`max` digits after `prefix` with `suffix` right behind it.
std::optional<std::string> Digits(std::string_view block, std::string_view prefix, std::size_t min,
                                  std::size_t max, std::string_view suffix) {
    // Unlike Between, this tries every occurrence of `prefix` until one fits: "id=123\"" with min
    // 8 fails and the search moves to the next "id=", while "id=12345678\" target" gives 12345678.
    for (std::size_t p = Find(block, prefix); p != std::string_view::npos;
         p = Find(block, prefix, p + 1)) {
        const std::size_t from = p + prefix.size();
        const std::size_t n = DigitRun(block, from);
        if (n >= min && n <= max && block.substr(from + n).starts_with(suffix))
            return std::string(block.substr(from, n));
    }
    return std::nullopt;
}

BlockFields MemmemFields(std::string_view b) {
    // The shipping pattern's text up to its first '(' is used as a literal prefix, computed once;
    // with no '(' the whole text is used.
    static const std::string shippingPrefix = [] {
        const std::string_view p = FieldText(kShippingPattern);
        return std::string(p.substr(0, p.find('(')));
    }();
    BlockFields f;
    // The slot order must follow the field pattern order, because main compares these results with
    // the regex ways slot by slot.
    f[0] = Digits(b, "item.htm?id=", 8, 12, "\" target");
    f[1] = Between(b, "price\"><em>", "</em>");
    f[2] = Between(b, "target=\"_blank\" class=\"EventCanSelect\" title=\"", "\">");
    f[3] = Between(b, "J_WangWang\" data-encode=\"true\" data-nick=\"", "\" data-display");
    f[4] = Between(b, "class=\"sale\">", "</li>");
    f[5] = Between(b, "<li class=\"legend2\">", "</li>");
    f[6] = Between(b, shippingPrefix, "</span>");
    const std::string_view picture = "<img data-ks-lazyload=\"";
    if (const std::size_t p = Find(b, picture); p != std::string_view::npos) {
        const std::size_t from = p + picture.size();
        // The picture ends at the last "  class=\"small2big\"" in the block, not the first.
        const std::size_t s = FindLast(b, "\"  class=\"small2big\"", from);
        if (s != std::string_view::npos) f[7] = std::string(b.substr(from, s - from));
    }
    f[8] = Digits(b, "view_shop.htm?user_number_id=", 5, 12, "\"");
    return f;
}

}  // namespace

const std::string& BenchPage() {
    // Built once on first use and shared by every benchmark, so page generation is never timed.
    static const std::string page = market::RenderSearchPage(2012, 44);
    return page;
}

PageFields KelvoPerBlock(const std::string& page) {
    SearchContext context;
    return KelvoWalk(page, [&](std::string_view block) {
        BlockFields f;
        for (int i = 0; i < kFields; ++i)
            f[i] = FirstCapture(PatternMatcher(FieldText(i), DotAll), context, block);
        return f;
    });
}

PageFields KelvoPrecompiled(const std::string& page) {
    std::array<PatternMatcher, kFields> fields;
    // Compiled once per call and reused for every block.
    for (int i = 0; i < kFields; ++i) fields[i].Compile(FieldText(i), DotAll);
    SearchContext context;
    return KelvoWalk(page, [&](std::string_view block) {
        BlockFields f;
        for (int i = 0; i < kFields; ++i) f[i] = FirstCapture(fields[i], context, block);
        return f;
    });
}

PageFields Pcre2PerBlock(const std::string& page, bool jit) {
    return Pcre2Walk(page, jit, [jit](std::string_view block) {
        BlockFields f;
        for (int i = 0; i < kFields; ++i)
            f[i] = Pcre2Pattern(FieldText(i), PCRE2_DOTALL, jit).Capture(block, 0);
        return f;
    });
}

PageFields Pcre2Precompiled(const std::string& page, bool jit) {
    // Pcre2Pattern cannot be copied and has no move, so the vector holds pointers to it.
    std::vector<std::unique_ptr<Pcre2Pattern>> fields;
    for (int i = 0; i < kFields; ++i)
        fields.push_back(std::make_unique<Pcre2Pattern>(FieldText(i), PCRE2_DOTALL, jit));
    return Pcre2Walk(page, jit, [&](std::string_view block) {
        BlockFields f;
        for (int i = 0; i < kFields; ++i) f[i] = fields[i]->Capture(block, 0);
        return f;
    });
}

PageFields MemmemFloor(const std::string& page) {
    // Copy the runs between line feeds and "x0D"s; a CR goes only with the LF after it.
    std::string cleaned(page.size(), '\0');
    char* write = cleaned.data();
    const char* p = page.data();
    const char* const end = p + page.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        // The search for 'x' stops at the next line feed, so whichever comes first ends the run.
        // For example, "ab\r\ncx0Dd" copies "ab" (the CR before the LF is dropped), then "c",
        // skips "x0D" and copies "d", giving "abcd".
        const char* x = static_cast<const char*>(std::memchr(p, 'x', (lf ? lf : end) - p));
        const char* stop = x ? x : lf ? lf : end;
        std::size_t run = stop - p;
        if (stop == lf && run > 0 && lf[-1] == '\r') --run;
        std::memcpy(write, p, run);
        write += run;
        if (stop == end) break;
        // An "x" not followed by "0D" (and the bounds check keeps the look from passing the end)
        // is copied and the scan goes on after it.
        if (stop == lf) {
            p = lf + 1;
        } else if (end - x >= 3 && x[1] == '0' && x[2] == 'D') {
            p = x + 3;
        } else {
            *write++ = 'x';
            p = x + 1;
        }
    }
    cleaned.resize(write - cleaned.data());
    PageFields out;
    const std::string_view text = cleaned;
    const std::string_view open = "<h3 class=\"summary\">";
    // Each block runs from just after the summary heading to the next "data-icon"; a heading with
    // none after it ends the walk.
    for (std::size_t at = Find(text, open); at != std::string_view::npos;) {
        const std::size_t from = at + open.size();
        const std::size_t close = Find(text, "data-icon", from);
        if (close == std::string_view::npos) break;
        out.push_back(MemmemFields(text.substr(from, close - from)));
        // Nine is the length of "data-icon", so the next heading is sought after the marker.
        at = Find(text, open, close + 9);
    }
    return out;
}

}  // namespace kelvo::bench
