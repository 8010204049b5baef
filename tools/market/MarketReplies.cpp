// SPDX-License-Identifier: GPL-3.0-or-later
// Seller status and rebate replies of the local marketplace, and its query-text helpers.
#include "market/MarketReplies.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "market/MarketText.h"
#include "net/HttpSession.h"
#include "text/TextCodec.h"

namespace kelvo::market {

namespace {

// Empty text is rejected here, though the id parser never passes an empty token because flush
// returns before calling this.
bool IsDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True when an escaped nickname ends inside an escape ("...%" or "...%E").
bool EndsInsideEscape(std::string_view escaped) {
    const std::size_t n = escaped.size();
    if (n >= 1 && escaped[n - 1] == '%') return true;
    // Two bytes back covers an escape that lost only its second hex digit. For example "...%E" is
    // cut, while "...%E4" is complete and gives false.
    return n >= 2 && escaped[n - 2] == '%' && IsHex(escaped[n - 1]);
}

// True when the bytes end with the start of a UTF-8 sequence that lacks its last bytes.
bool EndsInsideUtf8(std::string_view bytes) {
    const std::size_t n = bytes.size();
    // Walks back over at most three continuation bytes to the lead byte and checks whether its
    // sequence fits. For example, bytes ending E4 B8 give back=2 with need 3, so the text is cut.
    // An ASCII last byte needs 1 at back 1 and gives false.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back;
    }
    return false;
}

// The ids of a rebate query body, each once, in order; false when the body is not
// "ids=<digits>,<digits>...".
bool ParseIdList(std::string_view body, std::vector<std::string>& ids) {
    ids.clear();
    bool found = false;
    for (std::size_t pos = 0; pos <= body.size();) {
        std::size_t amp = body.find('&', pos);
        if (amp == std::string_view::npos) amp = body.size();
        const std::string_view pair = body.substr(pos, amp - pos);
        pos = amp + 1;
        // Pairs with other names are skipped. A body without any "ids=" pair returns false, but
        // "ids=" with an empty value returns true with no ids.
        if (pair.substr(0, 4) != "ids=") continue;
        found = true;
        ids.clear();  // the last "ids" counts
        const std::string_view value = pair.substr(4);
        std::string token;
        std::size_t entries = 0;  // every entry counts towards the bound, repeated ones too
        auto flush = [&] {
            // Empty tokens from ",," or a trailing comma are ignored rather than rejected.
            if (token.empty()) return true;
            if (!IsDigits(token) || token.size() > 20 || entries++ >= kMaxRebateIds) return false;
            if (std::find(ids.begin(), ids.end(), token) == ids.end()) ids.push_back(token);
            token.clear();
            return true;
        };
        for (std::size_t i = 0; i < value.size(); ++i) {
            // A separator is a literal comma or an escaped comma in either hex case, and i += 2
            // skips the rest of the escape. For example, "ids=12%2C34,12" yields tokens 12, 34 and
            // 12. That keeps ids {12, 34} but counts 3 entries.
            if (value[i] == ',' || (value.substr(i, 3) == "%2C" || value.substr(i, 3) == "%2c")) {
                if (!flush()) return false;
                if (value[i] == '%') i += 2;
            } else {
                token += value[i];
            }
        }
        if (!flush()) return false;
    }
    return found;
}

std::int64_t PriceCents(std::string_view price) {
    // Only the first two digits after the dot are read, and one digit means tenths: "25.5" gives
    // 2550 and "25.05" gives 2505. A part that from_chars cannot parse leaves its value at 0.
    const std::size_t dot = price.find('.');
    std::int64_t yuan = 0, cents = 0;
    const std::string_view whole = price.substr(0, dot);
    std::from_chars(whole.data(), whole.data() + whole.size(), yuan);
    if (dot != std::string_view::npos) {
        const std::string_view frac = price.substr(dot + 1, 2);
        std::from_chars(frac.data(), frac.data() + frac.size(), cents);
        if (frac.size() == 1) cents *= 10;
    }
    return yuan * 100 + cents;
}

std::int64_t RebateCents(const CatalogItem& item, int permille) {
    // Rounds to the nearest cent, halves up. For example, a price of 25.00 with 15 permille gives
    // (2500*15+500)/1000 = 38 cents.
    return (PriceCents(item.price) * permille + 500) / 1000;
}

}  // namespace

