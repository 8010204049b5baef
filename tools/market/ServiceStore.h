// SPDX-License-Identifier: GPL-3.0-or-later
// ServiceStore: what the user submits on the Kelvo web service's pages, kept in a SQLite file in
// the local marketplace's state directory: the one payout account and the order numbers handed in
// for cash-back. Texts are UTF-8 as the pages send them. Every statement is prepared with bound
// parameters; calls from the server's threads are serialised by the store.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kelvo::market {

struct PayoutAccount {
    std::string account;  // e-mail address or mobile number
    std::string name;     // the account holder's name
    std::string updated;  // "YYYY-MM-DD HH:MM:SS", local time
};

struct OrderEntry {
    std::string orderNo;
    std::string submitted;  // "YYYY-MM-DD HH:MM:SS", local time
};

class ServiceStore {
public:
    static constexpr const char* kFileName = "kelvo-market.db";
    static constexpr int kListedOrders = 200;

    ServiceStore() = default;
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    // Opens the database file, creating it and its tables when missing. False with `error` set
    // when it cannot be opened.
    bool Open(const std::filesystem::path& file, std::string& error);

    // Binds the payout account, replacing the one bound before. False when it could not be saved.
    bool SavePayoutAccount(std::string_view account, std::string_view name);
    std::optional<PayoutAccount> LoadPayoutAccount() const;

    enum class AddResult { Added, Duplicate, Failed };
    AddResult AddOrder(std::string_view orderNo);
    // The newest kListedOrders orders, newest first.
    std::vector<OrderEntry> Orders() const;

private:
    mutable std::mutex m_mutex;
    sqlite3* m_db = nullptr;
};

}  // namespace kelvo::market
