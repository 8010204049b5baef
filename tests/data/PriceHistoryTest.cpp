// SPDX-License-Identifier: GPL-3.0-or-later
// The price history's store: one record per item and day with the day's lowest, highest and
// last price; what a search learns about its listings; two writers at once; a writer killed in
// the middle of a search; an unreadable file moved aside; a damaged log; links planted at the
// store's names; clearing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "data/PriceHistory.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test_support::ReadFile;

// The files in `dir` whose names contain `part`.
std::vector<std::filesystem::path> FilesWith(const std::filesystem::path& dir,
                                             std::string_view part) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().find(part) != std::string::npos)
            found.push_back(entry.path());
    return found;
}

PriceSighting Seen(std::string id, std::int64_t price, std::optional<std::int64_t> shipping = {},
                   std::optional<std::int64_t> rebate = {},
                   std::optional<std::int64_t> sales = {}) {
    return {std::move(id), price, shipping, rebate, sales};
}

// The result of one statement that gives one text, through a connection of its own.
std::string QueryText(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    std::string text = "<cannot open>";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        text = "<error>";
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return text;
}

class PriceHistoryTest : public ::testing::Test {
protected:
    test_support::TempDir m_dir;
    const std::filesystem::path m_file = m_dir.Path() / kPriceHistoryFileName;
};

TEST_F(PriceHistoryTest, OneRecordPerItemAndDayKeepsLowestHighestAndLast) {
    PriceHistory history(m_file);
    ASSERT_EQ(history.Record({Seen("111", 2000, 500, 100, 7)}, "2012-03-01").size(), 1u);
    ASSERT_EQ(history.Record({Seen("111", 1500, 0, std::nullopt, 9)}, "2012-03-01").size(), 1u);
    ASSERT_EQ(
        history.Record({Seen("111", 1800, 600, 250, 10), Seen("222", 100)}, "2012-03-01").size(),
        2u);
    ASSERT_EQ(history.Record({Seen("111", 2100)}, "2012-03-02").size(), 1u);

    const std::optional<std::vector<PriceRecord>> records = history.Records("111");
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    const PriceRecord& first = (*records)[0];
    EXPECT_EQ(first.day, "2012-03-01");
    EXPECT_EQ(first.lowestCents, 1500);
    EXPECT_EQ(first.highestCents, 2000);
    EXPECT_EQ(first.lastCents, 1800);
    EXPECT_EQ(first.shippingCents, 600);  // shipping, rebate and sales of the last sighting
    EXPECT_EQ(first.rebateCents, 250);
    EXPECT_EQ(first.sales, 10);
    const PriceRecord& second = (*records)[1];
    EXPECT_EQ(second.day, "2012-03-02");
    EXPECT_EQ(second.lowestCents, 2100);
    EXPECT_EQ(second.highestCents, 2100);
    EXPECT_EQ(second.shippingCents, std::nullopt);
    EXPECT_EQ(history.RecordCount(), 3);
    const auto none = history.Records("333");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(PriceHistoryTest, ASearchLearnsTheNewestEarlierRecordAndTheExtremes) {
    PriceHistory history(m_file);
    history.Record({Seen("111", 2000)}, "2012-03-01");
    history.Record({Seen("111", 1500)}, "2012-03-02");
    history.Record({Seen("111", 1600)}, "2012-03-03");
    // The same item twice in one search: both compare with the records from before it.
    const std::vector<PriceMemory> m =
        history.Record({Seen("111", 1700), Seen("999", 500), Seen("111", 1400)}, "2012-03-04");
    ASSERT_EQ(m.size(), 3u);
    for (std::size_t i : {0u, 2u}) {
        EXPECT_EQ(m[i].previousDay, "2012-03-03");
        EXPECT_EQ(m[i].previousCents, 1600);
        // This search counts: 14.00 today is the new lowest.
        EXPECT_EQ(m[i].lowestCents, 1400);
        EXPECT_EQ(m[i].lowestDay, "2012-03-04");
        EXPECT_EQ(m[i].highestCents, 2000);
        EXPECT_EQ(m[i].highestDay, "2012-03-01");
    }
    EXPECT_EQ(m[1].previousDay, "");  // never seen before
    EXPECT_EQ(m[1].lowestCents, 500);
    EXPECT_EQ(m[1].highestDay, "2012-03-04");

    // A later search the same day compares with today's record; an equal lowest price keeps
    // the latest day it was seen.
    history.Record({Seen("111", 1400)}, "2012-03-05");
    const std::vector<PriceMemory> later = history.Record({Seen("111", 1450)}, "2012-03-05");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].previousDay, "2012-03-05");
    EXPECT_EQ(later[0].previousCents, 1400);
    EXPECT_EQ(later[0].lowestDay, "2012-03-05");
}

