// SPDX-License-Identifier: GPL-3.0-or-later
// The filter rules of a result list (see ResultFilter.h).
#include "search/ResultFilter.h"

#include <cstring>
#include <utility>

#include "kelvo/Texts.h"
#include "search/GbkText.h"
#include "search/PaidPrice.h"
#include "search/RowWords.h"

namespace kelvo {

namespace {

bool IsUpper(unsigned char b) { return b >= 'A' && b <= 'Z'; }
bool IsLower(unsigned char b) { return b >= 'a' && b <= 'z'; }

// `text` with the ASCII letters that stand alone as characters in lower case; the bytes of
// double-byte characters stay as they are.
std::string FoldAscii(std::string_view text) {
    std::string folded(text);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const auto b = static_cast<unsigned char>(folded[i]);
        if (IsGbkLeadByte(b))
            ++i;  // and its trail byte, which may look like a letter
        else if (IsUpper(b))
            folded[i] = static_cast<char>(b + ('a' - 'A'));
    }
    return folded;
}

// Whether `text` at `at` (a character start) reads `folded`, the text's ASCII letters compared in
// either case. While the bytes agree, the two have the same characters, so the needle's own
// structure says which byte is a letter of its own.
bool ReadsFoldedAt(std::string_view text, std::size_t at, std::string_view folded) {
    for (std::size_t j = 0; j < folded.size(); ++j) {
        const auto n = static_cast<unsigned char>(folded[j]);
        const auto t = static_cast<unsigned char>(text[at + j]);
        if (IsGbkLeadByte(n)) {
            if (t != n || j + 1 >= folded.size() || text[at + j + 1] != folded[j + 1]) return false;
            ++j;
        } else if (IsLower(n) ? (t | 0x20) != n : t != n) {
            return false;
        }
    }
    return true;
}

// Whether `text` holds `folded` at a character start, its ASCII letters in either case. The
// texts are cells of a few dozen bytes, asked about for every row of a list at each keystroke:
// a first byte that is no letter is looked for with memchr, and only its hits are compared.
bool ContainsFolded(std::string_view text, std::string_view folded) {
    if (folded.empty()) return true;
    if (text.size() < folded.size()) return false;
    const char* const base = text.data();
    const std::size_t last = text.size() - folded.size();
    const auto first = static_cast<unsigned char>(folded[0]);
    if (IsLower(first)) {
        for (std::size_t i = 0; i <= last;) {
            const auto b = static_cast<unsigned char>(base[i]);
            if ((b | 0x20) == first && ReadsFoldedAt(text, i, folded)) return true;
            i += IsGbkLeadByte(b) ? 2 : 1;
        }
        return false;
    }
    std::size_t boundary = 0;  // a character start at or before the next candidate
    for (std::size_t at = 0; at <= last;) {
        const void* hit = std::memchr(base + at, first, last - at + 1);
        if (!hit) return false;
        const std::size_t candidate = static_cast<const char*>(hit) - base;
        if (IsGbkCharacterStart(text, candidate, boundary) &&
            ReadsFoldedAt(text, candidate, folded))
            return true;
        at = candidate + 1;
    }
    return false;
}

// The cells of an ItemRecord.
class RecordCells final : public RowCells {
public:
    explicit RecordCells(const ItemRecord& row) : m_row(row) {}
    std::string_view operator[](Cell cell) const override { return m_row[cell]; }

private:
    const ItemRecord& m_row;
};

}  // namespace

ResultFilter::ResultFilter(FilterChoice choice)
    : m_choice(std::move(choice)), m_folded(FoldAscii(m_choice.contains)) {}

bool ResultFilter::IsContradictory() const {
    return m_choice.minPaidCents && m_choice.maxPaidCents &&
           *m_choice.minPaidCents > *m_choice.maxPaidCents;
}

bool ResultFilter::Matches(const ItemRecord& row) const { return Matches(RecordCells(row)); }

bool ResultFilter::Matches(const RowCells& row) const {
    // The toggles first: one comparison each, and most filters that hide rows have one.
    if (m_choice.online && row[kOnlineFlag] != "1") return false;
    if (m_choice.sameItem && row[kSameItem] != "1") return false;
    if (m_choice.mall && !HasBadge(row[kProtectionCodes], Badge::Mall)) return false;
    if (m_choice.freeShipping) {
        // A listing without a shipping line pays none, as the paid price counts it.
        const std::string_view fee = row[kShippingFee];
        if (!fee.empty() && ParseCents(fee) != 0) return false;
    }
    if (m_choice.rebate && CashBackCents(row[kRebateText]).value_or(0) <= 0) return false;
    // The price before the text: the list keeps each row's paid price parsed beside the row, so
    // the rows out of range are refused without reading their texts at all.
    if (m_choice.minPaidCents || m_choice.maxPaidCents) {
        const std::optional<std::int64_t> paid = row.PaidCents();
        if (!paid) return false;
        if (m_choice.minPaidCents && *paid < *m_choice.minPaidCents) return false;
        if (m_choice.maxPaidCents && *paid > *m_choice.maxPaidCents) return false;
    }
    return m_folded.empty() || ContainsFolded(row[kTitle], m_folded) ||
           ContainsFolded(row[kSellerNick], m_folded);
}

std::optional<std::int64_t> RowCells::PaidCents() const { return ParseCents((*this)[kPaidPrice]); }

void KeepMatchingRows(const ResultFilter& filter, std::vector<ItemRecord>& rows,
                      std::vector<RowHistory>& history) {
    if (history.size() != rows.size()) history.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!filter.Matches(rows[i])) continue;
        if (kept != i) {
            rows[kept] = std::move(rows[i]);
            if (!history.empty()) history[kept] = std::move(history[i]);
        }
        ++kept;
    }
    rows.resize(kept);
    if (!history.empty()) history.resize(kept);
}

}  // namespace kelvo
