// SPDX-License-Identifier: GPL-3.0-or-later
// The watch list's SQLite store: its layout, the entries' changes (each in one transaction), the
// round order and the rounds' pause.
#include "data/WatchList.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/SqliteStatement.h"
#include "data/StoreNames.h"
#include "net/Trace.h"

namespace kelvo {

namespace {

// The layout of the store; a file that says it is newer is left alone.
constexpr int kSchemaVersion = 1;

// watches: one row per item, `id` in the order they were added. watch_rounds: the one row of the
// rounds' pause.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS watches("
    " id INTEGER PRIMARY KEY,"
    " item_id TEXT NOT NULL UNIQUE,"
    " title TEXT NOT NULL,"
    " added_day TEXT NOT NULL,"
    " target_cents INTEGER,"
    " last_paid_cents INTEGER,"
    " lowest_paid_cents INTEGER,"
    " checked_at INTEGER NOT NULL DEFAULT 0,"
    " checked_day TEXT NOT NULL DEFAULT '',"
    " outcome TEXT);"
    "CREATE INDEX IF NOT EXISTS watches_by_check ON watches(checked_at, id);"
    "CREATE TABLE IF NOT EXISTS watch_rounds("
    " id INTEGER PRIMARY KEY CHECK(id = 1),"
    " blocked_at INTEGER NOT NULL,"
    " interval_seconds INTEGER NOT NULL)";

// The trailing space lets Select append its ORDER BY clause directly, and the column order here is
// the order EntryOf reads by index, 0 through 8.
constexpr const char* kEntryColumns =
    "SELECT item_id, title, added_day, target_cents, last_paid_cents, lowest_paid_cents,"
    " checked_at, checked_day, outcome FROM watches ";

// Reads one row of kEntryColumns. Text gives an empty string for NULL, and WatchOutcomeFromName
// answers nothing for a name it does not know, so a NULL or empty outcome column reads back as no
// outcome.
WatchEntry EntryOf(const SqliteStatement& row) {
    WatchEntry e;
    e.itemId = row.Text(0);
    e.title = row.Text(1);
    e.addedDay = row.Text(2);
    e.targetCents = row.OptionalInt(3);
    e.lastPaidCents = row.OptionalInt(4);
    e.lowestPaidCents = row.OptionalInt(5);
    e.checkedAt = row.Int(6);
    e.checkedDay = row.Text(7);
    e.outcome = WatchOutcomeFromName(row.Text(8));
    return e;
}

// WatchOutcomeName indexes this table by the enum's integer value, so the names must stay in the
// order of WatchOutcome's values, and stored rows depend on these exact spellings.
constexpr std::string_view kOutcomeNames[] = {"ok", "gone", "missing", "blocked"};

}  // namespace

// The outcome must be one of the four values the table holds.
std::string_view WatchOutcomeName(WatchOutcome outcome) {
    return kOutcomeNames[static_cast<int>(outcome)];
}

// A linear search over the four names; anything else, including the empty text RecordCheck writes
// for no outcome, gives nothing.
std::optional<WatchOutcome> WatchOutcomeFromName(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kOutcomeNames); ++i)
        if (kOutcomeNames[i] == name) return static_cast<WatchOutcome>(i);
    return std::nullopt;
}

// m_file is left unresolved here; OpenStore resolves its directory into m_path on each open
// through CheckStoreNames.
WatchList::WatchList(const std::filesystem::path& dataDirectory)
    : m_file(dataDirectory / kWatchListFileName) {}

WatchList::~WatchList() { Close(); }

std::string WatchList::LastError() const {
    const std::lock_guard lock(m_mutex);
    return m_error;
}

// Clearing m_db makes the next OpenStore open the store afresh.
void WatchList::Close() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Returns false so callers can write `return Fail(...)`. It is called before Close, while the
// handle from a failed sqlite3_open_v2 can still report its message.
bool WatchList::Fail(const char* what) {
    m_error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
    net::Trace("watch list: %s: %s", what, m_error.c_str());
    return false;
}