void ExpectSameMemories(const std::vector<PriceMemory>& a, const std::vector<PriceMemory>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].previousDay, b[i].previousDay);
        EXPECT_EQ(a[i].previousCents, b[i].previousCents);
        EXPECT_EQ(a[i].lowestCents, b[i].lowestCents);
        EXPECT_EQ(a[i].lowestDay, b[i].lowestDay);
        EXPECT_EQ(a[i].highestCents, b[i].highestCents);
        EXPECT_EQ(a[i].highestDay, b[i].highestDay);
    }
}

void ExpectSameRecords(PriceHistory& a, PriceHistory& b, const char* id) {
    const auto x = a.Records(id);
    const auto y = b.Records(id);
    ASSERT_TRUE(x && y);
    ASSERT_EQ(x->size(), y->size()) << id;
    for (std::size_t i = 0; i < x->size(); ++i) {
        SCOPED_TRACE(std::string(id) + " " + (*y)[i].day);
        EXPECT_EQ((*x)[i].day, (*y)[i].day);
        EXPECT_EQ((*x)[i].lowestCents, (*y)[i].lowestCents);
        EXPECT_EQ((*x)[i].highestCents, (*y)[i].highestCents);
        EXPECT_EQ((*x)[i].lastCents, (*y)[i].lastCents);
        EXPECT_EQ((*x)[i].shippingCents, (*y)[i].shippingCents);
        EXPECT_EQ((*x)[i].rebateCents, (*y)[i].rebateCents);
        EXPECT_EQ((*x)[i].sales, (*y)[i].sales);
    }
}

// Days recorded together in one transaction leave the store as recording them one by one does.
TEST_F(PriceHistoryTest, DaysRecordedTogetherEqualDaysRecordedOneByOne) {
    const std::vector<DaySightings> days = {
        {"2012-03-01", {Seen("111", 2000, 500), Seen("222", 300)}},
        {"2012-03-02", {Seen("111", 1500), Seen("111", 1700)}},
        {"2012-03-03", {Seen("111", 1900, 0, 50, 4)}},
    };
    PriceHistory together(m_file);
    ASSERT_TRUE(together.RecordDays(days));
    test_support::TempDir other;
    PriceHistory oneByOne(other.Path() / kPriceHistoryFileName);
    for (const DaySightings& d : days) ASSERT_FALSE(oneByOne.Record(d.sightings, d.day).empty());

    for (const char* id : {"111", "222"}) ExpectSameRecords(together, oneByOne, id);
    // The items' sums came along: the next search knows the newest record and the extremes.
    const std::vector<PriceMemory> m = together.Record({Seen("111", 1600)}, "2012-03-04");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].previousDay, "2012-03-03");
    EXPECT_EQ(m[0].previousCents, 1900);
    EXPECT_EQ(m[0].lowestCents, 1500);
    EXPECT_EQ(m[0].highestDay, "2012-03-01");
}

