// SPDX-License-Identifier: GPL-3.0-or-later
// The watch list's store: the order of the rounds, a check stored for an entry removed meanwhile,
// a writer killed after it committed, reading that creates nothing, an unreadable file left where
// it is, and links planted at the store's names or at the round lock.
#include "data/WatchList.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

namespace kelvo {
namespace {

using test_support::ReadFile;

class WatchListTest : public ::testing::Test {
protected:
    test_support::TempDir m_dir;
    const std::filesystem::path m_file = m_dir.Path() / kWatchListFileName;
};

std::vector<std::string> IdsOf(const std::optional<std::vector<WatchEntry>>& entries) {
    std::vector<std::string> ids;
    if (entries)
        for (const WatchEntry& e : *entries) ids.push_back(e.itemId);
    return ids;
}

TEST_F(WatchListTest, ChecksGoOldestFirstAndARemovedEntryStaysRemoved) {
    WatchList list(m_dir.Path());
    for (const char* id : {"11111111", "22222222", "33333333", "44444444"})
        ASSERT_EQ(list.Add(id, "", "2026-01-01", std::nullopt), WatchAddResult::Added);
    auto checked = [&](const std::string& id, std::int64_t at) {
        const auto entries = list.Entries();
        for (WatchEntry e : *entries) {
            if (e.itemId != id) continue;
            e.checkedAt = at;
            e.checkedDay = "2026-01-02";
            e.outcome = WatchOutcome::Ok;
            e.lastPaidCents = at;
            return list.RecordCheck(e);
        }
        return false;
    };
    ASSERT_TRUE(checked("22222222", 200));
    ASSERT_TRUE(checked("11111111", 300));
    ASSERT_TRUE(checked("44444444", 100));
    // Never checked first, then the oldest check.
    EXPECT_EQ(IdsOf(list.Due(3)), (std::vector<std::string>{"33333333", "44444444", "22222222"}));
    EXPECT_EQ(IdsOf(list.Due(10)).size(), 4u);
    EXPECT_TRUE(list.Due(0)->empty());

    // A check that ends after its entry was removed leaves it removed.
    const WatchEntry gone = list.Due(1)->front();
    ASSERT_EQ(list.Remove(gone.itemId), WatchRemoveResult::Removed);
    EXPECT_EQ(list.Remove(gone.itemId), WatchRemoveResult::Unknown);
    EXPECT_TRUE(list.RecordCheck(gone));
    EXPECT_EQ(IdsOf(list.Entries()),
              (std::vector<std::string>{"11111111", "22222222", "44444444"}));

    // Adding again keeps what the checks saw and the day it was added.
    ASSERT_EQ(list.Add("11111111", "", "2026-05-05", 12345), WatchAddResult::Updated);
    const WatchEntry again = list.Entries()->front();
    EXPECT_EQ(again.addedDay, "2026-01-01");
    EXPECT_EQ(again.targetCents, 12345);
    EXPECT_EQ(again.lastPaidCents, 300);
    EXPECT_EQ(again.outcome, WatchOutcome::Ok);
}

// A row's paid price, added with the item, is the last paid price seen until a check says more;
// adding again never overwrites what was seen.
TEST_F(WatchListTest, APaidPriceSeenAtAddingIsTheLastOneSeen) {
    WatchList list(m_dir.Path());
    EXPECT_EQ(list.Watches("12345678"), false);  // no store yet
    ASSERT_EQ(list.Add("12345678", "t", "2026-01-01", std::nullopt, 28500), WatchAddResult::Added);
    ASSERT_EQ(list.Add("87654321", "", "2026-01-01", std::nullopt), WatchAddResult::Added);
    EXPECT_EQ(list.Watches("12345678"), true);
    EXPECT_EQ(list.Watches("11112222"), false);
    ASSERT_EQ(list.Add("12345678", "", "2026-01-02", std::nullopt, 100), WatchAddResult::Updated);
    ASSERT_EQ(list.Add("87654321", "", "2026-01-02", std::nullopt, 9900), WatchAddResult::Updated);
    const std::vector<WatchEntry> entries = *list.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].lastPaidCents, 28500);
    EXPECT_EQ(entries[0].lowestPaidCents, std::nullopt);  // seen, never checked
    EXPECT_EQ(entries[0].checkedAt, 0);
    EXPECT_EQ(entries[1].lastPaidCents, 9900);  // none seen before
}

TEST_F(WatchListTest, ReadingCreatesNothing) {
    WatchList list(m_dir.Path());
    EXPECT_TRUE(list.Entries()->empty());
    EXPECT_TRUE(list.Due(50)->empty());
    EXPECT_EQ(list.Pause()->intervalSeconds, 0);
    EXPECT_EQ(list.Remove("12345678"), WatchRemoveResult::Unknown);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));
}

TEST_F(WatchListTest, AWriterKilledAfterItsCommitLosesNothing) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WatchList list(m_dir.Path());
        const bool added = list.Add("12345678", "t", "2026-01-01", 100) == WatchAddResult::Added;
        const bool paused = list.SetPause({1000, 7200});
        const char done = added && paused ? 'y' : 'n';
        (void)!::write(ready[1], &done, 1);
        ::pause();  // killed here, the store still open
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(done, 'y');

    WatchList list(m_dir.Path());
    const auto entries = list.Entries();
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().targetCents, 100);
    EXPECT_EQ(list.Pause()->intervalSeconds, 7200);
}

TEST_F(WatchListTest, AnUnreadableListIsLeftWhereItIs) {
    const std::string garbage(4096, 'x');
    std::ofstream(m_file, std::ios::binary) << garbage;
    WatchList list(m_dir.Path());
    EXPECT_EQ(list.Add("12345678", "", "2026-01-01", std::nullopt), WatchAddResult::Failed);
    EXPECT_FALSE(list.Entries());
    EXPECT_FALSE(list.Due(1));
    EXPECT_FALSE(list.Pause());
    EXPECT_NE(list.LastError(), "");
    EXPECT_EQ(ReadFile(m_file), garbage);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(WatchListTest, ALinkAtTheListsNamesOrItsLockIsNeverFollowed) {
    test_support::TempDir elsewhere;
    const std::filesystem::path target = elsewhere.Path() / "target";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path link = m_file.string() + suffix;
        SCOPED_TRACE(link.string());
        if (*suffix) {  // a store that exists
            ASSERT_EQ(WatchList(m_dir.Path()).Add("1", "", "d", {}), WatchAddResult::Added);
            std::filesystem::remove(link);  // the log and its index stay after a close
        }
        std::filesystem::create_symlink(target, link);

        WatchList list(m_dir.Path());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(list.Add("12345678", "", "2026-01-01", std::nullopt), WatchAddResult::Failed);
        EXPECT_FALSE(list.Entries());
        const std::string note = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(
            note.find(link.string() + " is a symbolic link; the watch list there is not used"),
            std::string::npos)
            << note;
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_EQ(std::filesystem::read_symlink(link), target);
        for (const char* name : {"", "-wal", "-shm"})
            std::filesystem::remove(m_file.string() + name);
    }

    const std::filesystem::path lock = m_dir.Path() / kWatchRoundLockFileName;
    std::filesystem::create_symlink(target, lock);
    const WatchRoundLock round(m_dir.Path());
    EXPECT_EQ(round.GetState(), WatchRoundLock::State::Failed);
    EXPECT_NE(round.Error().find(lock.string()), std::string::npos) << round.Error();
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace kelvo
