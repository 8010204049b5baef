// SPDX-License-Identifier: GPL-3.0-or-later
// What opening a result row means: the item page, the rebate link (and for a shop-wide rebate
// the item page after it), or a chat with the seller in the messaging client. The decisions
// are pure functions returning the links to open, in order; the caller hands them to the
// desktop. Links that come from outside (rebate links) are opened only when they are http or
// https; the item page and the messaging link are built here. Whether a messaging client is
// there to take the chat link is the desktop's question, asked where the link is opened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/Endpoints.h"
#include "search/ItemRecord.h"

namespace kelvo {

// The column of the seller: a click there means "contact the seller".
inline constexpr int kSellerColumn = kSellerNick;

// The "open" and "contact seller" commands of the row's menu.
std::vector<std::string> OpenCommandLinks(const ItemRecord& row, int column,
                                          const Endpoints& endpoints);
// A double click on the row (the seller column also wants an item id of more than 5 bytes).
std::vector<std::string> DoubleClickLinks(const ItemRecord& row, int column,
                                          const Endpoints& endpoints);

// Whether an outside text may be handed to the desktop's URL opener.
bool IsWebLink(std::string_view link);

}  // namespace kelvo
