// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ItemActions.h"

#include "text/TextCodec.h"

namespace kelvo {

namespace {

std::vector<std::string> ItemLinks(const ItemRecord& row, const Endpoints& endpoints) {
    std::vector<std::string> links;
    // An item id of 5 bytes or fewer gives no links.
    if (row[kItemId].size() <= 5) return links;
    const std::string& rebateLink = row[kReturnLink];
    // Without a rebate link, only the item page is opened.
    if (rebateLink.empty()) {
        links.push_back(endpoints.ItemPageUrl(row[kItemId]));
        return links;
    }
    // A rebate link that is not http or https is not opened. The item page may still follow for a
    // shop-wide rebate.
    if (IsWebLink(rebateLink)) links.push_back(rebateLink);
    // A shop-wide rebate leads to the shop first; the item page follows.
    if (row[kReturnRate].size() > 2) links.push_back(endpoints.ItemPageUrl(row[kItemId]));
    return links;
}

std::string ChatLink(const ItemRecord& row) {
    return Endpoints::MessagingLink(Utf8PercentEscape(row[kSellerNick]), row[kItemId]);
}

}  // namespace

bool IsWebLink(std::string_view link) {
    return link.starts_with("http://") || link.starts_with("https://");
}

std::vector<std::string> OpenCommandLinks(const ItemRecord& row, int column,
                                          const Endpoints& endpoints) {
    // The menu's contact command gives the chat link whatever the item id's length; a double click
    // on the seller column checks that length first.
    if (column == kSellerColumn) return {ChatLink(row)};
    return ItemLinks(row, endpoints);
}

std::vector<std::string> DoubleClickLinks(const ItemRecord& row, int column,
                                          const Endpoints& endpoints) {
    if (column == kSellerColumn) {
        if (row[kItemId].size() <= 5) return {};
        return {ChatLink(row)};
    }
    return ItemLinks(row, endpoints);
}

}  // namespace kelvo