// m_error is cleared first, so InTransaction can tell whether this call already recorded a
// failure. Missing is returned only when create is false, so reads and Remove never create a
// store.
WatchList::Open WatchList::OpenStore(bool create) {
    m_error.clear();
    if (m_db) return Open::Ready;
    const StoreNames names = CheckStoreNames(m_file, "the watch list", m_path);
    if (names == StoreNames::Refused) return Open::Failed;
    if (names == StoreNames::Missing && !create) return Open::Missing;
    // The file is created ahead of SQLite so it gets mode 0600 and O_NOFOLLOW. A failure is
    // ignored here, because sqlite3_open_v2 then fails and reports it.
    if (create) {
        // The user's own list: readable by its owner only (SQLite gives its log the same mode).
        const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    // No link at the database's name (SQLite refuses one) nor at its log's and index's.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        Fail("open");
        Close();
        return Open::Failed;
    }
    // Five seconds, in milliseconds, for locks taken after the store is open.
    sqlite3_busy_timeout(m_db, 5000);
    // As the price history does: the log stays when the store closes, and its pages go into the
    // database once it holds a megabyte (at a commit), not at every close. A check's kelvo-cli
    // process would otherwise spend four disk flushes on a log made anew and emptied each time;
    // what was committed is in the log either way.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // PERSIST_WAL keeps the -wal file on disk when the connection closes, which goes with
    // NO_CKPT_ON_CLOSE above.
    int persist = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                            "PRAGMA wal_autocheckpoint=256"}) {
        // Waited for as long as the busy timeout waits for any other lock.
        const int rc = ExecWaitingWhileBusy(m_db, sql, [](int attempt) {
            // 500 attempts of 10 ms give about five seconds, the same as the busy timeout.
            if (attempt >= 500) return false;
            sqlite3_sleep(10);
            return true;
        });
        if (rc != SQLITE_OK) {
            Fail(sql);
            Close();
            return Open::Failed;
        }
    }
    std::int64_t version = -1;
    {
        SqliteStatement read(m_db, "PRAGMA user_version");
        if (read.Prepared() == SQLITE_OK && read.Step() == SQLITE_ROW) version = read.Int(0);
    }
    if (version == kSchemaVersion) return Open::Ready;
    // A negative version means the read failed, and the handle's message says why. A newer version
    // is refused without touching the file.
    if (version < 0 || version > kSchemaVersion) {
        if (version < 0) {
            Fail("layout");
        } else {
            m_error = "the file has a newer layout";
        }
        Close();
        return Open::Failed;
    }
    // The tables and the version stamp go in one immediate transaction. Two processes creating the
    // store at once take turns, and the second finds the tables already there, so CREATE IF NOT
    // EXISTS does nothing.
    const std::string layout = std::string("BEGIN IMMEDIATE;") + kSchema +
                               ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT";
    if (sqlite3_exec(m_db, layout.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail("layout");
        // Ends a transaction the failed script may have left open; with none open it only fails
        // harmlessly.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        Close();
        return Open::Failed;
    }
    return Open::Ready;
}

