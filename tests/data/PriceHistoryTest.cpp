// The price history's store: one record per item and day with the day's lowest, highest and
// last price; what a search learns about its listings; two writers at once; a writer killed in
// the middle of a search; an unreadable file moved aside; clearing.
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
    // Search 3 emptied the log on its way out (it holds megabytes). The kill comes as soon as
    // search 4 writes pages into it: in the middle of its transaction.
    const std::string log = m_file.string() + "-wal";
    auto logSize = [&] {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(log, error);
        return error ? 0 : size;
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (logSize() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_GT(logSize(), 0u) << "search 4 never wrote";
    ASSERT_EQ(::kill(writer.Pid(), SIGKILL), 0);
    writer.Finish(30s);

    EXPECT_EQ(QueryText(m_file, "PRAGMA integrity_check"), "ok");
    PriceHistory history(m_file);
    const std::optional<std::int64_t> count = history.RecordCount();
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

    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
            aside.push_back(entry.path());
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
