// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the write-all loop and the atomic replacement of a file.
#include "base/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace kelvo::base {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Limits the size of the files this process writes while it lives (writing past the limit fails
// with EFBIG instead of raising SIGXFSZ).
class SizeLimit {
public:
    explicit SizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~SizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        signal(SIGXFSZ, m_previousHandler);
    }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;

private:
    rlimit m_previous{};
    sighandler_t m_previousHandler = SIG_DFL;
};

std::atomic<int> g_signals{0};
void CountSignal(int) { ++g_signals; }

// The system call a thread is blocked in, from /proc; -1 when unknown.
long BlockedSyscall(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return (in >> number) ? number : -1;
}

// A write blocked on a full pipe and interrupted by a signal (a handler without SA_RESTART, so
// the write fails with EINTR) goes on: every byte arrives, in order.
TEST(WriteAll, GoesOnAfterASignalInterruptsTheWrite) {
    struct sigaction action {};
    action.sa_handler = CountSignal;  // no SA_RESTART
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    // Fill the pipe, so that the writer's first write blocks before it has written anything.
    ASSERT_EQ(fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    std::size_t filled = 0;
    for (char block[4096] = {}; write(fds[1], block, sizeof block) > 0;) filled += sizeof block;
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(fcntl(fds[1], F_SETFL, 0), 0);

    std::string bytes(100'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    std::atomic<pid_t> writerTid{0};
    std::atomic<bool> written{false};
    std::thread writer([&] {
        writerTid = static_cast<pid_t>(syscall(SYS_gettid));
        written = WriteAll(fds[1], bytes);
        close(fds[1]);  // the reader sees the end, whatever was written
    });

    // Wait until the writer is blocked in write, then interrupt it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool blocked = false;
    while (!blocked && std::chrono::steady_clock::now() < deadline) {
        const pid_t tid = writerTid;
        blocked = tid != 0 && BlockedSyscall(tid) == SYS_write;
        if (!blocked) std::this_thread::yield();
    }
    const pid_t tid = writerTid;
    if (blocked) pthread_kill(writer.native_handle(), SIGUSR1);

    std::string received;
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = read(fds[0], buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.append(buffer.data(), static_cast<std::size_t>(n));
    }
    writer.join();
    close(fds[0]);
    sigaction(SIGUSR1, &previous, nullptr);

    if (!blocked)
        GTEST_SKIP() << "/proc does not show the writer's system call (tid " << tid << ")";
    EXPECT_GE(g_signals.load(), 1);
    EXPECT_TRUE(written);
    ASSERT_EQ(received.size(), filled + bytes.size());
    EXPECT_EQ(received.substr(filled), bytes);
}

TEST(WriteAll, FailsOnADescriptorThatCannotBeWritten) {
    EXPECT_FALSE(WriteAll(-1, "x"));
    EXPECT_TRUE(WriteAll(-1, ""));  // nothing to write
}

TEST(AtomicFile, CommitReplacesTheFileWholeAndLeavesNothingElse) {
    test_support::TempDir dir;
    const fs::path path = dir.Path() / "kelvo.dat";
    WriteFile(path, "old contents, longer than the new ones");
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.Write("new "));
        EXPECT_EQ(ReadFile(path), "old contents, longer than the new ones");  // not yet
        EXPECT_TRUE(WriteAll(file.Fd(), "contents"));
        EXPECT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadFile(path), "new contents");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"kelvo.dat"});
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(AtomicFile, WithoutCommitTheOldFileStays) {
    test_support::TempDir dir;
    const fs::path path = dir.Path() / "kelvo.dat";
    WriteFile(path, "old");
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.IsOpen());
        const std::vector<std::string> during = Names(dir.Path());
        ASSERT_EQ(during.size(), 2u);
        EXPECT_EQ(during[1].size(), std::string("kelvo.dat.XXXXXX").size()) << during[1];
        EXPECT_TRUE(during[1].starts_with("kelvo.dat.")) << during[1];
        EXPECT_TRUE(file.Write("new"));
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"kelvo.dat"});
}

TEST(AtomicFile, FailuresLeaveTheOldStateAndNoTemporaryFile) {
    test_support::TempDir dir;
    // No such directory: nothing is made.
    AtomicFile nowhere(dir.Path() / "missing" / "kelvo.dat");
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_FALSE(nowhere.Write("x"));
    EXPECT_FALSE(nowhere.Commit());
    EXPECT_FALSE(ReplaceFileContents(dir.Path() / "missing" / "kelvo.dat", "x"));

    // The rename fails: a directory that is not empty stands at the path.
    const fs::path taken = dir.Path() / "taken";
    fs::create_directories(taken / "inside");
    EXPECT_FALSE(ReplaceFileContents(taken, "x"));
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"taken"});

    // A write that fails (the file outgrows the process's size limit) makes the commit fail,
    // and the file keeps its old contents.
    const fs::path path = dir.Path() / "kelvo.dat";
    ASSERT_TRUE(ReplaceFileContents(path, "old"));
    {
        SizeLimit limit(8);
        AtomicFile file(path);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.Write("new"));
        EXPECT_FALSE(file.Write("more than the limit"));
        EXPECT_FALSE(file.Write("x"));  // a failed file stays failed
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"kelvo.dat", "taken"}));
}

}  // namespace
}  // namespace kelvo::base
