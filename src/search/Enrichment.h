// Enrichment: after the scrape, three requests add what the search page does not carry:
// which sellers are online (the marketplace's status service), the cash-back the Kelvo web
// service pays per item, and the cash-back it pays per shop. They run one after the other; a
// request that fails leaves its cells empty and the next one still runs.
#pragma once

#include <chrono>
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
// flag. Each piece lands on the row of the listing that sent that nickname. A piece whose last
// byte is not a digit (an error text or a page instead of the reply) leaves its row unflagged.
void MergeSellerStatus(ResultSet& results, std::string_view reply);
// The item reply: "id*link*price*text" pieces joined by "@"; a piece sets the rebate of the rows
// with that id and exactly that price text.
void MergeItemRebates(std::vector<ItemRecord>& rows, std::string_view reply);
// The shop reply: "shopId*link*rate" pieces joined by "@"; a row of that shop without an item
// rebate gets "约:" and the estimated amount, the link and the rate.
void MergeShopRebates(std::vector<ItemRecord>& rows, std::string_view reply);

// What the three requests of one search may take together.
inline constexpr std::chrono::milliseconds kEnrichmentBudget{30000};

// Sends the three requests for `results` and merges their replies. Each request is bounded by
// http.deadline and by what is left of `budget`; a request that would start after the budget is
// spent, or after http.stopRequested answered true, is not sent (its cells stay empty).
void EnrichResults(ResultSet& results, const Endpoints& endpoints, const HttpOptions& http = {},
                   std::chrono::milliseconds budget = kEnrichmentBudget);

}  // namespace kelvo
