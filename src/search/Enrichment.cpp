// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/Enrichment.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/AsciiText.h"
#include "base/Deadline.h"
#include "kelvo/Texts.h"
#include "search/GbkText.h"
#include "text/TextCodec.h"

namespace kelvo {

namespace {

// The service's way of saying it has nothing.
bool CarriesNothing(std::string_view reply) {
    // IsServiceError splits these cases in the rebate merges: an empty reply is a valid "no
    // cash-back", while the two error words are not.
    return reply.empty() || reply == "err" || reply == "error";
}

// The service's error answer (a request it could not read).
bool IsServiceError(std::string_view reply) { return reply == "err" || reply == "error"; }

// The leading decimal number of a text, as the C library reads one ("25.00", " 10.5x"); 0 when
// there is none. Independent of the process locale, which the desktop program may change.
double LeadingDecimal(std::string_view s) {
    s = base::TrimAsciiLeft(s);
    bool negative = false;
    // std::from_chars accepts a leading '-' but not '+', so the sign is taken off here. For
    // example, "+10.5" reads as 10.5.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    double value = 0;
    // from_chars ignores the locale and stops at the first byte that cannot continue the number,
    // so " 10.5x" gives 10.5.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // No digits, or a value out of range, gives 0.
    if (error != std::errc() || end == s.data()) return 0;
    return negative ? -value : value;
}

std::string FormatAmount(float amount) {
    char buf[64];
    // Fixed notation with two decimals: 7.5 becomes "7.50".
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(amount),
                                            std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(buf, end) : std::string("0.00");
}

// Notes that `service` failed, once.
void Fail(std::vector<EnrichmentFailure>& failures, EnrichmentService service,
          FetchFailure failure) {
    // The first failure of a service is kept and later ones are dropped, so the reported reason is
    // that of the first failed request.
    for (const EnrichmentFailure& f : failures)
        if (f.service == service) return;
    failures.push_back({service, failure});
}

}  // namespace

int SplitText(std::string_view text, std::string_view sep, std::vector<std::string>& pieces,
              bool keepEmpty) {
    // `pieces` is cleared, so a vector can be reused across calls, as the rebate merges do with
    // `fields`.
    pieces.clear();
    std::string_view rest = base::TrimAscii(text);
    // Text that is empty or only white space gives zero pieces, even with keepEmpty.
    if (rest.empty()) return 0;
    if (sep.empty()) {
        pieces.emplace_back(rest);
        return 1;
    }
    // GbkFind keeps a separator byte that is the trail byte of a double-byte character from
    // counting as a separator.
    for (int at = GbkFind(rest, sep); at >= 0; at = GbkFind(rest, sep)) {
        // A match at offset 0 means an empty piece (a leading separator, or two in a row). "a;;b"
        // gives "a","b", or "a","","b" with keepEmpty.
        if (at > 0 || keepEmpty) pieces.emplace_back(rest.substr(0, at));
        // Only the next piece's leading white space goes; a piece keeps its trailing white space,
        // so "a ; b" gives "a " and "b".
        rest = base::TrimAsciiLeft(rest.substr(at + sep.size()));
    }
    // With keepEmpty, a trailing separator gives an empty last piece.
    if (!rest.empty() || keepEmpty) pieces.emplace_back(rest);
    return static_cast<int>(pieces.size());
}

std::string_view EnrichmentServiceName(EnrichmentService service) {
    switch (service) {
        case EnrichmentService::SellerStatus:
            return "seller status";
        case EnrichmentService::CashBack:
            return "cash-back";
    }
    // This is reached only for a value outside the named enumerators, which gets an empty name.
    return {};
}

int MergeSellerStatus(ResultSet& results, std::string_view reply) {
    // A reply that holds "user_id" is not taken as the status reply, and nothing is flagged.
    if (reply.empty() || GbkContains(reply, "user_id")) return 0;
    int flagged = 0;
    std::vector<std::string> pieces;
    SplitText(reply, ";", pieces, false);
    // Pieces pair with nickRows by position; pieces or rows beyond the shorter list are ignored.
    for (std::size_t i = 0; i < pieces.size() && i < results.nickRows.size(); ++i) {
        const int row = results.nickRows[i];
        // A -1 row (a listing that added no row) and out-of-range rows are skipped.
        if (row < 0 || static_cast<std::size_t>(row) >= results.rows.size() || pieces[i].empty())
            continue;
        const char flag = pieces[i].back();
        if (!base::IsAsciiDigit(flag)) continue;
        // Assigning the char makes the cell exactly that one byte, for example "1".
        results.rows[row][kOnlineFlag] = flag;
        ++flagged;
    }
    return flagged;
}

bool MergeItemRebates(std::vector<ItemRecord>& rows, std::string_view reply) {
    if (CarriesNothing(reply)) return !IsServiceError(reply);
    std::vector<std::string> pieces;
    std::vector<std::string> fields;
    SplitText(reply, "@", pieces, false);
    bool readable = false;
    for (const std::string& piece : pieces) {
        // A piece with fewer than 4 fields is skipped and does not make the reply readable.
        if (SplitText(piece, "*", fields, false) < 4) continue;
        readable = true;
        for (ItemRecord& row : rows) {
            // The price is compared as text, so "25.00" does not match a row whose price reads
            // "25".
            if (fields[0] == row[kItemId] && fields[2] == row[kPriceNumber]) {
                // Every matching row is set. If two pieces match the same row, the later one wins.
                row[kRebateText] = fields[3];
                row[kReturnLink] = fields[1];
            }
        }
    }
    return readable;
}

bool MergeShopRebates(std::vector<ItemRecord>& rows, std::string_view reply) {
    if (CarriesNothing(reply)) return !IsServiceError(reply);
    std::vector<std::string> pieces;
    std::vector<std::string> fields;
    SplitText(reply, "@", pieces, false);
    bool readable = false;
    for (const std::string& piece : pieces) {
        if (SplitText(piece, "*", fields, false) < 3) continue;
        readable = true;
        // The rate is a percentage: rate "5" on price "40.00" gives 40 * 5 / 100 = 2, shown as the
        // prefix and "2.00".
        const float rate = static_cast<float>(LeadingDecimal(fields[2]));
        for (ItemRecord& row : rows) {
            // Rows that already have a rebate keep it. Item rebates are merged first, so shop
            // rebates only fill gaps, and a second piece for the same shop skips rows the first
            // one filled.
            if (fields[0] != row[kShopUserId] || !row[kRebateText].empty()) continue;
            const float amount = static_cast<float>(LeadingDecimal(row[kPriceNumber]) * rate / 100);
            row[kRebateText] = std::string(text::kShopRebatePrefix) + FormatAmount(amount);
            row[kReturnLink] = fields[1];
            row[kReturnRate] = fields[2];
        }
    }
    return readable;
}

std::vector<EnrichmentFailure> EnrichResults(ResultSet& results, const Endpoints& endpoints,
                                             const HttpOptions& http,
                                             std::chrono::milliseconds budget) {
    using Clock = std::chrono::steady_clock;
    // One deadline serves all three requests.
    const Clock::time_point until = Clock::now() + budget;
    // The copy lets each request's deadline be tightened without touching the caller's options.
    HttpOptions bounded = http;
    std::vector<EnrichmentFailure> failures;
    // stopRequested may be empty, which means the search is never stopped.
    auto stopped = [&] { return http.stopRequested && http.stopRequested(); };
    // Whether the next request may go, and its deadline within what is left of the budget. A
    // request that may not go for the budget is a timed-out request of its service.
    auto mayGo = [&](EnrichmentService service) {
        const auto left = base::TimeLeft(until);
        // The tighter of the two applies: a 20 s http deadline with 8 s of budget left gives 8 s.
        bounded.deadline = std::min(http.deadline, left);
        // The stop is checked before the budget, so a dropped search records no TimedOut.
        if (stopped()) return false;
        if (left.count() <= 0) {
            Fail(failures, service, FetchFailure::TimedOut);
            return false;
        }
        return true;
    };
    // Notes a failed request of `service` (at most once per service); Stopped is no failure.
    FetchFailure failure = FetchFailure::None;
    auto failed = [&](EnrichmentService service, bool readable) {
        // `failure` is set by each request through its pointer. A stop seen even after the reply
        // came is still no failure.
        if (failure == FetchFailure::Stopped || stopped()) return;
        // A failed request is reported with its reason. An unreadable reply to a request that
        // succeeded is reported with FetchFailure::None.
        if (failure != FetchFailure::None || !readable) Fail(failures, service, failure);
    };
    if (mayGo(EnrichmentService::SellerStatus)) {
        const std::string reply = HttpSession::GetWithBody(
            Endpoints::kStatusBody, endpoints.statusHost,
            Endpoints::StatusPath(Utf8PercentEscape(results.nickList)), bounded, &failure);
        const int flagged = MergeSellerStatus(results, reply);
        // With no nicknames sent there is nothing to flag, and that is not a failure.
        failed(EnrichmentService::SellerStatus, flagged > 0 || results.nickRows.empty());
    }
    if (!endpoints.HasService()) return failures;  // no cash-back is configured
    if (mayGo(EnrichmentService::CashBack)) {
        const std::string reply =
            HttpSession::PostForm(results.itemIdList, endpoints.serviceHost,
                                  Endpoints::kItemRebatePath, bounded, &failure);
        failed(EnrichmentService::CashBack, MergeItemRebates(results.rows, reply));
    }
    // Both cash-back requests report under CashBack, and Fail keeps only the first.
    if (mayGo(EnrichmentService::CashBack)) {
        const std::string reply =
            HttpSession::PostForm(results.shopIdList, endpoints.serviceHost,
                                  Endpoints::kShopRebatePath, bounded, &failure);
        failed(EnrichmentService::CashBack, MergeShopRebates(results.rows, reply));
    }
    return failures;
}

}  // namespace kelvo