// ---- Query texts ----

std::optional<std::string_view> RawQueryValue(std::string_view target, std::string_view name) {
    const std::size_t q = target.find('?');
    // The value comes back raw, still escaped. A target without '?' or an empty name gives no
    // value.
    if (q == std::string_view::npos || name.empty()) return std::nullopt;
    std::optional<std::string_view> value;
    for (std::size_t pos = q + 1; pos <= target.size();) {
        std::size_t amp = target.find('&', pos);
        if (amp == std::string_view::npos) amp = target.size();
        const std::string_view pair = target.substr(pos, amp - pos);
        // A later occurrence of the name replaces an earlier one. A bare name without '=' gives an
        // empty value, which differs from an absent name (nullopt).
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
            pair[name.size()] == '=')
            value = pair.substr(name.size() + 1);
        else if (pair == name)
            value = std::string_view();
        pos = amp + 1;
    }
    return value;
}

std::string DecodeKeyword(std::string_view raw) {
    std::string spaced(raw);
    // Plus signs become spaces before percent-decoding, so an escaped "%2B" still decodes to a
    // literal plus.
    for (char& c : spaced)
        if (c == '+') c = ' ';
    std::string gbk;
    DecodeQueryText(spaced, gbk);
    return SanitizeGbk(gbk, kMaxKeywordBytes);
}

// ---- Seller status ----

bool IsSellerOnline(std::string_view gbkNick) { return StableHash(gbkNick) % 100 < 55; }

StatusService::StatusService(const Catalog& catalog) {
    // Keeps the GBK nickname of every seller so Reply can tell a whole nickname from one cut
    // short.
    for (const Seller& s : catalog.Sellers()) m_nicks.insert(s.nick);
}

bool StatusService::IsKnownNick(std::string_view gbkNick) const {
    return m_nicks.count(std::string(gbkNick)) != 0;
}

std::string StatusService::Reply(std::string_view target) const {
    // The first "uids=" that starts a parameter; its value runs to the end of the target.
    const std::size_t query = target.find('?');
    std::size_t at = query == std::string_view::npos ? query : target.find("uids=", query);
    // A "uids=" inside another parameter's name or value does not count. Since the search starts
    // at '?', at-1 always lies inside the target.
    while (at != std::string_view::npos && target[at - 1] != '?' && target[at - 1] != '&')
        at = target.find("uids=", at + 1);
    // A missing uids parameter gets the complaint text, and an empty uids value gets an empty
    // reply.
    if (at == std::string_view::npos) return std::string(kStatusComplaint);
    const std::string_view uids = target.substr(at + 5);
    if (uids.empty()) return {};

    std::vector<std::string_view> pieces;
    // Splits at ';' and keeps empty pieces, so a trailing ';' leaves an empty last piece.
    for (std::size_t pos = 0; pos <= uids.size();) {
        std::size_t semi = uids.find(';', pos);
        if (semi == std::string_view::npos) semi = uids.size();
        pieces.push_back(uids.substr(pos, semi - pos));
        pos = semi + 1;
    }
    // The last nickname may have been cut by the client's path limit.
    const std::string_view last = pieces.back();
    std::string lastBytes;
    PercentDecode(last, lastBytes);
    bool cut = EndsInsideEscape(last) || EndsInsideUtf8(lastBytes);
    // At the path limit a cut may fall on a character boundary and pass both checks above. So the
    // last piece is then kept only if it decodes to a known nickname.
    if (!cut && target.size() >= HttpSession::kMaxGetPathLength) {
        std::string nick;
        DecodeQueryText(last, nick);
        cut = !IsKnownNick(nick);
    }
    if (cut) pieces.pop_back();

    std::string reply;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string nick;
        DecodeQueryText(pieces[i], nick);
        if (i > 0) reply += ';';
        // One digit per remaining piece, joined by ';'. Online sellers get '1'. Offline ones get
        // '2' when another slice of the hash is divisible by 4, else '0'. Unknown nicknames get a
        // status too.
        if (IsSellerOnline(nick))
            reply += '1';
        else
            reply += (StableHash(nick) >> 16) % 4 == 0 ? '2' : '0';
    }
    return reply;
}

