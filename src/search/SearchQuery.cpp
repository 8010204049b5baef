// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SearchQuery.h"

#include <algorithm>

#include "base/AsciiText.h"
#include "regex/PatternMatcher.h"
#include "search/GbkText.h"

namespace kelvo {

std::string ItemIdOf(std::string_view text) { return ExtractLastCapture(text, "id=([0-9]{8,12})"); }

bool IsItemLinkText(std::string_view text) {
    return GbkContains(text, "http:") || GbkContains(text, "https:");
}

std::string ItemLinkOf(std::string_view text) {
    const int plain = GbkFind(text, "http:");
    const int secure = GbkFind(text, "https:");
    // The earliest of the two finds, with -1 meaning not found: plain -1 and secure 5 give 5;
    // plain 3 and secure 10 give 3; both -1 leaves -1.
    const int start = plain < 0 ? secure : secure < 0 ? plain : std::min(plain, secure);
    if (start < 0) return {};
    std::string_view link = text.substr(static_cast<std::size_t>(start));
    std::size_t end = 0;
    while (end < link.size() && !base::IsAsciiSpace(link[end])) ++end;
    return std::string(link.substr(0, end));
}

SearchQuery ClassifyQuery(std::string_view addressBarText) {
    SearchQuery q;
    q.text = addressBarText;
    if (IsItemLinkText(addressBarText)) {
        q.kind = SearchQuery::Kind::ItemLink;
        // The key allows at most ten digits and itemId twelve, so for a longer id the key holds
        // only its first ten digits.
        q.queryKey = ExtractLastCapture(addressBarText, "id=([0-9]{8,10})");
        q.itemId = ItemIdOf(addressBarText);
        q.link = ItemLinkOf(addressBarText);
    } else {
        q.kind = SearchQuery::Kind::Keyword;
        // Only the key is trimmed: " shoes" and "shoes" find the same window, while keyword keeps
        // the text as typed.
        q.queryKey = base::TrimAscii(addressBarText);
        q.keyword = addressBarText;
    }
    return q;
}

int OpenQueryList::Navigate(const SearchQuery& query) {
    const int open = Find(query.queryKey);
    // A key is appended only when it is not open yet, so Navigate never adds a duplicate.
    if (open < 0) m_keys.push_back(query.queryKey);
    return open;
}

int OpenQueryList::Find(std::string_view key) const {
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) return static_cast<int>(i);
    }
    return -1;
}

void OpenQueryList::RemoveAt(int index) {
    // A negative or too-large index leaves the list unchanged.
    if (index >= 0 && static_cast<std::size_t>(index) < m_keys.size())
        m_keys.erase(m_keys.begin() + index);
}

}  // namespace kelvo
