// SPDX-License-Identifier: GPL-3.0-or-later
// What the user typed into the address bar, classified: an item link (its text holds "http:" or
// "https:") or a keyword. Item links are keyed by their first ten id digits, keywords by their
// trimmed text; the main frame keeps one key per open result window and brings that window
// forward when the same key comes again. An item link is requested as the link inside the text
// (from "http" to the first white space), so words around a pasted link do no harm.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

struct SearchQuery {
    enum class Kind { ItemLink, Keyword };
    Kind kind = Kind::Keyword;
    std::string text;      // the address-bar text as read (GBK)
    std::string queryKey;  // ItemLink: capture of "id=([0-9]{8,10})"; Keyword: the trimmed text
    std::string itemId;    // ItemLink: capture of "id=([0-9]{8,12})"; Keyword: empty
    std::string keyword;   // Keyword: the text as typed; ItemLink: empty until the title is read
    std::string link;      // ItemLink: the URL that is requested (ItemLinkOf); Keyword: empty
};

SearchQuery ClassifyQuery(std::string_view addressBarText);

// Whether the text is an item link: it holds "http:" or "https:".
bool IsItemLinkText(std::string_view text);
// The link inside an item-link text: from the first "http:" or "https:" to the first white space
// after it; empty when there is none.
std::string ItemLinkOf(std::string_view text);

// The capture of "id=([0-9]{8,12})": the item id a result view keeps for an item link.
std::string ItemIdOf(std::string_view text);

// The main frame's open-query list: one key per result window it opened, in opening order;
// entry i belongs to tab i.
class OpenQueryList {
public:
    // Where the main frame's navigation goes: the index of the first open query with the same
    // key (its window comes forward), or -1 after the key was appended for a new window.
    int Navigate(const SearchQuery& query);

    // The index of the first entry equal to `key` (exact bytes), or -1.
    int Find(std::string_view key) const;
    // Removes entry `index` (its tab was closed, or its item link failed); out of range: nothing.
    void RemoveAt(int index);

    const std::vector<std::string>& Keys() const { return m_keys; }

private:
    std::vector<std::string> m_keys;
};

}  // namespace kelvo
