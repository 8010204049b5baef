// The data file's update check against a loopback Kelvo web service: which stamps download, and
// that no failed, short or empty download ever replaces the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/DataFile.h"
#include "data/DataUpdate.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::RawHttpServer;
using testing::RawReply;
using testing::RawRequest;

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string StampIn(int minutes) {
    const std::time_t t = std::time(nullptr) + minutes * 60;
    std::tm local;
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M", &local);
    return stamp;
}

class DataUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ClearProxyEnvironment();
        m_server = std::make_unique<RawHttpServer>([this](const RawRequest& r) {
            if (r.target == "/down/version.php") return version;
            if (r.target == "/down/kelvo.dat") return file;
            return RawReply::Http(404, "");
        });
        endpoints.serviceHost = m_server->HostPort();
        http.connectTimeout = http.stallTimeout = 5s;
    }

    RawReply version = RawReply::Http(200, "0");
    RawReply file = RawReply::Http(200, "0new rules\r\n");
    Endpoints endpoints;
    HttpOptions http;
    testing::TempWorkingDirectory m_directory;  // the data file lives in the current directory
    std::unique_ptr<RawHttpServer> m_server;
};

TEST_F(DataUpdateTest, StampIsTheFilesLastChangeInLocalTime) {
    const std::string stamp = GetDataFileStamp();  // writes the built-in copy first
    EXPECT_EQ(ReadFile(kDataFileName), BuiltInDataFile());
    EXPECT_EQ(stamp.size(), 12u);
    EXPECT_TRUE(stamp == StampIn(0) || stamp == StampIn(-1)) << stamp;
}

TEST_F(DataUpdateTest, NoAnswerChangesNothing) {
    endpoints.serviceHost.clear();
    EXPECT_EQ(CheckDataFileUpdate(endpoints, http), 1);
    EXPECT_FALSE(std::filesystem::exists(kDataFileName));  // not even the built-in copy
}

TEST_F(DataUpdateTest, OnlyALaterStampDownloads) {
    const std::string local = GetDataFileStamp();
    for (const std::string& stamp :
         {std::string("201001010000"), std::string("<html>error</html>"), local}) {
        version = RawReply::Http(200, stamp);
        EXPECT_EQ(CheckDataFileUpdate(endpoints, http), 1);
        EXPECT_EQ(ReadFile(kDataFileName), BuiltInDataFile()) << stamp;
    }
    version = RawReply::Http(200, StampIn(2));
    EXPECT_EQ(CheckDataFileUpdate(endpoints, http), 1);
    EXPECT_EQ(ReadFile(kDataFileName), "0new rules\r\n");
    EXPECT_FALSE(std::filesystem::exists(kDataTempFileName));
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
        EXPECT_EQ(CheckDataFileUpdate(endpoints, http), 0);
        EXPECT_EQ(ReadFile(kDataFileName), BuiltInDataFile());
        EXPECT_FALSE(std::filesystem::exists(kDataTempFileName));
    }
}

}  // namespace
}  // namespace kelvo
