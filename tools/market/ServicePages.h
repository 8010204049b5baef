// SPDX-License-Identifier: GPL-3.0-or-later
// ServicePages: the pages of the Kelvo web service that the desktop program opens in the browser:
// the home page that explains cash-back, the settings page that binds the payout account, the help
// page, the page that takes order numbers and lists what was handed in, and the "/go.php" page
// that rebate links lead to. Small, clean UTF-8 pages; everything they echo is escaped.
//
// The forms carry a token made when the marketplace starts, and a POST without it changes nothing:
// the service listens on loopback, where any page the browser shows could otherwise submit to it.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "market/MarketReplies.h"
#include "market/PageGenerator.h"
#include "market/ServiceStore.h"

namespace kelvo::market {

class ServicePages {
public:
    using Params = std::multimap<std::string, std::string>;  // decoded query and form values

    // The pages refer to `pages` (for item links) and `store`, which must outlive them.
    ServicePages(const PageGenerator& pages, ServiceStore& store, std::string formToken);

    Reply Home() const;
    Reply Help() const;
    // GET shows the bound account and the form; POST binds the account and redirects back.
    Reply Settings(bool post, const Params& params) const;
    // GET shows the form and the orders handed in; POST adds one and redirects back.
    Reply Orders(bool post, const Params& params) const;
    // "?id=<item id>" leads on to the item page; "?shop=<shop id>" lists the shop's items.
    Reply Go(const Params& params) const;
    static Reply NotFound();

    // An e-mail address or an 11-digit mobile number, at most 64 bytes.
    static bool IsValidPayoutAccount(std::string_view account);
    // One to kMaxNameChars characters of well-formed UTF-8, without control characters.
    static constexpr std::size_t kMaxNameChars = 30;
    static bool IsValidHolderName(std::string_view name);
    // 10 to 20 digits.
    static bool IsValidOrderNo(std::string_view orderNo);

private:
    bool TokenMatches(const Params& params) const;
    std::string SettingsBody(std::string_view notice, std::string_view error,
                             std::string_view accountDraft, std::string_view nameDraft) const;
    std::string OrdersBody(std::string_view notice, std::string_view error,
                           std::string_view orderDraft) const;

    const PageGenerator& m_pages;
    ServiceStore& m_store;
    std::string m_formToken;
};

}  // namespace kelvo::market
