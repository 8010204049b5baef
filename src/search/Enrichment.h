// SPDX-License-Identifier: GPL-3.0-or-later
// Enrichment: after the scrape, three requests add what the search page does not carry:
// which sellers are online (the marketplace's status service), the cash-back the Kelvo web
// service pays per item, and the cash-back it pays per shop. They run one after the other; a
// request that fails leaves its cells empty and the next one still runs, and the failure is
// reported beside the rows (EnrichmentFailure) so that a front end can say what is missing.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "net/Endpoints.h"
#include "net/FetchFailure.h"
#include "net/HttpSession.h"
#include "search/ItemRecord.h"

namespace kelvo {

// Splits `text` (trimmed of white space at both ends) at every `sep`; each piece loses its
// leading white space. Empty pieces are kept only with `keepEmpty`. Returns the piece count.
int SplitText(std::string_view text, std::string_view sep, std::vector<std::string>& pieces,
              bool keepEmpty);

// The services the enrichment asks, as a user knows them: the marketplace's seller-status service
// (the online flags) and the Kelvo web service (the item and shop cash-back).
enum class EnrichmentService { SellerStatus, CashBack };

// A service that gave no usable answer to one search. `failure` says why when the request
// failed (unreachable, timed out, an error status, ...); FetchFailure::None when the service
// answered, but with an error ("err") or with something that is not its reply (a page).
struct EnrichmentFailure {
    EnrichmentService service;
    FetchFailure failure = FetchFailure::None;
    bool operator==(const EnrichmentFailure&) const = default;
};

// "seller status" or "cash-back".
std::string_view EnrichmentServiceName(EnrichmentService service);

// The status reply: one ";"-separated piece per nickname sent, whose last byte is the online
// flag. Each piece lands on the row of the listing that sent that nickname. A piece whose last
// byte is not a digit (an error text or a page instead of the reply) leaves its row unflagged.
// Returns how many pieces carried a flag.
int MergeSellerStatus(ResultSet& results, std::string_view reply);
// The item reply: "id*link*price*text" pieces joined by "@"; a piece sets the rebate of the rows
// with that id and exactly that price text.
// The rebate merges return whether the reply reads as the service's reply: true for an empty
// one (no cash-back for these ids) and for one with at least one well-formed piece; false for
// the service's error ("err", "error") and for anything else (a page, compressed bytes).
bool MergeItemRebates(std::vector<ItemRecord>& rows, std::string_view reply);
// The shop reply: "shopId*link*rate" pieces joined by "@"; a row of that shop without an item
// rebate gets "约:" and the estimated amount, the link and the rate.
bool MergeShopRebates(std::vector<ItemRecord>& rows, std::string_view reply);

// What the three requests of one search may take together.
inline constexpr std::chrono::milliseconds kEnrichmentBudget{30000};

// Sends the three requests for `results` and merges their replies. Each request is bounded by
// http.deadline and by what is left of `budget`; a request that would start after the budget is
// spent, or after http.stopRequested answered true, is not sent (its cells stay empty).
// Returns the services that gave no usable answer, each once, in the order asked:
// - seller status: its request failed or was not sent because the budget was spent (TimedOut),
//   or its reply flagged no seller although nicknames were sent;
// - cash-back: either of its two requests failed, was not sent for the budget, or its reply did
//   not read (see MergeItemRebates). Without a service host (serviceHost empty: no Kelvo web
//   service is configured) no cash-back is asked for, and that is no failure.
// A request not sent or ended because stopRequested answered true is no failure: the search is
// being dropped.
std::vector<EnrichmentFailure> EnrichResults(ResultSet& results, const Endpoints& endpoints,
                                             const HttpOptions& http = {},
                                             std::chrono::milliseconds budget = kEnrichmentBudget);

}  // namespace kelvo