// ---- Rebates ----

int ItemRebatePermille(const CatalogItem& item) {
    const std::uint64_t h = StableHash("rebate:" + item.id);
    // The hash of "rebate:" plus the id decides, so an item's rebate is the same on every call.
    // Hash values 0 to 44 of each 100 get a rebate.
    if (h % 100 >= 45) return 0;
    const int permille = 10 + static_cast<int>((h >> 8) % 140);  // 1.0% to 14.9%
    // A rebate that rounds to zero cents counts as none. For example, a price of 0.03 at 10
    // permille gives (3*10+500)/1000 = 0.
    return RebateCents(item, permille) > 0 ? permille : 0;
}

std::string ItemRebateText(const CatalogItem& item) {
    const int permille = ItemRebatePermille(item);
    if (permille == 0) return {};
    const std::int64_t cents = RebateCents(item, permille);
    std::string text;
    // Writes the cents as yuan with two decimals: 38 cents gives "0.38", and 1205 gives "12.05".
    AppendNumber(text, cents / 100);
    text += '.';
    text += static_cast<char>('0' + cents % 100 / 10);
    text += static_cast<char>('0' + cents % 10);
    return text;
}

std::string ShopRebateRate(const Seller& seller) {
    static constexpr std::string_view kRates[] = {"1", "1.5", "2",  "3", "4.5",
                                                  "5", "8",   "10", "12"};
    const std::uint64_t h = StableHash("shop:" + seller.shopId);
    // Mall shops get a rate on 60 of each 100 hash values and other shops on 35. Higher hash bits
    // then pick the rate.
    if (h % 100 >= static_cast<std::uint64_t>(seller.mall ? 60 : 35)) return {};
    return std::string(kRates[(h >> 8) % std::size(kRates)]);
}

std::string ItemRebateReply(const Catalog& catalog, std::string_view body,
                            std::string_view serviceHost) {
    std::vector<std::string> ids;
    // A malformed body gives "err". Unknown ids and items without a rebate are left out, and the
    // remaining entries are joined by '@' as id*link*price*rebate.
    if (!ParseIdList(body, ids)) return "err";
    std::string reply;
    for (const std::string& id : ids) {
        const CatalogItem* item = catalog.FindItem(id);
        if (!item || ItemRebatePermille(*item) == 0) continue;
        if (!reply.empty()) reply += '@';
        reply += item->id;
        reply += "*http://";
        reply += serviceHost;
        reply += "/go.php?id=" + item->id;
        reply += '*' + item->price + '*' + ItemRebateText(*item);
    }
    return reply;
}

std::string ShopRebateReply(const Catalog& catalog, std::string_view body,
                            std::string_view serviceHost) {
    std::vector<std::string> ids;
    if (!ParseIdList(body, ids)) return "err";
    std::string reply;
    for (const std::string& id : ids) {
        // Searches all sellers for each id and stops at the first match. A shop without a rate
        // adds nothing to the reply.
        for (const Seller& seller : catalog.Sellers()) {
            if (seller.shopId != id) continue;
            const std::string rate = ShopRebateRate(seller);
            if (rate.empty()) break;
            if (!reply.empty()) reply += '@';
            reply += id;
            reply += "*http://";
            reply += serviceHost;
            reply += "/go.php?shop=" + id + '*' + rate;
            break;
        }
    }
    return reply;
}

}  // namespace kelvo::market
