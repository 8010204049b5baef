// SPDX-License-Identifier: GPL-3.0-or-later
// The data file's update check against a loopback Kelvo web service: which stamps download, that
// no failed, short or empty download ever replaces the file, that the check is bounded in time,
// and that temporary copies of interrupted runs go. Everything happens in the data directory the
// caller names, never in the current directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "data/DataFile.h"
#include "data/DataUpdate.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test_support::RawHttpServer;
using test_support::RawReply;
using test_support::RawRequest;
using test_support::ReadFile;

std::string StampIn(int minutes) {
    const std::time_t t = std::time(nullptr) + minutes * 60;
    std::tm local;
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M", &local);
    return stamp;
}

// Runs `check` on another thread; true when it ended within `bound`.
bool EndsWithin(std::chrono::seconds bound, std::function<void()> check) {
    std::future<void> done = std::async(std::launch::async, std::move(check));
    return done.wait_for(bound) == std::future_status::ready;
}

class DataUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ClearProxyEnvironment();
        m_server = std::make_unique<RawHttpServer>([this](const RawRequest& r) {
            if (r.target == "/down/version.php") return version;
            if (r.target == "/down/kelvo.dat") return file;
            return RawReply::Http(404, "");
        });
        endpoints.serviceHost = m_server->HostPort();
        http.connectTimeout = http.stallTimeout = http.deadline = 5s;
    }

    void TearDown() override {
        EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()))
            << "the current directory was written";
    }

    std::filesystem::path DataFile() const { return dir / kDataFileName; }
    std::filesystem::path TempFile() const { return dir / kDataTempFileName; }

    RawReply version = RawReply::Http(200, "0");
    RawReply file = RawReply::Http(200, "0new rules\r\n");
    Endpoints endpoints;
    HttpOptions http;
    test_support::TempWorkingDirectory m_elsewhere;  // the current directory, which stays empty
    test_support::TempDir m_dataDir;
    const std::filesystem::path& dir = m_dataDir.Path();
    std::unique_ptr<RawHttpServer> m_server;
};

TEST_F(DataUpdateTest, StampIsTheFilesLastChangeInLocalTime) {
    const std::string stamp = GetDataFileStamp(dir);  // writes the built-in copy first
    EXPECT_EQ(ReadFile(DataFile()), BuiltInDataFile());
    EXPECT_EQ(stamp.size(), 12u);
    EXPECT_TRUE(stamp == StampIn(0) || stamp == StampIn(-1)) << stamp;
}

TEST_F(DataUpdateTest, NoAnswerChangesNothing) {
    endpoints.serviceHost.clear();
    EXPECT_EQ(CheckDataFileUpdate(dir, endpoints, http), 1);
    EXPECT_FALSE(std::filesystem::exists(DataFile()));  // not even the built-in copy
}

TEST_F(DataUpdateTest, OnlyALaterStampDownloads) {
    const std::string local = GetDataFileStamp(dir);
    for (const std::string& stamp :
         {std::string("201001010000"), std::string("<html>error</html>"), local}) {
        version = RawReply::Http(200, stamp);
        EXPECT_EQ(CheckDataFileUpdate(dir, endpoints, http), 1);
        EXPECT_EQ(ReadFile(DataFile()), BuiltInDataFile()) << stamp;
    }
    version = RawReply::Http(200, StampIn(2));
    EXPECT_EQ(CheckDataFileUpdate(dir, endpoints, http), 1);
    EXPECT_EQ(ReadFile(DataFile()), "0new rules\r\n");
    EXPECT_FALSE(std::filesystem::exists(TempFile()));
}

TEST_F(DataUpdateTest, FailedShortOrEmptyDownloadsNeverReplaceTheFile) {
    version = RawReply::Http(200, StampIn(2));
    const RawReply failures[] = {
        RawReply::Http(404, "not found"),
        RawReply::Http(200, ""),
        RawReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0cut short"},
        RawReply::CloseNow(),
    };
    for (const RawReply& failure : failures) {
        file = failure;
        EXPECT_EQ(CheckDataFileUpdate(dir, endpoints, http), 0);
        EXPECT_EQ(ReadFile(DataFile()), BuiltInDataFile());
        EXPECT_FALSE(std::filesystem::exists(TempFile()));
    }
}