// A search writes among the recent records, which settle among the others every so often: the
// same searches leave a store that settled in between as they leave one that never did, in what
// each search learns and in the records, also for a day seen again after it settled. A search
// that looks its items up first and records them afterwards (as the search's recorder does)
// learns and leaves the same.
TEST_F(PriceHistoryTest, RecordsThatSettledTellWhatRecentRecordsTell) {
    std::vector<PriceSighting> many;  // enough recent records to settle
    for (int i = 0; i < 500; ++i) many.push_back(Seen(std::to_string(50000000 + i), 1000 + i));
    const std::vector<DaySightings> searches = {
        {"2012-03-01", many},
        {"2012-03-01", {Seen("50000001", 700, 100), Seen("50000002", 5000, 0, 30, 8)}},
        {"2012-03-02", {Seen("50000001", 900), Seen("50000003", 1003)}},
        {"2012-02-28", {Seen("50000001", 600), Seen("70000000", 10)}},  // the clock went back
        {"2012-03-02", {Seen("50000001", 950, 200, 40, 3)}},
    };
    PriceHistory settling(m_file);
    test_support::TempDir other, third;
    PriceHistory recentOnly(other.Path() / kPriceHistoryFileName);
    PriceHistory lookingFirst(third.Path() / kPriceHistoryFileName);
    for (const DaySightings& search : searches) {
        SCOPED_TRACE(search.day);
        settling.Preload();  // settles once 500 recent records wait
        const std::vector<PriceMemory> a = settling.Record(search.sightings, search.day);
        const std::vector<PriceMemory> b = recentOnly.Record(search.sightings, search.day);
        ASSERT_EQ(b.size(), search.sightings.size());
        ExpectSameMemories(a, b);
        std::vector<std::string> ids;
        for (const PriceSighting& s : search.sightings) ids.push_back(s.itemId);
        const std::optional<PriceMemories> look = lookingFirst.Look(ids);
        ASSERT_TRUE(look);
        ExpectSameMemories(WhatASearchLearns(*look, search.sightings, search.day), b);
        ASSERT_TRUE(lookingFirst.RecordDays({search}));
    }
    // The first search's records did settle, and the later ones stayed recent.
    EXPECT_EQ(QueryText(m_file, "SELECT count(*) FROM price_history"), "500");
    EXPECT_EQ(QueryText(m_file, "SELECT count(*) FROM price_recent"), "6");
    EXPECT_EQ(settling.RecordCount(), 504);
    EXPECT_EQ(recentOnly.RecordCount(), 504);
    EXPECT_EQ(lookingFirst.RecordCount(), 504);
    for (const char* id : {"50000001", "50000002", "50000003", "70000000", "50000499"}) {
        ExpectSameRecords(settling, recentOnly, id);
        ExpectSameRecords(lookingFirst, recentOnly, id);
    }
    // The day seen before and after settling is one record: 7.00 and 10.01 that day, last 7.00.
    const auto records = settling.Records("50000001");
    ASSERT_TRUE(records && records->size() > 1);
    const PriceRecord& day = records->at(1);
    EXPECT_EQ(day.day, "2012-03-01");
    EXPECT_EQ(day.lowestCents, 700);
    EXPECT_EQ(day.highestCents, 1001);
    EXPECT_EQ(day.lastCents, 700);
    EXPECT_EQ(day.shippingCents, 100);
}

// A store written before the recent records existed keeps its records and its sums.
TEST_F(PriceHistoryTest, AStoreOfTheFirstLayoutKeepsWhatItKnew) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL;"
                     "CREATE TABLE price_history(item_id TEXT NOT NULL, day TEXT NOT NULL,"
                     " lowest_cents INTEGER NOT NULL, highest_cents INTEGER NOT NULL,"
                     " last_cents INTEGER NOT NULL, shipping_cents INTEGER, rebate_cents INTEGER,"
                     " sales INTEGER, PRIMARY KEY(item_id, day)) WITHOUT ROWID;"
                     "CREATE TABLE price_items(item_id TEXT PRIMARY KEY NOT NULL,"
                     " newest_day TEXT NOT NULL, newest_cents INTEGER NOT NULL,"
                     " lowest_cents INTEGER NOT NULL, lowest_day TEXT NOT NULL,"
                     " highest_cents INTEGER NOT NULL, highest_day TEXT NOT NULL) WITHOUT ROWID;"
                     "INSERT INTO price_history VALUES('111', '2012-03-01', 900, 1200, 1000, 0,"
                     " NULL, 4);"
                     "INSERT INTO price_items VALUES('111', '2012-03-01', 1000, 900, '2012-03-01',"
                     " 1200, '2012-03-01');"
                     "PRAGMA user_version=1",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    PriceHistory history(m_file);
    const std::vector<PriceMemory> m = history.Record({Seen("111", 1100)}, "2012-03-02");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].previousDay, "2012-03-01");
    EXPECT_EQ(m[0].previousCents, 1000);
    EXPECT_EQ(m[0].lowestCents, 900);
    EXPECT_EQ(m[0].highestCents, 1200);
    const auto records = history.Records("111");
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ(records->at(0).sales, 4);
    EXPECT_EQ(records->at(1).lastCents, 1100);
    EXPECT_EQ(QueryText(m_file, "PRAGMA user_version"), "2");
}