// `change` returns false to roll back. If it fails without calling Fail, or COMMIT itself fails,
// m_error is still empty and "change" records SQLite's current message.
bool WatchList::InTransaction(const std::function<bool()>& change) {
    if (OpenStore(true) != Open::Ready) return false;
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail("begin");
    if (change() && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    if (m_error.empty()) Fail("change");
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// The lookup and the upsert share one transaction, so Added or Updated matches what was written.
WatchAddResult WatchList::Add(std::string_view itemId, std::string_view title, std::string_view day,
                              std::optional<std::int64_t> targetCents,
                              std::optional<std::int64_t> seenPaidCents) {
    const std::lock_guard lock(m_mutex);
    bool existed = false;
    const bool done = InTransaction([&] {
        {
            SqliteStatement find(m_db, "SELECT 1 FROM watches WHERE item_id = ?1");
            if (find.Prepared() != SQLITE_OK) return false;
            find.Bind(1, itemId);
            const int step = find.Step();
            if (step != SQLITE_ROW && step != SQLITE_DONE) return false;
            existed = step == SQLITE_ROW;
        }
        // On a repeat add, the target is replaced even by none (clearing it), an empty title keeps
        // the stored one, a known paid price is kept, and added_day stays as it was.
        SqliteStatement add(
            m_db,
            "INSERT INTO watches(item_id, title, added_day, target_cents, last_paid_cents)"
            " VALUES(?1, ?2, ?3, ?4, ?5)"
            " ON CONFLICT(item_id) DO UPDATE SET target_cents = excluded.target_cents,"
            " title = CASE WHEN excluded.title = '' THEN title ELSE excluded.title END,"
            " last_paid_cents = COALESCE(last_paid_cents, excluded.last_paid_cents)");
        return add.Prepared() == SQLITE_OK &&
               add.Run(itemId, title, day, targetCents, seenPaidCents) == SQLITE_OK;
    });
    if (!done) return WatchAddResult::Failed;
    return existed ? WatchAddResult::Updated : WatchAddResult::Added;
}

// A single statement in autocommit. A store that does not exist is reported as Unknown without
// being created.
WatchRemoveResult WatchList::Remove(std::string_view itemId) {
    const std::lock_guard lock(m_mutex);
    const Open open = OpenStore(false);
    if (open == Open::Missing) return WatchRemoveResult::Unknown;
    if (open == Open::Failed) return WatchRemoveResult::Failed;
    SqliteStatement remove(m_db, "DELETE FROM watches WHERE item_id = ?1");
    if (remove.Prepared() != SQLITE_OK || remove.Run(itemId) != SQLITE_OK) {
        Fail("remove");
        return WatchRemoveResult::Failed;
    }
    // sqlite3_changes counts the rows the DELETE removed, so an id that was never watched gives
    // Unknown.
    return sqlite3_changes(m_db) > 0 ? WatchRemoveResult::Removed : WatchRemoveResult::Unknown;
}

// No store yet means the item is not watched, not a failure.
std::optional<bool> WatchList::Watches(std::string_view itemId) {
    const std::lock_guard lock(m_mutex);
    const Open open = OpenStore(false);
    if (open == Open::Failed) return std::nullopt;
    if (open == Open::Missing) return false;
    SqliteStatement find(m_db, "SELECT 1 FROM watches WHERE item_id = ?1");
    if (find.Prepared() != SQLITE_OK) {
        Fail("read");
        return std::nullopt;
    }
    find.Bind(1, itemId);
    const int step = find.Step();
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        Fail("read");
        return std::nullopt;
    }
    return step == SQLITE_ROW;
}

std::optional<std::vector<WatchEntry>> WatchList::Entries() {
    const std::lock_guard lock(m_mutex);
    return Select("ORDER BY id", -1);
}

std::optional<std::vector<WatchEntry>> WatchList::Due(int limit) {
    const std::lock_guard lock(m_mutex);
    // A limit of zero or less answers empty without opening the store.
    if (limit <= 0) return std::vector<WatchEntry>{};
    return Select("ORDER BY checked_at, id LIMIT ?1", limit);
}

// A negative limit means the SQL has no ?1 to bind, as for Entries. Each row resets rc to
// SQLITE_OK so the loop keeps stepping. For example, three rows give three SQLITE_ROW steps and
// then SQLITE_DONE, the only successful end.
std::optional<std::vector<WatchEntry>> WatchList::Select(const char* order, int limit) {
    const Open open = OpenStore(false);
    if (open == Open::Failed) return std::nullopt;
    std::vector<WatchEntry> entries;
    if (open == Open::Missing) return entries;
    SqliteStatement select(m_db, (std::string(kEntryColumns) + order).c_str());
    int rc = select.Prepared();
    if (rc == SQLITE_OK && limit >= 0) select.Bind(1, std::int64_t{limit});
    while (rc == SQLITE_OK && (rc = select.Step()) == SQLITE_ROW) {
        entries.push_back(EntryOf(select));
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE) {
        Fail("read");
        return std::nullopt;
    }
    return entries;
}

// An entry whose item is not in the list updates no row and still commits, so the answer is true.
// No outcome is written as empty text.
bool WatchList::RecordCheck(const WatchEntry& entry) {
    const std::lock_guard lock(m_mutex);
    return InTransaction([&] {
        SqliteStatement update(
            m_db,
            "UPDATE watches SET title = ?2, last_paid_cents = ?3, lowest_paid_cents = ?4,"
            " checked_at = ?5, checked_day = ?6, outcome = ?7 WHERE item_id = ?1");
        const std::string_view outcome =
            entry.outcome ? WatchOutcomeName(*entry.outcome) : std::string_view();
        return update.Prepared() == SQLITE_OK &&
               update.Run(entry.itemId, entry.title, entry.lastPaidCents, entry.lowestPaidCents,
                          entry.checkedAt, entry.checkedDay, outcome) == SQLITE_OK;
    });
}

// No store, or no row yet, answers a default WatchPause.
std::optional<WatchPause> WatchList::Pause() {
    const std::lock_guard lock(m_mutex);
    const Open open = OpenStore(false);
    if (open == Open::Failed) return std::nullopt;
    WatchPause pause;
    if (open == Open::Missing) return pause;
    SqliteStatement select(m_db, "SELECT blocked_at, interval_seconds FROM watch_rounds");
    // A failed prepare passes its own code on, which is neither ROW nor DONE, so it counts as a
    // read failure.
    const int rc = select.Prepared() == SQLITE_OK ? select.Step() : select.Prepared();
    if (rc == SQLITE_ROW) {
        pause.blockedAt = select.Int(0);
        pause.intervalSeconds = select.Int(1);
    } else if (rc != SQLITE_DONE) {
        Fail("read");
        return std::nullopt;
    }
    return pause;
}

bool WatchList::SetPause(const WatchPause& pause) {
    const std::lock_guard lock(m_mutex);
    return InTransaction([&] {
        // The CHECK on id keeps watch_rounds to one row, so this insert either creates it or
        // overwrites it.
        SqliteStatement set(m_db,
                            "INSERT INTO watch_rounds(id, blocked_at, interval_seconds)"
                            " VALUES(1, ?1, ?2) ON CONFLICT(id) DO UPDATE SET"
                            " blocked_at = excluded.blocked_at,"
                            " interval_seconds = excluded.interval_seconds");
        return set.Prepared() == SQLITE_OK &&
               set.Run(pause.blockedAt, pause.intervalSeconds) == SQLITE_OK;
    });
}

// A non-blocking exclusive flock on a file of its own. The lock belongs to the open descriptor, so
// it lasts as long as m_fd stays open.
WatchRoundLock::WatchRoundLock(const std::filesystem::path& dataDirectory) {
    const std::filesystem::path file = dataDirectory / kWatchRoundLockFileName;
    m_fd.Reset(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (m_fd.Get() < 0) {
        m_error = file.string() + ": " + std::strerror(errno);
        return;
    }
    int rc;
    // A signal that interrupts flock is retried. Any other failure leaves the loop with errno set.
    while ((rc = ::flock(m_fd.Get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc == 0) {
        m_state = State::Held;
    } else if (errno == EWOULDBLOCK) {
        m_state = State::Busy;
    } else {
        m_error = file.string() + ": " + std::strerror(errno);
    }
}

}  // namespace kelvo
