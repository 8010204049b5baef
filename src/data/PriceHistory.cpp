// The price history's SQLite store: schema, the per-search transaction, reading and clearing,
// and moving an unreadable file aside.
#include "data/PriceHistory.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "net/CurlSupport.h"

namespace kelvo {

namespace {

// How long a call waits for another writer before it records nothing.
constexpr std::chrono::milliseconds kBusyLimit{5000};

// The layout of the store; a file that says it is newer is left alone.
constexpr int kSchemaVersion = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS price_history("
    " item_id TEXT NOT NULL,"
    " day TEXT NOT NULL,"
    " lowest_cents INTEGER NOT NULL,"
    " highest_cents INTEGER NOT NULL,"
    " last_cents INTEGER NOT NULL,"
    " shipping_cents INTEGER,"
    " rebate_cents INTEGER,"
    " sales INTEGER,"
    " PRIMARY KEY(item_id, day)) WITHOUT ROWID";

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsCorruption(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// One prepared statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_OK when it was prepared.
    int Prepared() const { return m_rc; }

    void Reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    void Bind(int index, std::string_view text) {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void Bind(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    void Bind(int index, const std::optional<std::int64_t>& value) {
        if (value) {
            sqlite3_bind_int64(m_stmt, index, *value);
        } else {
            sqlite3_bind_null(m_stmt, index);
        }
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return sqlite3_step(m_stmt); }

    std::int64_t Int(int column) { return sqlite3_column_int64(m_stmt, column); }
    std::optional<std::int64_t> OptionalInt(int column) {
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL) return std::nullopt;
        return sqlite3_column_int64(m_stmt, column);
    }
    std::string Text(int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return text ? std::string(text,
                                  static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

// A free name beside `file` for a copy moved aside: "<file>.corrupt-YYYYMMDD-HHMMSS[-N]".
std::filesystem::path AsideName(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.string() + ".corrupt-" + stamp;
    std::filesystem::path candidate = base;
    std::error_code error;
    for (int n = 2; std::filesystem::exists(candidate, error) && n < 1000; ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

}  // namespace

std::string HistoryDay(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return day;
}

PriceHistory::PriceHistory(std::filesystem::path file) : m_file(std::move(file)) {}

PriceHistory::~PriceHistory() { Close(); }

std::shared_ptr<PriceHistory> PriceHistory::ForDataDirectory(
    const std::filesystem::path& dataDirectory) {
    const char* setting = std::getenv("KELVO_HISTORY");
    if (setting && strcasecmp(setting, "off") == 0) return nullptr;
    return std::make_shared<PriceHistory>(dataDirectory / kPriceHistoryFileName);
}

void PriceHistory::Close() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

int PriceHistory::OnBusy(void* self, int attempt) {
    auto* history = static_cast<PriceHistory*>(self);
    const std::int64_t now = NowMilliseconds();
    if (attempt == 0) history->m_busySince = now;
    if (history->m_stopRequested && *history->m_stopRequested && (*history->m_stopRequested)())
        return 0;
    if (now - history->m_busySince >= kBusyLimit.count()) return 0;
    // SQLite's own way to wait for a lock: try again a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1 + attempt, 20)));
    return 1;
}

bool PriceHistory::Open(bool create) {
    if (m_db) return true;
    if (create) {
        // The history is the user's own: the file (and the WAL files SQLite gives the same
        // permissions) is readable by its owner only.
        const int fd = ::open(m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(m_file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        net::Trace("price history: cannot open %s: %s", m_file.c_str(),
                   m_db ? sqlite3_errmsg(m_db) : "out of memory");
        Close();
        return false;
    }
    struct stat st {};
    if (::stat(m_file.c_str(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    sqlite3_busy_handler(m_db, &PriceHistory::OnBusy, this);
    return true;
}

void PriceHistory::MoveAside() {
    Close();
    struct stat st {};
    if (::stat(m_file.c_str(), &st) != 0 || st.st_dev != m_device || st.st_ino != m_inode)
        return;  // another connection already moved it and may have started a new one
    const std::filesystem::path aside = AsideName(m_file);
    std::error_code error;
    std::filesystem::rename(m_file, aside, error);
    if (error) {
        std::fprintf(stderr, "kelvo: the price history %s cannot be read and cannot be moved: %s\n",
                     m_file.c_str(), error.message().c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::rename(m_file.string() + "-wal", aside.string() + "-wal", ignored);
    std::filesystem::remove(m_file.string() + "-shm", ignored);
    std::fprintf(stderr, "kelvo: the price history %s could not be read; moved aside to %s\n",
                 m_file.c_str(), aside.c_str());
}

bool PriceHistory::WithDatabase(bool create, const std::function<Outcome()>& step) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::error_code error;
        if (!create && !m_db && !std::filesystem::exists(m_file, error)) {
            // Nothing to read (an unreadable store just moved aside holds nothing either).
            m_missing = true;
            return true;
        }
        if (!Open(create)) return false;
        // The store's settings and layout; the first statement is where an unreadable file
        // shows.
        Outcome outcome = Outcome::Done;
        for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", kSchema}) {
            const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                outcome = IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
                net::Trace("price history: %s: %s", sql, sqlite3_errmsg(m_db));
                break;
            }
        }
        if (outcome == Outcome::Done) {
            Statement version(m_db, "PRAGMA user_version");
            const int rc = version.Prepared() == SQLITE_OK ? version.Step() : version.Prepared();
            if (rc == SQLITE_ROW && version.Int(0) > kSchemaVersion) {
                net::Trace("price history: %s has a newer layout; left alone", m_file.c_str());
                outcome = Outcome::Failed;
            } else if (rc == SQLITE_ROW && version.Int(0) < kSchemaVersion) {
                const std::string set = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
                sqlite3_exec(m_db, set.c_str(), nullptr, nullptr, nullptr);
            } else if (rc != SQLITE_ROW) {
                outcome = IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
            }
        }
        if (outcome == Outcome::Done) outcome = step();
        if (outcome == Outcome::Done) return true;
        if (outcome == Outcome::Failed) {
            Close();  // the next call starts afresh
            return false;
        }
        MoveAside();
    }
    return false;
}

PriceHistory::Outcome PriceHistory::RecordIn(const std::vector<PriceSighting>& sightings,
                                             std::string_view day,
                                             std::vector<PriceMemory>& memories) {
    memories.assign(sightings.size(), PriceMemory{});
    // Immediate: the write lock is taken (or waited for) before anything is read, so another
    // writer cannot change what this search compares with.
    int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        net::Trace("price history: begin: %s", sqlite3_errmsg(m_db));
        return IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
    }
    Statement previous(m_db,
                       "SELECT day, last_cents FROM price_history WHERE item_id = ?1"
                       " ORDER BY day DESC LIMIT 1");
    Statement upsert(m_db,
                     "INSERT INTO price_history(item_id, day, lowest_cents, highest_cents,"
                     " last_cents, shipping_cents, rebate_cents, sales)"
                     " VALUES(?1, ?2, ?3, ?3, ?3, ?4, ?5, ?6)"
                     " ON CONFLICT(item_id, day) DO UPDATE SET"
                     " lowest_cents = min(lowest_cents, excluded.lowest_cents),"
                     " highest_cents = max(highest_cents, excluded.highest_cents),"
                     " last_cents = excluded.last_cents,"
                     " shipping_cents = excluded.shipping_cents,"
                     " rebate_cents = excluded.rebate_cents,"
                     " sales = excluded.sales");
    Statement lowest(m_db,
                     "SELECT lowest_cents, day FROM price_history WHERE item_id = ?1"
                     " ORDER BY lowest_cents ASC, day DESC LIMIT 1");
    Statement highest(m_db,
                      "SELECT highest_cents, day FROM price_history WHERE item_id = ?1"
                      " ORDER BY highest_cents DESC, day DESC LIMIT 1");
    rc = SQLITE_OK;
    for (Statement* s : {&previous, &upsert, &lowest, &highest})
        if (s->Prepared() != SQLITE_OK) rc = s->Prepared();

    // Every step's result code: SQLITE_ROW and SQLITE_DONE are fine, anything else ends it.
    auto failed = [&rc](int step) {
        if (step == SQLITE_ROW || step == SQLITE_DONE) return false;
        rc = step;
        return true;
    };
    for (std::size_t i = 0; rc == SQLITE_OK && i < sightings.size(); ++i) {
        previous.Reset();
        previous.Bind(1, sightings[i].itemId);
        const int step = previous.Step();
        if (failed(step)) break;
        if (step == SQLITE_ROW) {
            memories[i].previousDay = previous.Text(0);
            memories[i].previousCents = previous.Int(1);
        }
    }
    for (std::size_t i = 0; rc == SQLITE_OK && i < sightings.size(); ++i) {
        const PriceSighting& s = sightings[i];
        upsert.Reset();
        upsert.Bind(1, s.itemId);
        upsert.Bind(2, day);
        upsert.Bind(3, s.priceCents);
        upsert.Bind(4, s.shippingCents);
        upsert.Bind(5, s.rebateCents);
        upsert.Bind(6, s.sales);
        if (failed(upsert.Step())) break;
    }
    for (std::size_t i = 0; rc == SQLITE_OK && i < sightings.size(); ++i) {
        for (Statement* s : {&lowest, &highest}) {
            s->Reset();
            s->Bind(1, sightings[i].itemId);
            const int step = s->Step();
            if (failed(step)) break;
            if (step != SQLITE_ROW) continue;
            if (s == &lowest) {
                memories[i].lowestCents = s->Int(0);
                memories[i].lowestDay = s->Text(1);
            } else {
                memories[i].highestCents = s->Int(0);
                memories[i].highestDay = s->Text(1);
            }
        }
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return Outcome::Done;
    net::Trace("price history: record: %s", sqlite3_errmsg(m_db));
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    memories.clear();
    return IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
}

std::vector<PriceMemory> PriceHistory::Record(const std::vector<PriceSighting>& sightings,
                                              std::string_view day,
                                              const std::function<bool()>& stopRequested) {
    std::vector<PriceMemory> memories;
    if (sightings.empty()) return memories;
    const std::lock_guard lock(m_mutex);
    m_stopRequested = &stopRequested;
    const bool done = WithDatabase(true, [&] { return RecordIn(sightings, day, memories); });
    m_stopRequested = nullptr;
    if (!done) memories.clear();
    return memories;
}

std::optional<std::vector<PriceRecord>> PriceHistory::Records(std::string_view itemId) {
    const std::lock_guard lock(m_mutex);
    std::vector<PriceRecord> records;
    m_missing = false;
    const bool done = WithDatabase(false, [&] {
        records.clear();
        Statement select(m_db,
                         "SELECT day, lowest_cents, highest_cents, last_cents, shipping_cents,"
                         " rebate_cents, sales FROM price_history WHERE item_id = ?1"
                         " ORDER BY day");
        int rc = select.Prepared();
        if (rc == SQLITE_OK) {
            select.Bind(1, itemId);
            while ((rc = select.Step()) == SQLITE_ROW) {
                PriceRecord& r = records.emplace_back();
                r.day = select.Text(0);
                r.lowestCents = select.Int(1);
                r.highestCents = select.Int(2);
                r.lastCents = select.Int(3);
                r.shippingCents = select.OptionalInt(4);
                r.rebateCents = select.OptionalInt(5);
                r.sales = select.OptionalInt(6);
            }
        }
        if (rc == SQLITE_DONE) return Outcome::Done;
        return IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
    });
    if (!done) return std::nullopt;
    if (m_missing) records.clear();
    return records;
}

std::optional<std::int64_t> PriceHistory::RecordCount() {
    const std::lock_guard lock(m_mutex);
    std::int64_t count = 0;
    m_missing = false;
    const bool done = WithDatabase(false, [&] {
        Statement select(m_db, "SELECT count(*) FROM price_history");
        const int rc = select.Prepared() == SQLITE_OK ? select.Step() : select.Prepared();
        if (rc == SQLITE_ROW) {
            count = select.Int(0);
            return Outcome::Done;
        }
        return IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
    });
    if (!done) return std::nullopt;
    return m_missing ? 0 : count;
}

bool PriceHistory::Clear() {
    const std::lock_guard lock(m_mutex);
    return WithDatabase(false, [&] {
        int rc = sqlite3_exec(m_db, "DELETE FROM price_history", nullptr, nullptr, nullptr);
        // Compacting rewrites the file without the deleted pages, and the checkpoint empties the
        // write-ahead log, so the old prices are gone from the disk too. Another reader may keep
        // the log from emptying; the records are deleted all the same.
        if (rc == SQLITE_OK) rc = sqlite3_exec(m_db, "VACUUM", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return Outcome::Done;
        net::Trace("price history: clear: %s", sqlite3_errmsg(m_db));
        return IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
    });
}

}  // namespace kelvo