TEST_F(PriceHistoryTest, TwoWritersAtOnceNeverFailEachOther) {
    constexpr int kSearches = 40, kRows = 44;
    auto writer = [&](int which, int& failures) {
        PriceHistory history(m_file);  // a connection of its own, as another process has
        for (int s = 0; s < kSearches; ++s) {
            std::vector<PriceSighting> sightings;
            for (int i = 0; i < kRows; ++i)
                sightings.push_back(Seen(std::to_string(which * 1000 + i), 100 + s));
            const std::string day = "2012-01-" + std::to_string(10 + s % 20);
            failures += history.Record(sightings, day).size() != sightings.size();
        }
    };
    int failuresA = 0, failuresB = 0;
    std::thread a(writer, 1, std::ref(failuresA));
    std::thread b(writer, 2, std::ref(failuresB));
    a.join();
    b.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);
    EXPECT_EQ(PriceHistory(m_file).RecordCount(), 2 * kRows * 20);
}

TEST_F(PriceHistoryTest, TheLogStaysSmallWhenEverySearchOpensTheStoreAnew) {
    // As kelvo-cli does: open, record, close. The log outlives each connection and must still
    // go into the database from time to time.
    for (int search = 0; search < 300; ++search) {
        std::vector<PriceSighting> sightings;
        for (int i = 0; i < 44; ++i)
            sightings.push_back(Seen(std::to_string(10000000 + (search * 44 + i) * 7 % 3000), i));
        ASSERT_EQ(PriceHistory(m_file).Record(sightings, "2012-03-01").size(), 44u);
    }
    std::error_code error;
    EXPECT_LT(std::filesystem::file_size(m_file.string() + "-wal", error), 4u << 20);
    EXPECT_EQ(PriceHistory(m_file).RecordCount(), 3000);
}

