// Enrichment: after the scrape, three requests add what the search page does not carry:
// which sellers are online (the marketplace's status service), the cash-back the Kelvo web
// service pays per item, and the cash-back it pays per shop. They run one after the other; a
// request that fails leaves its cells empty and the next one still runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/Endpoints.h"
#include "net/HttpSession.h"
#include "search/ItemRecord.h"

namespace kelvo {

// Splits `text` (trimmed of white space at both ends) at every `sep`; each piece loses its
// leading white space. Empty pieces are kept only with `keepEmpty`. Returns the piece count.
int SplitText(std::string_view text, std::string_view sep, std::vector<std::string>& pieces,
              bool keepEmpty);

// The status reply: one ";"-separated piece per nickname sent, whose last byte is the online
// flag. Each piece lands on the row of the listing that sent that nickname.
void MergeSellerStatus(ResultSet& results, std::string_view reply);
// The item reply: "id*link*price*text" pieces joined by "@"; a piece sets the rebate of the rows
// with that id and exactly that price text.
void MergeItemRebates(std::vector<ItemRecord>& rows, std::string_view reply);
// The shop reply: "shopId*link*rate" pieces joined by "@"; a row of that shop without an item
// rebate gets "约:" and the estimated amount, the link and the rate.
void MergeShopRebates(std::vector<ItemRecord>& rows, std::string_view reply);

// Sends the three requests for `results` and merges their replies.
void EnrichResults(ResultSet& results, const Endpoints& endpoints, const HttpOptions& http = {});

}  // namespace kelvo
