// SPDX-License-Identifier: GPL-3.0-or-later
// SqliteStatement: one prepared SQLite statement with its bindings and column readers, shared by
// Kelvo's stores; and ExecWaitingWhileBusy, for the statements that set a store up.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

// Runs `sql` on `db`. Turning the log on (PRAGMA journal_mode=WAL) takes the store whole, and
// while another connection creates the same store SQLite answers "busy" there at once, without
// asking the connection's busy handler: `wait(attempt)` then waits as that handler would and says
// whether to try again.
template <typename Wait>
int ExecWaitingWhileBusy(sqlite3* db, const char* sql, Wait wait) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    for (int attempt = 0; rc == SQLITE_BUSY && wait(attempt); ++attempt)
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return rc;
}

// One prepared statement, finalized when it goes.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // SQLITE_OK when it was prepared.
    int Prepared() const { return m_rc; }

    void Reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    // Each Bind says whether the value was bound.
    bool Bind(int index, std::string_view text) {
        return sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool Bind(int index, std::int64_t value) {
        return sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
    }
    bool Bind(int index, const std::optional<std::int64_t>& value) {
        return (value ? sqlite3_bind_int64(m_stmt, index, *value)
                      : sqlite3_bind_null(m_stmt, index)) == SQLITE_OK;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return sqlite3_step(m_stmt); }
    // Binds `values` to ?1, ?2, ... afresh and takes one step; SQLITE_OK when the statement
    // ran to its end, else its error.
    template <typename... Values>
    int Run(const Values&... values) {
        Reset();
        int index = 0;
        (Bind(++index, values), ...);
        const int step = Step();
        return step == SQLITE_DONE ? SQLITE_OK : step;
    }

    std::int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::optional<std::int64_t> OptionalInt(int column) const {
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL) return std::nullopt;
        return sqlite3_column_int64(m_stmt, column);
    }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return text ? std::string(text,
                                  static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

}  // namespace kelvo
