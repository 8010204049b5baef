// SPDX-License-Identifier: GPL-3.0-or-later
// The Kelvo web service's SQLite store: payout account and submitted orders.
#include "market/ServiceStore.h"

#include <sqlite3.h>

#include "data/SqliteStatement.h"

namespace kelvo::market {

namespace {

// The CHECK on id keeps payout_account to a single row, id 1. The UNIQUE on order_no makes a
// second insert of the same number fail with SQLITE_CONSTRAINT_UNIQUE, which AddOrder reports as
// Duplicate. IF NOT EXISTS lets Open run again on an existing file without error.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS payout_account("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " account TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " updated TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS orders("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " order_no TEXT NOT NULL UNIQUE,"
    " submitted TEXT NOT NULL);";

}  // namespace

ServiceStore::~ServiceStore() { sqlite3_close(m_db); }

bool ServiceStore::Open(const std::filesystem::path& file, std::string& error) {
    std::lock_guard lock(m_mutex);
    // Any handle from an earlier Open is closed first. m_db stays null until the schema has been
    // applied, so a failed Open leaves the store without a database.
    sqlite3_close(m_db);
    m_db = nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, and that handle carries the
        // message. A null handle means SQLite could not allocate one. Either way it is closed.
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return false;
    }
    // Another marketplace on the same state directory may hold the file for a moment.
    sqlite3_busy_timeout(db, 2000);
    char* message = nullptr;
    // sqlite3_exec runs the semicolon-separated statements in kSchema in order. Any message it
    // returns is allocated by SQLite and must be released with sqlite3_free.
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : "cannot create the tables";
        sqlite3_free(message);
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    return true;
}

bool ServiceStore::SavePayoutAccount(std::string_view account, std::string_view name) {
    std::lock_guard lock(m_mutex);
    // This is an upsert. The first save inserts row 1, and later saves conflict on the primary key
    // and overwrite that row. `excluded` refers to the values that were proposed for insertion.
    SqliteStatement st(m_db,
                       "INSERT INTO payout_account(id, account, name, updated)"
                       " VALUES (1, ?1, ?2, datetime('now', 'localtime'))"
                       " ON CONFLICT(id) DO UPDATE SET account = excluded.account,"
                       " name = excluded.name, updated = excluded.updated");
    // The && chain short-circuits, so a failed prepare or bind never reaches Step.
    return st.Prepared() == SQLITE_OK && st.Bind(1, account) && st.Bind(2, name) &&
           st.Step() == SQLITE_DONE;
}

std::optional<PayoutAccount> ServiceStore::LoadPayoutAccount() const {
    std::lock_guard lock(m_mutex);
    SqliteStatement st(m_db, "SELECT account, name, updated FROM payout_account WHERE id = 1");
    // The result is nullopt both when no account has been bound yet and when the query fails.
    if (st.Prepared() != SQLITE_OK || st.Step() != SQLITE_ROW) return std::nullopt;
    return PayoutAccount{st.Text(0), st.Text(1), st.Text(2)};
}

ServiceStore::AddResult ServiceStore::AddOrder(std::string_view orderNo) {
    std::lock_guard lock(m_mutex);
    SqliteStatement st(m_db,
                       "INSERT INTO orders(order_no, submitted)"
                       " VALUES (?1, datetime('now', 'localtime'))");
    if (st.Prepared() != SQLITE_OK || !st.Bind(1, orderNo)) return AddResult::Failed;
    const int rc = st.Step();
    if (rc == SQLITE_DONE) return AddResult::Added;
    // The extended code separates a repeated order number from other failures. The mutex is still
    // held, so no other call's error can be read here instead.
    return sqlite3_extended_errcode(m_db) == SQLITE_CONSTRAINT_UNIQUE ? AddResult::Duplicate
                                                                      : AddResult::Failed;
}

std::vector<OrderEntry> ServiceStore::Orders() const {
    std::lock_guard lock(m_mutex);
    std::vector<OrderEntry> orders;
    // AUTOINCREMENT ids only grow, so sorting by id descending puts the newest first. The LIMIT is
    // bound to kListedOrders, which is 200.
    SqliteStatement st(m_db, "SELECT order_no, submitted FROM orders ORDER BY id DESC LIMIT ?1");
    if (st.Prepared() != SQLITE_OK || !st.Bind(1, kListedOrders)) return orders;
    while (st.Step() == SQLITE_ROW) orders.push_back({st.Text(0), st.Text(1)});
    return orders;
}

}  // namespace kelvo::market
