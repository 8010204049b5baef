// SPDX-License-Identifier: GPL-3.0-or-later
// The short replies of the local marketplace's services, as pure functions of the catalog and the
// request: the seller-status service (which sellers are online) and the Kelvo web service's rebate
// queries (cash-back per item and per shop), plus the query-text helpers the search and item pages
// share. The server only routes requests here; tests call these directly.
//
// Everything is deterministic: whether a seller is online, whether an item or a shop pays
// cash-back and how much, are stable functions of the nickname, the item and the shop, so the same
// search gives the same enriched rows on every run. An item rebate names the item's price exactly
// as the search page shows it ("25.00"), so the client's price check lets it through.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "market/Catalog.h"

namespace kelvo::market {

// One reply of a role, before the server's fault options shape it on the wire.
struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string location;  // the target of a redirect (status 303)
};

// ---- Query texts ----

// The raw (still escaped) value of the query parameter `name` in a request target
// ("/search?tab=coefp&q=..."): the text after "name=" up to the next '&' or the end. With several
// occurrences the last one counts, as the client's own id capture takes the last match. Nullopt
// when the parameter is absent.
std::optional<std::string_view> RawQueryValue(std::string_view target, std::string_view name);

// A search keyword as it arrives: raw GBK bytes, or percent-escaped GBK or UTF-8, with '+' for a
// space as browsers' forms send it. The result is GBK, cut to at most kMaxKeywordBytes on a
// character boundary, without control bytes or broken sequences.
inline constexpr std::size_t kMaxKeywordBytes = 200;
std::string DecodeKeyword(std::string_view raw);

// ---- Seller status ----

// True when the seller with this nickname (GBK) is online: a stable function of the nickname.
bool IsSellerOnline(std::string_view gbkNick);

// The status service. It answers one ';'-separated piece per nickname of the request's uids
// parameter, in order; the last byte of a piece is '1' for an online seller ('0' offline, '2'
// away).
class StatusService {
public:
    explicit StatusService(const Catalog& catalog);

    // The reply to a request target "/muliuserstatus.aw?...&uids=<escaped nicks joined by ;>".
    // The uids value runs to the end of the target (the client escapes nicknames but keeps '&' and
    // ';' as they are). A target without uids gets the service's complaint about user_id; an empty
    // uids value gets an empty reply.
    //
    // The client cuts its path at 2048 bytes, so the last nickname can arrive cut. It counts as
    // whole only when its escapes and its UTF-8 are complete and, for a target that reaches the
    // cut, it names a known seller (an empty one there is what is left after a cut ';'); a cut
    // one gets no piece, so that no flag lands on a listing whose nickname never arrived.
    std::string Reply(std::string_view target) const;

    // True when `gbkNick` is the nickname of a seller of the catalog.
    bool IsKnownNick(std::string_view gbkNick) const;

private:
    std::unordered_set<std::string> m_nicks;
};

// The complaint of the status service about a malformed request.
inline constexpr std::string_view kStatusComplaint = "{\"error\":\"missing or invalid user_id\"}";

// ---- Rebates of the Kelvo web service ----

// The cash-back the service pays for an item, in per mille of its price, or 0 when it pays none.
int ItemRebatePermille(const CatalogItem& item);
// The rebate text of an item with cash-back: the amount in yuan with two decimals ("2.50").
std::string ItemRebateText(const CatalogItem& item);
// The shop-wide rebate rate of a seller in percent ("5.5", "10"), or empty when it pays none.
std::string ShopRebateRate(const Seller& seller);

// Replies to "ids=<ids joined by ,>" bodies (form-escaped commas are accepted too):
//   item:  "id*link*price*text" pieces joined by "@", for the items that pay cash-back;
//   shop:  "shopId*link*rate" pieces joined by "@", for the shops that pay cash-back.
// Unknown ids and ids without cash-back get no piece; an id listed twice gets one. A body that is
// not such a list answers "err"; an empty list answers nothing. Links lead to the service's
// "/go.php" page on `serviceHost`, which leads on to the item (or the shop's items).
inline constexpr std::size_t kMaxRebateIds = 2000;
std::string ItemRebateReply(const Catalog& catalog, std::string_view body,
                            std::string_view serviceHost);
std::string ShopRebateReply(const Catalog& catalog, std::string_view body,
                            std::string_view serviceHost);

}  // namespace kelvo::market