// Runs killed while writing a copy leave "kelvo.tmp.XXXXXX" and "kelvo.dat.XXXXXX" behind; the
// next check removes them, whether or not the service answers, and nothing else.
TEST_F(DataUpdateTest, CopiesLeftByKilledRunsAreRemoved) {
    const char* stale[] = {"kelvo.tmp.Ab12Cd", "kelvo.tmp.zzzzzz", "kelvo.dat.x9Y8z7"};
    const char* kept[] = {"kelvo.tmp.notes", "kelvo.tmp.Ab12Cd7", "notes.kelvo.tmp.Ab12Cd",
                          kDataTempFileName};
    for (const char* name : stale) std::ofstream(dir / name) << std::string(4096, 'x');
    for (const char* name : kept) std::ofstream(dir / name) << "mine";
    std::filesystem::create_directory(dir / "kelvo.tmp.dirdir");  // not a copy: stays

    endpoints.serviceHost.clear();
    EXPECT_EQ(CheckDataFileUpdate(dir, endpoints, http), 1);
    for (const char* name : stale) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const char* name : kept) EXPECT_EQ(ReadFile(dir / name), "mine") << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "kelvo.tmp.dirdir"));
}

TEST_F(DataUpdateTest, ACopyAnotherRunIsWritingStays) {
    std::ofstream(dir / "kelvo.tmp.Ab12Cd") << "being written";
    {
        const DataDirectoryLock writing(dir, DataDirectoryLock::Mode::Shared);
        ASSERT_TRUE(writing.Held());
        version = RawReply::Http(200, StampIn(2));
        EXPECT_EQ(CheckDataFileUpdate(dir, endpoints, http), 1);  // its own download still works
        EXPECT_EQ(ReadFile(DataFile()), "0new rules\r\n");
        EXPECT_EQ(ReadFile(dir / "kelvo.tmp.Ab12Cd"), "being written");
    }
    EXPECT_EQ(CheckDataFileUpdate(dir, endpoints, http), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "kelvo.tmp.Ab12Cd"));
}

// The program waits for the check before its window opens: a service that takes no connection
// is given up after the check's own 3 s, not the 30 s of a page transfer.
TEST_F(DataUpdateTest, UnreachableServiceIsGivenUpSoon) {
    test_support::FullBacklogListener listener;
    ASSERT_TRUE(listener.IsFull());
    endpoints.serviceHost = listener.HostPort();
    int result = -1;
    EXPECT_TRUE(EndsWithin(20s, [&] { result = CheckDataFileUpdate(dir, endpoints); }));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(std::filesystem::exists(DataFile()));
}

// The bound covers the version query and the download together: a slow answer to the first
// leaves the download only what remains, even when the download's server never answers.
TEST_F(DataUpdateTest, OneBoundCoversTheWholeCheck) {
    version = RawReply::Http(200, StampIn(2));
    version.delayBefore = 700ms;
    file = RawReply::Stall();
    http.stallTimeout = http.connectTimeout = 60s;
    http.deadline = 1500ms;
    int result = -1;
    EXPECT_TRUE(EndsWithin(20s, [&] { result = CheckDataFileUpdate(dir, endpoints, http); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(DataFile()), BuiltInDataFile());
    ASSERT_TRUE(m_server->WaitForRequests(2, 5s));  // the download was asked for

    // A version query that uses up the bound leaves no time for a download at all.
    version.delayBefore = 0ms;
    version.bytes = test_support::HttpResponseBytes(200, StampIn(2));
    version.pieceSize = 1;
    version.pieceDelay = 100ms;  // a trickle that outlasts the bound
    EXPECT_TRUE(EndsWithin(20s, [&] { result = CheckDataFileUpdate(dir, endpoints, http); }));
    EXPECT_EQ(result, 1);  // the query got no answer

    // A download that trickles a byte now and then never stalls, but the bound ends it too.
    version = RawReply::Http(200, StampIn(2));
    file = RawReply::Http(200, "0new rules\r\n" + std::string(2000, '#'));
    file.pieceSize = 1;
    file.pieceDelay = 100ms;
    EXPECT_TRUE(EndsWithin(20s, [&] { result = CheckDataFileUpdate(dir, endpoints, http); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(DataFile()), BuiltInDataFile());
}

}  // namespace
}  // namespace kelvo