TEST_F(PriceHistoryTest, AWriterGivesUpWaitingWhenAskedTo) {
    sqlite3* holder = nullptr;
    PriceHistory(m_file).Record({Seen("111", 100)}, "2012-03-01");  // the store exists
    ASSERT_EQ(sqlite3_open(m_file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    int asked = 0;
    PriceHistory history(m_file);
    EXPECT_TRUE(
        history.Record({Seen("111", 200)}, "2012-03-01", [&] { return ++asked > 0; }).empty());
    EXPECT_GT(asked, 0);
    asked = 0;
    EXPECT_FALSE(
        history.RecordDays({{"2012-03-01", {Seen("111", 200)}}}, [&] { return ++asked > 0; }));
    EXPECT_GT(asked, 0);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // Once the other writer is done, the same object records again.
    EXPECT_EQ(history.Record({Seen("111", 200)}, "2012-03-01").size(), 1u);
    EXPECT_EQ(history.Records("111")->at(0).highestCents, 200);
}

TEST_F(PriceHistoryTest, AWriterBehindAnotherThreadGivesUpWhenAskedTo) {
    sqlite3* holder = nullptr;
    PriceHistory history(m_file);
    history.Record({Seen("111", 100)}, "2012-03-01");  // the store exists
    ASSERT_EQ(sqlite3_open(m_file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // One search of this process waits for the other process's writer...
    std::atomic<bool> waiting = false, firstDone = false;
    std::thread first([&] {
        history.Record({Seen("111", 200)}, "2012-03-01", [&] {
            waiting = true;
            return false;
        });
        firstDone = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!waiting && !firstDone && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(waiting) << "the first writer never waited";
    // ...and a second one, asked to stop, does not wait behind it.
    EXPECT_TRUE(history.Record({Seen("222", 300)}, "2012-03-01", [] { return true; }).empty());
    EXPECT_FALSE(firstDone);  // the first waits up to 5 seconds; the second gave up at once
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    first.join();
    EXPECT_EQ(history.Records("111")->at(0).highestCents, 200);
}

TEST_F(PriceHistoryTest, AWriterKilledInTheMiddleLosesNothingItCommitted) {
    constexpr int kRows = 60000;
    test_support::ChildProcess writer(
        {KELVO_HISTORY_WRITER_PATH, m_file.string(), std::to_string(kRows)}, {});
    ASSERT_TRUE(writer.Started());
    for (int committed = 0; committed < 3;) {
        const std::optional<std::string> line = writer.ReadLine(60s);
        ASSERT_TRUE(line) << "the writer stopped early";
        committed = std::atoi(line->c_str() + std::string_view("committed ").size());
    }
    // Search 3 started the log over on its way out (it holds megabytes). The kill comes as soon
    // as search 4 writes pages into it: in the middle of its transaction.
    const std::string log = m_file.string() + "-wal";
    auto logWritten = [&] {
        struct stat st {};
        return ::stat(log.c_str(), &st) == 0 ? std::chrono::seconds(st.st_mtim.tv_sec) +
                                                   std::chrono::nanoseconds(st.st_mtim.tv_nsec)
                                             : std::chrono::nanoseconds(0);
    };
    const auto restarted = logWritten();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (logWritten() == restarted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_NE(logWritten(), restarted) << "search 4 never wrote";
    ASSERT_EQ(::kill(writer.Pid(), SIGKILL), 0);
    writer.Finish(30s);

    PriceHistory history(m_file);
    ::testing::internal::CaptureStderr();
    const std::optional<std::int64_t> count = history.RecordCount();
    // The unfinished search was never recorded: no loss to speak of.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(QueryText(m_file, "PRAGMA integrity_check"), "ok");
    ASSERT_TRUE(count);
    // Whole searches only: the three reported, and perhaps the fourth if it committed before
    // the kill landed.
    EXPECT_EQ(*count % kRows, 0) << *count;
    EXPECT_GE(*count, 3 * kRows);
    for (std::int64_t search : {1, 2, 3}) {
        for (int i : {0, kRows / 2, kRows - 1}) {
            const auto records =
                history.Records(std::to_string(10000000 + std::int64_t{i} * 1000 + search));
            ASSERT_TRUE(records);
            ASSERT_EQ(records->size(), 1u);
            EXPECT_EQ(records->at(0).lastCents, search * 100 + i);
        }
    }
    // And the store takes the next search.
    EXPECT_EQ(history.Record({Seen("5", 1)}, "2000-01-02").size(), 1u);
}

TEST_F(PriceHistoryTest, AnUnreadableFileIsMovedAsideWithOneLine) {
    const std::string garbage(8192, 'x');
    std::ofstream(m_file, std::ios::binary) << garbage;
    PriceHistory history(m_file);
    ::testing::internal::CaptureStderr();
    const std::vector<PriceMemory> m = history.Record({Seen("111", 100)}, "2012-03-01");
    const std::string note = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(m.size(), 1u);  // recorded into a new store
    EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;
    EXPECT_NE(note.find("moved aside"), std::string::npos) << note;

    const std::vector<std::filesystem::path> aside = FilesWith(m_dir.Path(), ".corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), garbage);  // kept as it was, for whoever wants to look
    EXPECT_EQ(history.Records("111")->size(), 1u);
}

TEST_F(PriceHistoryTest, ADamagedPageFoundWhileReadingIsMovedAsideToo) {
    {
        PriceHistory history(m_file);
        std::vector<PriceSighting> many;
        for (int i = 0; i < 5000; ++i) many.push_back(Seen(std::to_string(100000 + i), i));
        ASSERT_EQ(history.Record(many, "2012-03-01").size(), many.size());
        ASSERT_TRUE(history.Clear());  // checkpoints: every page is in the main file
        ASSERT_EQ(history.Record(many, "2012-03-01").size(), many.size());
    }
    ASSERT_EQ(QueryText(m_file, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
    std::string bytes = ReadFile(m_file);
    ASSERT_GT(bytes.size(), 16384u);
    // Every page after the second becomes noise; the header and the schema stay readable.
    for (std::size_t i = 8192; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    std::ofstream(m_file, std::ios::binary | std::ios::trunc) << bytes;

    PriceHistory history(m_file);
    ::testing::internal::CaptureStderr();
    const auto records = history.Records("100001");
    const std::string note = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(records);
    EXPECT_TRUE(records->empty());  // a fresh start, not an error
    EXPECT_NE(note.find("moved aside"), std::string::npos) << note;
    EXPECT_EQ(history.Record({Seen("1", 1)}, "2012-03-02").size(), 1u);
}

TEST_F(PriceHistoryTest, ADamagedOrShortLogIsSaidAndItsWholeSearchesKept) {
    // Three searches, each committed to the log on its own; then the log is hurt.
    struct Case {
        const char* what;
        bool dropIndex;     // without the log's index, only the log itself can tell
        int hurtSearch;     // 1-3: a byte in that search's frames changes; 0: none
        bool cutLastFrame;  // the log loses the end of its last frame
        int searchesKept;
    };
    const Case cases[] = {
        {"a byte of the last search", false, 3, false, 2},
        {"the last frame cut short", false, 0, true, 2},
        {"a byte of the middle search, no index", true, 2, false, 1},
        {"a byte of the first search", false, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        const std::filesystem::path file = dir.Path() / kPriceHistoryFileName;
        const std::string log = file.string() + "-wal";
        std::uintmax_t logEnd[4] = {0, 0, 0, 0};
        for (int search = 1; search <= 3; ++search) {
            ASSERT_EQ(PriceHistory(file)
                          .Record({Seen(std::to_string(search), search)}, "2012-03-01")
                          .size(),
                      1u);
            logEnd[search] = std::filesystem::file_size(log);
        }
        ASSERT_LT(logEnd[2], logEnd[3]);  // every search is in the log
        std::string bytes = ReadFile(log);
        if (c.hurtSearch) {
            bytes[(logEnd[c.hurtSearch - 1] + logEnd[c.hurtSearch]) / 2] ^= 0x5A;
            if (c.hurtSearch == 1) bytes[logEnd[0] + 1000] ^= 0x5A;  // past the log's header
        }
        if (c.cutLastFrame) bytes.resize(bytes.size() - 100);
        std::ofstream(log, std::ios::binary | std::ios::trunc) << bytes;
        if (c.dropIndex) std::filesystem::remove(file.string() + "-shm");

        PriceHistory history(file);
        ::testing::internal::CaptureStderr();
        std::vector<std::size_t> kept;
        for (int search = 1; search <= 3; ++search)
            kept.push_back(history.Records(std::to_string(search))
                               .value_or(std::vector<PriceRecord>{})
                               .size());
        const std::string note = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(note.find(log + " is damaged or cut short"), std::string::npos) << note;
        for (int search = 1; search <= 3; ++search)
            EXPECT_EQ(kept[search - 1], search <= c.searchesKept ? 1u : 0u) << search;
        // The hurt log is kept for whoever wants to look; the next opening finds nothing amiss.
        EXPECT_EQ(FilesWith(dir.Path(), ".corrupt-").size(), 1u);
        PriceHistory again(file);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(again.RecordCount(), c.searchesKept);
        EXPECT_EQ(again.Record({Seen("4", 4)}, "2012-03-02").size(), 1u);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

// The log is read many frames at a time: damage far into a long log is found as well.
TEST_F(PriceHistoryTest, DamageFarIntoALongLogIsSaid) {
    std::vector<PriceSighting> many;
    for (int i = 0; i < 3000; ++i) many.push_back(Seen(std::to_string(100000 + i), i));
    ASSERT_EQ(PriceHistory(m_file).Record({Seen("2", 1)}, "2012-03-01").size(), 1u);
    // A reader of the first search keeps the log from going into the database: it grows long.
    // The reader leaves the log as it found it when it closes, as the store's own connections do.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(m_file.c_str(), &reader), SQLITE_OK);
    sqlite3_db_config(reader, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(
        sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM price_recent", nullptr, nullptr, nullptr),
        SQLITE_OK);
    ASSERT_TRUE(PriceHistory(m_file).RecordDays({{"2012-03-01", many}}));
    const std::string log = m_file.string() + "-wal";
    const std::uintmax_t before = std::filesystem::file_size(log);
    ASSERT_EQ(PriceHistory(m_file).Record({Seen("1", 1)}, "2012-03-02").size(), 1u);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    ASSERT_GT(before, 100u * 1048);  // past the first read of 64 frames
    std::string bytes = ReadFile(log);
    bytes[(before + bytes.size()) / 2] ^= 0x5A;  // inside the last search
    std::ofstream(log, std::ios::binary | std::ios::trunc) << bytes;

    PriceHistory history(m_file);
    ::testing::internal::CaptureStderr();
    const auto lost = history.Records("1");
    const std::string note = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(note.find(log + " is damaged or cut short"), std::string::npos) << note;
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->empty());
    EXPECT_EQ(history.Records("102999").value_or(std::vector<PriceRecord>{}).size(), 1u);
}

TEST_F(PriceHistoryTest, AWholeLogSaysNothing) {
    PriceHistory(m_file).Record({Seen("1", 1)}, "2012-03-01");
    PriceHistory(m_file).Record({Seen("2", 2)}, "2012-03-01");
    ASSERT_GT(std::filesystem::file_size(m_file.string() + "-wal"), 0u);
    std::filesystem::remove(m_file.string() + "-shm");  // as after a copy to another disk
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PriceHistory(m_file).RecordCount(), 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(PriceHistoryTest, ALinkAtTheStoresNamesIsNeverFollowed) {
    test_support::TempDir elsewhere;
    // Another program's database, in the rollback journal it chose.
    const std::filesystem::path theirs = elsewhere.Path() / "theirs.db";
    ASSERT_EQ(QueryText(theirs, "SELECT 1"), "<cannot open>");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(theirs.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(t)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string theirBytes = ReadFile(theirs);
    const std::filesystem::path nowhere = elsewhere.Path() / "nowhere";
    struct Case {
        const char* name;  // the store's name that is a link
        std::filesystem::path target;
    };
    const Case cases[] = {
        {"", nowhere},      // a dangling link at the database's name
        {"", theirs},       // a link to another program's database
        {"-wal", nowhere},  // at the log of a store that exists
        {"-shm", nowhere},  // at the log's index
        {"-wal", theirs},
    };
    for (const Case& c : cases) {
        const std::filesystem::path link = m_file.string() + c.name;
        SCOPED_TRACE(link.string() + " -> " + c.target.string());
        if (*c.name) {
            PriceHistory(m_file).Record({Seen("111", 100)}, "2012-03-01");
            ASSERT_EQ(QueryText(m_file, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
            std::filesystem::remove(link);
        }
        std::filesystem::create_symlink(c.target, link);

        PriceHistory history(m_file);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(history.Record({Seen("222", 200)}, "2012-03-01").empty());
        EXPECT_FALSE(history.Records("111"));
        EXPECT_FALSE(history.Clear());
        const std::string note = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(note.find(link.string() + " is a symbolic link"), std::string::npos) << note;

        // Nothing was written through the link, and the link stays where it was.
        EXPECT_FALSE(std::filesystem::exists(nowhere));
        EXPECT_EQ(ReadFile(theirs), theirBytes);
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(std::filesystem::exists(theirs.string() + suffix)) << suffix;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), c.target);
        EXPECT_TRUE(FilesWith(m_dir.Path(), ".corrupt-").empty());
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(m_file.string() + suffix);
    }
}

TEST_F(PriceHistoryTest, ADataDirectoryReachedThroughALinkIsUsed) {
    const std::filesystem::path linked = m_dir.Path() / "linked";
    std::filesystem::create_directory(m_dir.Path() / "real");
    std::filesystem::create_directory_symlink("real", linked);
    PriceHistory history(linked / kPriceHistoryFileName);
    ASSERT_EQ(history.Record({Seen("111", 100)}, "2012-03-01").size(), 1u);
    EXPECT_EQ(PriceHistory(linked / kPriceHistoryFileName).Records("111")->size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_dir.Path() / "real" / kPriceHistoryFileName));
}

TEST_F(PriceHistoryTest, AStoreThatCannotBeReachedIsAnErrorNotAnEmptyStore) {
    // A data directory whose name leads nowhere it can be read: a loop of links, a file.
    std::filesystem::create_directory_symlink("loop", m_dir.Path() / "loop");
    std::ofstream(m_dir.Path() / "file") << "x";
    for (const char* directory : {"loop", "file"}) {
        SCOPED_TRACE(directory);
        PriceHistory history(m_dir.Path() / directory / kPriceHistoryFileName);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(history.Records("111"));
        EXPECT_FALSE(history.RecordCount());
        EXPECT_TRUE(history.Record({Seen("111", 100)}, "2012-03-01").empty());
        const std::string note = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(note.find("cannot be read"), std::string::npos) << note;
    }
}

TEST_F(PriceHistoryTest, ClearLeavesNoRecordOnDisk) {
    PriceHistory history(m_file);
    EXPECT_TRUE(history.Clear());  // nothing to clear: no store is created
    EXPECT_FALSE(std::filesystem::exists(m_file));
    history.Record({Seen("987654321012", 4242)}, "2012-03-01");
    struct stat st {};
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the user's own

    ASSERT_TRUE(history.Clear());
    EXPECT_EQ(history.RecordCount(), 0);
    std::string onDisk = ReadFile(m_file);
    std::error_code ignored;
    if (std::filesystem::exists(m_file.string() + "-wal", ignored))
        onDisk += ReadFile(m_file.string() + "-wal");
    EXPECT_EQ(onDisk.find("987654321012"), std::string::npos);
}

TEST_F(PriceHistoryTest, ClearRemovesTheCopiesMovedAside) {
    std::ofstream(m_dir.Path() / "notes.txt") << "987654321012";  // not the store's
    for (bool storeLeft : {true, false}) {
        SCOPED_TRACE(storeLeft ? "beside a store" : "without a store");
        // An unreadable store moved aside with its log, twice.
        for (int i = 0; i < 2; ++i) {
            std::ofstream(m_file, std::ios::binary) << std::string(8192, 'x');
            std::ofstream(m_file.string() + "-wal", std::ios::binary) << "987654321012";
            PriceHistory(m_file).Record({Seen("987654321012", 4242)}, "2012-03-01");
        }
        ASSERT_GE(FilesWith(m_dir.Path(), ".corrupt-").size(), 4u);  // stores and logs
        if (!storeLeft)
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(m_file.string() + suffix);
        ASSERT_TRUE(PriceHistory(m_file).Clear());
        EXPECT_TRUE(FilesWith(m_dir.Path(), ".corrupt-").empty());
        EXPECT_EQ(FilesWith(m_dir.Path(), "notes").size(), 1u);
    }
}

TEST_F(PriceHistoryTest, OffInTheEnvironmentMeansNoStore) {
    test_support::ScopedEnvironment environment;
    environment.Set("KELVO_HISTORY", "off");
    EXPECT_EQ(PriceHistory::ForDataDirectory(m_dir.Path()), nullptr);
    environment.Set("KELVO_HISTORY", "on");
    const auto history = PriceHistory::ForDataDirectory(m_dir.Path());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->File(), m_file);
}

TEST(HistoryDayTest, LocalCalendarDate) {
    std::tm noon{};
    noon.tm_year = 112;
    noon.tm_mon = 2;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    EXPECT_EQ(HistoryDay(std::mktime(&noon)), "2012-03-15");
}

}  // namespace
}  // namespace kelvo
