// SPDX-License-Identifier: GPL-3.0-or-later
// The price history's SQLite store: schema, the per-search transaction, settling the recent
// records, reading and clearing, and moving an unreadable file aside.
#include "data/PriceHistory.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <utility>

#include "base/Files.h"
#include "data/SqliteStatement.h"
#include "data/StoreNames.h"
#include "net/Trace.h"

namespace kelvo {

namespace {

// How long a call waits for another writer before it records nothing.
constexpr std::chrono::milliseconds kBusyLimit{5000};
// How often a writer waiting for another thread of this process asks whether to give up.
constexpr std::chrono::milliseconds kStopPoll{20};

// How many pages the write-ahead log may hold before they go into the database. Whoever opens the
// store first reads the whole log back, a few microseconds a page, and each checkpoint costs a
// few disk flushes. A search adds a handful of pages (its recent records), so this moves the log
// about as often as the recent records settle. Preload moves it at this length, beside the
// network; a write (Record, RecordDays) that finds it twice as long (nobody preloaded) moves it
// itself.
constexpr int kLogFrameLimit = 100;

// How many recent records wait before they settle among the others (Settle): about a dozen
// searches. A search writes its records on the few dozen pages of the recent ones; among the
// settled ones, tens of megabytes at a million records, each record would take a page of its own.
// Preload settles them at this count; a write that finds twice as many settles them itself.
constexpr std::int64_t kRecentLimit = 500;

// The layout of the store; a file that says it is newer is left alone. Version 1 had no recent
// records: its layout gains their table.
constexpr int kSchemaVersion = 2;

// A table of records, one per item and day.
std::string RecordTable(std::string_view name) {
    return "CREATE TABLE IF NOT EXISTS " + std::string(name) +
           "("
           " item_id TEXT NOT NULL,"
           " day TEXT NOT NULL,"
           " lowest_cents INTEGER NOT NULL,"
           " highest_cents INTEGER NOT NULL,"
           " last_cents INTEGER NOT NULL,"
           " shipping_cents INTEGER,"
           " rebate_cents INTEGER,"
           " sales INTEGER,"
           " PRIMARY KEY(item_id, day)) WITHOUT ROWID;";
}

// A search writes its records into price_recent only; Settle moves them into price_history and
// brings price_items up to date. price_items sums up each item's settled records (its newest
// record and its extremes), so that a search reads one row per item however long the item has
// been watched, and then the item's few recent records.
std::string Layout() {
    return RecordTable("price_history") + RecordTable("price_recent") +
           "CREATE TABLE IF NOT EXISTS price_items("
           " item_id TEXT PRIMARY KEY NOT NULL,"
           " newest_day TEXT NOT NULL,"
           " newest_cents INTEGER NOT NULL,"
           " lowest_cents INTEGER NOT NULL,"
           " lowest_day TEXT NOT NULL,"
           " highest_cents INTEGER NOT NULL,"
           " highest_day TEXT NOT NULL) WITHOUT ROWID";
}

// What a record adds to the day it already has: the day's extremes widen, the rest is the
// newer sighting's.
constexpr const char* kMergeIntoDay =
    " ON CONFLICT(item_id, day) DO UPDATE SET"
    " lowest_cents = min(lowest_cents, excluded.lowest_cents),"
    " highest_cents = max(highest_cents, excluded.highest_cents),"
    " last_cents = excluded.last_cents,"
    " shipping_cents = excluded.shipping_cents,"
    " rebate_cents = excluded.rebate_cents,"
    " sales = excluded.sales";

// A search's sighting into the recent records.
std::string RecordSql() {
    return std::string(
               "INSERT INTO price_recent(item_id, day, lowest_cents, highest_cents,"
               " last_cents, shipping_cents, rebate_cents, sales)"
               " VALUES(?1, ?2, ?3, ?3, ?3, ?4, ?5, ?6)") +
           kMergeIntoDay;
}

// Takes one record (or one sighting, whose three prices are one) into what is known of its
// item. Equal extremes keep the latest day; a day older than the newest record (the clock went
// back) does not replace it, and a record of the newest day itself is the newer one.
void TakeIn(PriceMemory& m, std::string_view day, std::int64_t lowest, std::int64_t highest,
            std::int64_t last) {
    if (m.previousDay.empty() || day >= std::string_view(m.previousDay)) {
        m.previousDay = std::string(day);
        m.previousCents = last;
    }
    if (m.lowestDay.empty() || lowest < m.lowestCents ||
        (lowest == m.lowestCents && day > std::string_view(m.lowestDay))) {
        m.lowestCents = lowest;
        m.lowestDay = std::string(day);
    }
    if (m.highestDay.empty() || highest > m.highestCents ||
        (highest == m.highestCents && day > std::string_view(m.highestDay))) {
        m.highestCents = highest;
        m.highestDay = std::string(day);
    }
}

// The columns of a record as RecordAt reads them, in a SELECT.
constexpr const char* kRecordColumns =
    "day, lowest_cents, highest_cents, last_cents, shipping_cents, rebate_cents, sales";

PriceRecord RecordAt(const SqliteStatement& row) {
    PriceRecord r;
    r.day = row.Text(0);
    r.lowestCents = row.Int(1);
    r.highestCents = row.Int(2);
    r.lastCents = row.Int(3);
    r.shippingCents = row.OptionalInt(4);
    r.rebateCents = row.OptionalInt(5);
    r.sales = row.OptionalInt(6);
    return r;
}

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsCorruption(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// What the name of a copy moved aside adds to the store's name, before its time.
constexpr std::string_view kAsideMark = ".corrupt-";

// A free name beside `file` for a copy moved aside: "<file>.corrupt-YYYYMMDD-HHMMSS[-N]".
std::filesystem::path AsideName(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.string() + std::string(kAsideMark) + stamp;
    std::filesystem::path candidate = base;
    std::error_code error;
    auto taken = [&] {
        return std::filesystem::exists(candidate, error) ||
               std::filesystem::exists(candidate.string() + "-wal", error);
    };
    for (int n = 2; taken() && n < 1000; ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

std::uint32_t BigEndian32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint32_t LittleEndian32(const unsigned char* p) {
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// SQLite's log checksum: two running sums over pairs of 32-bit words, read in the byte order that
// the log's magic number names.
void AddToLogChecksum(bool bigEndian, const unsigned char* bytes, std::size_t size,
                      std::uint32_t sum[2]) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint32_t a = bigEndian ? BigEndian32(bytes + i) : LittleEndian32(bytes + i);
        const std::uint32_t b =
            bigEndian ? BigEndian32(bytes + i + 4) : LittleEndian32(bytes + i + 4);
        sum[0] += a + sum[1];
        sum[1] += b + sum[0];
    }
}

bool ReadAt(int fd, unsigned char* into, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

}  // namespace

// The statements of every search, prepared once per connection, on first use (PrepareStatements):
// preparing them anew cost a search more than running them, and a connection that only reads an
// item's records does not need them. Each is reset after use, so that none keeps a read going.
struct PriceHistory::Statements {
    explicit Statements(sqlite3* db)
        : readSettled(db,
                      "SELECT newest_day, newest_cents, lowest_cents, lowest_day, highest_cents,"
                      " highest_day FROM price_items WHERE item_id = ?1"),
          readRecent(db,
                     "SELECT day, lowest_cents, highest_cents, last_cents FROM price_recent"
                     " WHERE item_id = ?1 ORDER BY day"),
          record(db, RecordSql().c_str()),
          countRecent(db, "SELECT count(*) FROM price_recent") {}

    // SQLITE_OK when every one was prepared, else the first failure.
    int Prepared() const {
        for (const SqliteStatement* s : {&readSettled, &readRecent, &record, &countRecent})
            if (s->Prepared() != SQLITE_OK) return s->Prepared();
        return SQLITE_OK;
    }

    SqliteStatement readSettled;
    SqliteStatement readRecent;
    SqliteStatement record;
    SqliteStatement countRecent;
};

std::vector<PriceMemory> WhatASearchLearns(const PriceMemories& before,
                                           const std::vector<PriceSighting>& sightings,
                                           std::string_view day) {
    PriceMemories after = before;
    for (const PriceSighting& s : sightings)
        TakeIn(after.find(s.itemId)->second, day, s.priceCents, s.priceCents, s.priceCents);
    std::vector<PriceMemory> learnt(sightings.size());
    for (std::size_t i = 0; i < sightings.size(); ++i) {
        const PriceMemory& old = before.find(sightings[i].itemId)->second;
        learnt[i] = after.find(sightings[i].itemId)->second;
        learnt[i].previousDay = old.previousDay;
        learnt[i].previousCents = old.previousCents;
    }
    return learnt;
}

std::string HistoryDay(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return day;
}

PriceHistory::PriceHistory(std::filesystem::path file) : m_file(std::move(file)) {}

PriceHistory::LogIndex PriceHistory::ReadLogIndex(const std::string& name, bool probe) {
    LogIndex index;
    const base::UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) return index;
    // Every connection holds a shared lock on byte 128 of the index while it is open.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 128;
    lock.l_len = 1;
    if (probe && (::fcntl(fd.Get(), F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK)) {
        index.inUse = true;
        return index;
    }
    // Two copies of a 48-byte header (the second written last), then the checkpoint's record.
    unsigned char bytes[100];
    if (!ReadAt(fd.Get(), bytes, sizeof bytes, 0)) return index;
    if (std::memcmp(bytes, bytes + 48, 48) != 0 || bytes[12] != 1) return index;
    std::uint32_t committed = 0, backfilled = 0;
    std::memcpy(&committed, bytes + 16, 4);  // the index is in the machine's own byte order
    std::memcpy(&backfilled, bytes + 96, 4);
    index.known = true;
    index.committed = committed;
    index.backfilled = backfilled;
    std::memcpy(index.salts, bytes + 32, 8);
    return index;
}

// Whether the store's write-ahead log holds committed searches that SQLite will not replay
// because the log was damaged or cut short: SQLite replays frames as long as each carries the
// log's salts and a right checksum, and keeps what ends in a commit; the rest it drops without a
// word. A killed writer's unfinished transaction leaves frames that end without a commit: those
// were never recorded and are no loss. Nothing is checked while another connection has the store
// open (it replayed the log when it opened it).
// The index left by the last connection, when it is whole and belongs to the log, knows exactly
// what was committed, also when the log was cut short: then SQLite's own replay, which reads the
// whole log as the store opens, is all it takes to tell (LostInReplay), and the log is not read
// twice. Without such an index, the log is read here, as SQLite will read it.
PriceHistory::LogFound PriceHistory::CheckLogBeforeOpen(const std::filesystem::path& file,
                                                        LogIndex& index) {
    const base::UniqueFd log(::open(StoreLogName(file).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (log.Get() < 0 || ::fstat(log.Get(), &st) != 0 || st.st_size == 0) return LogFound::Whole;
    index = ReadLogIndex(StoreIndexName(file), true);
    if (index.inUse) return LogFound::Whole;

    unsigned char header[32];
    if (!ReadAt(log.Get(), header, sizeof header, 0))
        return LogFound::Lost;  // shorter than its header
    if (index.known && std::memcmp(index.salts, header + 16, 8) == 0)
        return LogFound::CompareReplay;
    const std::uint32_t magic = BigEndian32(header);
    const std::uint32_t pageSize = BigEndian32(header + 8);
    const bool bigEndian = magic == 0x377f0683;
    std::uint32_t sum[2] = {0, 0};
    if (magic == 0x377f0682 || bigEndian) AddToLogChecksum(bigEndian, header, 24, sum);
    if ((magic != 0x377f0682 && !bigEndian) || BigEndian32(header + 4) != 3007000 ||
        pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 ||
        sum[0] != BigEndian32(header + 24) || sum[1] != BigEndian32(header + 28))
        // SQLite ignores the whole log, and there were frames in it.
        return st.st_size > 32 ? LogFound::Lost : LogFound::Whole;

    // Frame n (from 1): 24 bytes of header (page, database size after a commit or 0, the salts,
    // the running checksum), then the page.
    // The frames are read many at a time: a log holds hundreds of them.
    const std::size_t frameSize = 24 + std::size_t{pageSize};
    constexpr std::size_t kFramesPerRead = 64;
    std::vector<unsigned char> frames(frameSize * kFramesPerRead);
    std::size_t framesRead = 0;    // whole frames in `frames`
    std::uint32_t replayed = 0;    // the last commit SQLite replays
    std::uint32_t lastCommit = 0;  // the last commit of this generation, replayed or not
    bool broken = false;
    for (std::uint32_t n = 1;; ++n) {
        const std::size_t slot = (n - 1) % kFramesPerRead;
        if (slot == 0) {
            const off_t offset = 32 + off_t{n - 1} * static_cast<off_t>(frameSize);
            const std::uintmax_t left = static_cast<std::uintmax_t>(st.st_size) - offset;
            framesRead = std::min<std::uintmax_t>(kFramesPerRead, left / frameSize);
            if (framesRead == 0 ||
                !ReadAt(log.Get(), frames.data(), framesRead * frameSize, offset))
                break;
        }
        if (slot >= framesRead) break;
        const unsigned char* frame = frames.data() + slot * frameSize;
        const bool current = std::memcmp(frame + 8, header + 16, 8) == 0;
        if (!current) {
            // A frame of an earlier generation: the log was started over and not yet written
            // this far. A frame of this generation behind it is damage.
            broken = true;
            continue;
        }
        const bool commit = BigEndian32(frame + 4) != 0;
        if (!broken) {
            AddToLogChecksum(bigEndian, frame, 8, sum);
            AddToLogChecksum(bigEndian, frame + 24, pageSize, sum);
            broken = BigEndian32(frame) == 0 || sum[0] != BigEndian32(frame + 16) ||
                     sum[1] != BigEndian32(frame + 20);
            if (!broken && commit) replayed = n;
        }
        if (commit) lastCommit = n;
    }
    return lastCommit > replayed ? LogFound::Lost : LogFound::Whole;
}

bool PriceHistory::LostInReplay(const std::filesystem::path& file, const LogIndex& before) {
    // SQLite wrote the index anew as it replayed the log. Its header changes only while a writer
    // commits: one caught in the middle is read again.
    LogIndex after;
    for (int attempt = 0; attempt < 3 && !after.known; ++attempt)
        after = ReadLogIndex(StoreIndexName(file), false);
    // An index of another generation: the log was not replayed at all.
    const std::uint32_t replayed =
        after.known && std::memcmp(after.salts, before.salts, 8) == 0 ? after.committed : 0;
    // Frames that are in the database already are no loss.
    return before.committed > std::max(replayed, before.backfilled);
}

PriceHistory::~PriceHistory() { Close(); }

std::shared_ptr<PriceHistory> PriceHistory::ForDataDirectory(
    const std::filesystem::path& dataDirectory) {
    const char* setting = std::getenv("KELVO_HISTORY");
    if (setting && strcasecmp(setting, "off") == 0) return nullptr;
    return std::make_shared<PriceHistory>(dataDirectory / kPriceHistoryFileName);
}

PriceHistory::Names PriceHistory::CheckNames() {
    return CheckStoreNames(m_file, "the price history", m_path);
}

void PriceHistory::KeepDamagedLog() {
    const std::string copy = AsideName(m_path).string() + "-wal";
    std::error_code error;
    std::filesystem::copy_file(StoreLogName(m_path), copy, error);
    if (error) {
        std::fprintf(stderr,
                     "kelvo: the price history's log %s is damaged or cut short: the searches "
                     "recorded last in it are lost\n",
                     StoreLogName(m_path).c_str());
    } else {
        std::fprintf(stderr,
                     "kelvo: the price history's log %s is damaged or cut short: the searches "
                     "recorded last in it are lost (the log is kept as %s)\n",
                     StoreLogName(m_path).c_str(), copy.c_str());
    }
}

void PriceHistory::Close() {
    m_statements.reset();  // finalized before their connection closes
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_ready = false;
    m_logFrames = 0;  // the next connection learns the log's length from its own commits
}

int PriceHistory::OnCommit(void* self, sqlite3*, const char*, int logFrames) {
    static_cast<PriceHistory*>(self)->m_logFrames = logFrames;
    return SQLITE_OK;
}

int PriceHistory::OnBusy(void* self, int attempt) {
    auto* history = static_cast<PriceHistory*>(self);
    const std::int64_t now = NowMilliseconds();
    if (history->m_noWaiting) return 0;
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
        const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    m_logFound = CheckLogBeforeOpen(m_path, m_logIndex);
    // One thread at a time uses the connection (m_mutex): SQLite's own locking is not needed.
    // CheckNames() found no link, and none planted since is followed: SQLite refuses a link at
    // the database's name (the directory is resolved already) and opens its log and index
    // without following one.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW |
                      (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        net::Trace("price history: cannot open %s: %s", m_path.c_str(),
                   m_db ? sqlite3_errmsg(m_db) : "out of memory");
        Close();
        return false;
    }
    struct stat st {};
    if (::stat(m_path.c_str(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    sqlite3_busy_handler(m_db, &PriceHistory::OnBusy, this);
    // The write-ahead log stays when the store closes, and its pages go into the database only
    // when it has grown past kLogFrameLimit (Tidy). A kelvo-cli search opens, records and closes
    // the store: with a log made anew and checkpointed on every close, that costs four disk
    // flushes, as long as the whole search. What was committed is in the log either way, so a
    // killed process still loses nothing.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int persist = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_wal_hook(m_db, &PriceHistory::OnCommit, this);
    return true;
}

void PriceHistory::MoveAside() {
    Close();
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0 || st.st_dev != m_device || st.st_ino != m_inode)
        return;  // another connection already moved it and may have started a new one
    const std::filesystem::path aside = AsideName(m_path);
    std::error_code error;
    std::filesystem::rename(m_path, aside, error);
    if (error) {
        std::fprintf(stderr, "kelvo: the price history %s cannot be read and cannot be moved: %s\n",
                     m_file.c_str(), error.message().c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::rename(StoreLogName(m_path), aside.string() + "-wal", ignored);
    std::filesystem::remove(StoreIndexName(m_path), ignored);
    std::fprintf(stderr, "kelvo: the price history %s could not be read; moved aside to %s\n",
                 m_file.c_str(), aside.c_str());
}

PriceHistory::Outcome PriceHistory::Prepare() {
    // Small pages: a search touches a page for each of its items, and every touched page goes
    // into the log whole. (The size counts only while the file is new.) The first statement is
    // where an unreadable file shows. The pages are read with plain reads, not through a memory
    // map: a search reads a few dozen pages of a file of tens of megabytes, and a map of it cost
    // a third more than the reads, in page faults and in unmapping it at close.
    for (const char* sql :
         {"PRAGMA page_size=1024", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        const int rc = ExecWaitingWhileBusy(
            m_db, sql, [this](int attempt) { return OnBusy(this, attempt) != 0; });
        if (rc != SQLITE_OK) {
            net::Trace("price history: %s: %s", sql, sqlite3_errmsg(m_db));
            return IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
        }
    }
    std::int64_t version = 0;
    {
        SqliteStatement read(m_db, "PRAGMA user_version");
        const int rc = read.Prepared() == SQLITE_OK ? read.Step() : read.Prepared();
        if (rc != SQLITE_ROW) return IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
        version = read.Int(0);
    }
    // SQLite has replayed the log by now (reading the database began with it). What
    // survived of a damaged log goes into the database, and the log starts over, so that its
    // remains are not taken for a new loss the next time.
    const LogFound found = std::exchange(m_logFound, LogFound::Whole);
    if (found == LogFound::Lost ||
        (found == LogFound::CompareReplay && LostInReplay(m_path, m_logIndex))) {
        KeepDamagedLog();
        sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    if (version > kSchemaVersion) {
        net::Trace("price history: %s has a newer layout; left alone", m_file.c_str());
        return Outcome::Failed;
    }
    int rc = SQLITE_OK;
    if (version < kSchemaVersion) {
        const std::string layout = "BEGIN IMMEDIATE;" + Layout() +
                                   ";PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                                   ";COMMIT";
        rc = sqlite3_exec(m_db, layout.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            net::Trace("price history: layout: %s", sqlite3_errmsg(m_db));
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    if (rc == SQLITE_OK) return Outcome::Done;
    return IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
}

bool PriceHistory::WithDatabase(bool create, const std::function<Outcome()>& step) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_db) {
            const Names names = CheckNames();
            if (names == Names::Refused) return false;
            if (names == Names::Missing && !create) {
                // Nothing to read (an unreadable store just moved aside holds nothing either).
                m_missing = true;
                return true;
            }
        }
        if (!Open(create)) return false;
        Outcome outcome = m_ready ? Outcome::Done : Prepare();
        m_ready = outcome == Outcome::Done;
        if (outcome == Outcome::Done) outcome = step();
        if (outcome == Outcome::Done) return true;
        Close();  // the next call starts afresh
        // A link planted at the log or its index since the check is a file SQLite cannot open,
        // neither a failure to keep quiet about nor a damaged store to move aside.
        if (CheckNames() == Names::Refused || outcome == Outcome::Failed) return false;
        MoveAside();
    }
    return false;
}

PriceHistory::Outcome PriceHistory::InTransaction(const std::function<int()>& body) {
    // Immediate: the write lock is taken (or waited for) before anything is read, so another
    // writer cannot change what this search compares with.
    int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        net::Trace("price history: begin: %s", sqlite3_errmsg(m_db));
        return IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
    }
    rc = body();
    if (rc == SQLITE_OK) rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        net::Trace("price history: record: %s", sqlite3_errmsg(m_db));
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
    }
    return Outcome::Done;
}

int PriceHistory::PrepareStatements() {
    if (m_statements) return SQLITE_OK;
    auto statements = std::make_unique<Statements>(m_db);
    const int rc = statements->Prepared();
    if (rc != SQLITE_OK) {
        net::Trace("price history: statements: %s", sqlite3_errmsg(m_db));
        return rc;
    }
    m_statements = std::move(statements);
    return SQLITE_OK;
}

int PriceHistory::ReadMemories(PriceMemories& memories) {
    int rc = PrepareStatements();
    if (rc != SQLITE_OK) return rc;
    SqliteStatement& settled = m_statements->readSettled;
    SqliteStatement& recent = m_statements->readRecent;
    for (auto it = memories.begin(); rc == SQLITE_OK && it != memories.end(); ++it) {
        PriceMemory& m = it->second;
        settled.Reset();
        settled.Bind(1, it->first);
        rc = settled.Step();
        if (rc == SQLITE_ROW) {
            m.previousDay = settled.Text(0);
            m.previousCents = settled.Int(1);
            m.lowestCents = settled.Int(2);
            m.lowestDay = settled.Text(3);
            m.highestCents = settled.Int(4);
            m.highestDay = settled.Text(5);
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) break;
        recent.Reset();
        recent.Bind(1, it->first);
        while ((rc = recent.Step()) == SQLITE_ROW)
            TakeIn(m, recent.Text(0), recent.Int(1), recent.Int(2), recent.Int(3));
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    settled.Reset();
    recent.Reset();
    return rc;
}

int PriceHistory::RecordDay(const std::vector<PriceSighting>& sightings, std::string_view day,
                            std::vector<PriceMemory>* memories) {
    int rc = PrepareStatements();
    if (rc != SQLITE_OK) return rc;
    if (memories) {
        // What the store knew of each item before this search.
        PriceMemories before;
        for (const PriceSighting& s : sightings) before.try_emplace(s.itemId);
        rc = ReadMemories(before);
        if (rc != SQLITE_OK) return rc;
        *memories = WhatASearchLearns(before, sightings, day);
    }
    SqliteStatement& record = m_statements->record;
    for (std::size_t i = 0; rc == SQLITE_OK && i < sightings.size(); ++i) {
        const PriceSighting& s = sightings[i];
        rc = record.Run(s.itemId, day, s.priceCents, s.shippingCents, s.rebateCents, s.sales);
    }
    record.Reset();
    return rc;
}

std::optional<std::int64_t> PriceHistory::RecentCount() {
    if (PrepareStatements() != SQLITE_OK) return std::nullopt;
    SqliteStatement& count = m_statements->countRecent;
    std::optional<std::int64_t> recent;
    if (count.Step() == SQLITE_ROW) recent = count.Int(0);
    count.Reset();
    return recent;
}

int PriceHistory::Settle() {
    // The items' sums over their settled and recent records, before the recent ones move.
    PriceMemories sums;
    int rc = SQLITE_OK;
    {
        SqliteStatement items(m_db, "SELECT DISTINCT item_id FROM price_recent");
        rc = items.Prepared();
        if (rc == SQLITE_OK) {
            while ((rc = items.Step()) == SQLITE_ROW) sums.try_emplace(items.Text(0));
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK) rc = ReadMemories(sums);
    if (rc != SQLITE_OK) return rc;
    // "WHERE true" tells SQLite that the ON CONFLICT belongs to the insert, not to the select.
    const std::string move =
        std::string(
            "INSERT INTO price_history(item_id, day, lowest_cents, highest_cents,"
            " last_cents, shipping_cents, rebate_cents, sales)"
            " SELECT item_id, day, lowest_cents, highest_cents, last_cents,"
            " shipping_cents, rebate_cents, sales FROM price_recent WHERE true") +
        kMergeIntoDay + ";DELETE FROM price_recent";
    rc = sqlite3_exec(m_db, move.c_str(), nullptr, nullptr, nullptr);
    SqliteStatement sum(
        m_db,
        "INSERT INTO price_items(item_id, newest_day, newest_cents,"
        " lowest_cents, lowest_day, highest_cents, highest_day)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(item_id) DO UPDATE SET"
        " newest_day = excluded.newest_day, newest_cents = excluded.newest_cents,"
        " lowest_cents = excluded.lowest_cents, lowest_day = excluded.lowest_day,"
        " highest_cents = excluded.highest_cents, highest_day = excluded.highest_day");
    if (rc == SQLITE_OK) rc = sum.Prepared();
    for (auto it = sums.begin(); rc == SQLITE_OK && it != sums.end(); ++it) {
        const PriceMemory& m = it->second;
        rc = sum.Run(it->first, m.previousDay, m.previousCents, m.lowestCents, m.lowestDay,
                     m.highestCents, m.highestDay);
    }
    return rc;
}

void PriceHistory::Tidy(int overdue) {
    // Never waited for: another connection that reads or writes may hold the store, and the
    // next search tries again.
    const bool noWaitingBefore = std::exchange(m_noWaiting, true);
    const std::optional<std::int64_t> recent = RecentCount();
    if (recent && *recent >= kRecentLimit * overdue) InTransaction([this] { return Settle(); });
    // The committed length of the log: this connection's last commit tells it, and the index
    // tells a connection that has not committed yet.
    const std::int64_t logFrames =
        m_logFrames > 0 ? m_logFrames : ReadLogIndex(StoreIndexName(m_path), false).committed;
    if (logFrames > kLogFrameLimit * overdue) {
        // The log starts over at once, in its own file: the next writer then neither grows the
        // file anew block by block nor waits for the disk while it writes the new log's header
        // (that flush falls here, where the checkpoint flushes anyway). Only the index in shared
        // memory would remember that every page is in the database, and the next process to
        // open the store builds the index anew from the log: a log that was only checkpointed,
        // not started over, would be replayed and checkpointed again. One page written (the
        // layout's version, unchanged) starts it over; the older pages behind it belong to an
        // earlier generation of the log and are not replayed.
        if (sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) ==
            SQLITE_OK) {
            const std::string restart = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
            sqlite3_exec(m_db, restart.c_str(), nullptr, nullptr, nullptr);
        }
    }
    m_noWaiting = noWaitingBefore;
}

void PriceHistory::Preload() {
    // A call of this process that holds the store has it open already.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    m_noWaiting = true;
    if (WithDatabase(true, [] { return Outcome::Done; })) Tidy(1);
    m_noWaiting = false;
}

bool PriceHistory::LockFor(std::unique_lock<std::timed_mutex>& lock,
                           const std::function<bool()>& stopRequested) {
    // Another search of this process may hold the store, itself waiting for a writer of another
    // process: give up when asked to, as the wait for that writer does.
    lock = std::unique_lock(m_mutex, std::defer_lock);
    while (!lock.try_lock_for(kStopPoll))
        if (stopRequested && stopRequested()) return false;
    return true;
}

std::vector<PriceMemory> PriceHistory::Record(const std::vector<PriceSighting>& sightings,
                                              std::string_view day,
                                              const std::function<bool()>& stopRequested) {
    std::vector<PriceMemory> memories;
    if (sightings.empty()) return memories;
    std::unique_lock<std::timed_mutex> lock;
    if (!LockFor(lock, stopRequested)) return memories;
    m_stopRequested = &stopRequested;
    const bool done = WithDatabase(true, [&] {
        const Outcome outcome = InTransaction([&] { return RecordDay(sightings, day, &memories); });
        if (outcome != Outcome::Done) memories.clear();
        return outcome;
    });
    if (done) Tidy(2);
    m_stopRequested = nullptr;
    if (!done) memories.clear();
    return memories;
}

std::optional<PriceMemories> PriceHistory::Look(const std::vector<std::string>& itemIds,
                                                const std::function<bool()>& stopRequested) {
    std::unique_lock<std::timed_mutex> lock;
    if (!LockFor(lock, stopRequested)) return std::nullopt;
    PriceMemories memories;
    m_stopRequested = &stopRequested;
    const bool done = WithDatabase(true, [&] {
        memories.clear();
        for (const std::string& id : itemIds) memories.try_emplace(id);
        // One read transaction: every item as of one moment.
        int rc = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            rc = ReadMemories(memories);
            sqlite3_exec(m_db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) return Outcome::Done;
        net::Trace("price history: look: %s", sqlite3_errmsg(m_db));
        return IsCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
    });
    m_stopRequested = nullptr;
    if (!done) return std::nullopt;
    return memories;
}

bool PriceHistory::RecordDays(const std::vector<DaySightings>& days,
                              const std::function<bool()>& stopRequested) {
    std::unique_lock<std::timed_mutex> lock;
    if (!LockFor(lock, stopRequested)) return false;
    m_stopRequested = &stopRequested;
    const bool done = WithDatabase(true, [&] {
        return InTransaction([&] {
            int rc = SQLITE_OK;
            for (std::size_t i = 0; rc == SQLITE_OK && i < days.size(); ++i)
                rc = RecordDay(days[i].sightings, days[i].day, nullptr);
            return rc;
        });
    });
    if (done) Tidy(2);
    m_stopRequested = nullptr;
    return done;
}

void PriceHistory::CloseIfIdle() {
    const std::unique_lock lock(m_mutex, std::try_to_lock);
    if (lock.owns_lock()) Close();
}

int PriceHistory::MergeRecent(std::string_view itemId, std::vector<PriceRecord>& records) {
    const std::string sql =
        std::string("SELECT ") + kRecordColumns + " FROM price_recent WHERE item_id = ?1";
    SqliteStatement select(m_db, sql.c_str());
    int rc = select.Prepared();
    if (rc != SQLITE_OK) return rc;
    select.Bind(1, itemId);
    while ((rc = select.Step()) == SQLITE_ROW) {
        PriceRecord recent = RecordAt(select);
        const auto place = std::lower_bound(
            records.begin(), records.end(), recent.day,
            [](const PriceRecord& r, const std::string& day) { return r.day < day; });
        if (place == records.end() || place->day != recent.day) {
            records.insert(place, std::move(recent));
            continue;
        }
        // The day was settled and seen again since: as if both were one record.
        recent.lowestCents = std::min(recent.lowestCents, place->lowestCents);
        recent.highestCents = std::max(recent.highestCents, place->highestCents);
        *place = std::move(recent);
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::optional<std::vector<PriceRecord>> PriceHistory::Records(std::string_view itemId) {
    const std::lock_guard lock(m_mutex);
    std::vector<PriceRecord> records;
    m_missing = false;
    const bool done = WithDatabase(false, [&] {
        records.clear();
        // An item watched for years has its records on hundreds of pages in a row: those are
        // read through a map of the file, which spares a read and a copy of each page. (A search
        // touches a few pages here and there, where the map costs more than it spares; see
        // Prepare.)
        sqlite3_exec(m_db, "PRAGMA mmap_size=1099511627776", nullptr, nullptr, nullptr);
        int rc = SQLITE_OK;
        {
            const std::string sql = std::string("SELECT ") + kRecordColumns +
                                    " FROM price_history WHERE item_id = ?1 ORDER BY day";
            SqliteStatement select(m_db, sql.c_str());
            rc = select.Prepared();
            if (rc == SQLITE_OK) {
                select.Bind(1, itemId);
                while ((rc = select.Step()) == SQLITE_ROW) records.push_back(RecordAt(select));
            }
        }
        sqlite3_exec(m_db, "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
        if (rc == SQLITE_DONE) rc = MergeRecent(itemId, records);
        if (rc == SQLITE_OK) return Outcome::Done;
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
        // A recent record of a day already settled adds to that record.
        SqliteStatement select(
            m_db,
            "SELECT (SELECT count(*) FROM price_history) + (SELECT count(*) FROM price_recent AS r"
            " WHERE NOT EXISTS (SELECT 1 FROM price_history AS h"
            " WHERE h.item_id = r.item_id AND h.day = r.day))");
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
    const bool cleared = WithDatabase(false, [&] {
        int rc = sqlite3_exec(
            m_db, "DELETE FROM price_history; DELETE FROM price_recent; DELETE FROM price_items",
            nullptr, nullptr, nullptr);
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
    return cleared && RemoveAsideCopies();
}

bool PriceHistory::RemoveAsideCopies() {
    // The copies moved aside hold old prices too, with their logs.
    const std::string prefix = m_path.filename().string() + std::string(kAsideMark);
    std::error_code error;
    std::filesystem::directory_iterator entries(m_path.parent_path(), error);
    if (error) return error == std::errc::no_such_file_or_directory;
    bool removed = true;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (!entries->path().filename().string().starts_with(prefix)) continue;
        std::error_code removeError;
        std::filesystem::remove(entries->path(), removeError);  // a link itself, never its target
        if (removeError) {
            net::Trace("price history: cannot remove %s: %s", entries->path().c_str(),
                       removeError.message().c_str());
            removed = false;
        }
    }
    return removed && !error;
}

}  // namespace kelvo
