// One Kelvo per user and setting: the hand-off between two `kelvo` processes, the peer check and
// the message format the listener accepts.
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTest>
#include <QtEndian>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "support/ChildProcess.h"
#include "support/OffscreenApplication.h"
#include "support/RawHttpServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace kelvo::app {
namespace {

using namespace std::chrono_literals;

const bool kApplication = test_support::UseOffscreenApplication();

// Whether something listens on `key` within a generous bound.
bool WaitForListener(const QString& key) {
    return QTest::qWaitFor(
        [&key] {
            QLocalSocket probe;
            probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
            probe.connectToServer(key);
            return probe.waitForConnected(1000);
        },
        30000);
}

TEST(SingleInstanceTest, PeerWithAnotherUserIdIsRefused) {
    struct Case {
        uid_t self;
        std::optional<uid_t> peer;
        bool allowed;
    };
    for (const Case& c : std::vector<Case>{{1000, 1000, true},
                                           {0, 0, true},
                                           {1000, 1001, false},
                                           {1000, 0, false},
                                           {0, 1000, false},
                                           {1000, std::nullopt, false}})
        EXPECT_EQ(PeerMayHandOff(c.self, c.peer), c.allowed)
            << c.self << " / " << (c.peer ? std::to_string(*c.peer) : "unknown");
}

TEST(SingleInstanceTest, KeyChangesWithEachPart) {
    const QString base = SingleInstanceKey(1000, QStringLiteral(":0"), QStringLiteral("/d"),
                                           {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(base.startsWith(QStringLiteral("kelvo-")));
    EXPECT_EQ(base, SingleInstanceKey(1000, QStringLiteral(":0"), QStringLiteral("/d"),
                                      {QStringLiteral("a"), QStringLiteral("b")}));
    for (const QString& other : {SingleInstanceKey(1001, QStringLiteral(":0"), QStringLiteral("/d"),
                                                   {QStringLiteral("a"), QStringLiteral("b")}),
                                 SingleInstanceKey(1000, QStringLiteral(":1"), QStringLiteral("/d"),
                                                   {QStringLiteral("a"), QStringLiteral("b")}),
                                 SingleInstanceKey(1000, QStringLiteral(":0"), QStringLiteral("/e"),
                                                   {QStringLiteral("a"), QStringLiteral("b")}),
                                 SingleInstanceKey(1000, QStringLiteral(":0"), QStringLiteral("/d"),
                                                   {QStringLiteral("ab"), QStringLiteral("")}),
                                 SingleInstanceKey(1000, QStringLiteral(":0"), QStringLiteral("/d"),
                                                   {QStringLiteral("a"), QStringLiteral("c")})})
        EXPECT_NE(base, other);
}

TEST(SingleInstanceTest, ParsesWholeMessagesAndRejectsBadOnes) {
    const QString text = QString::fromUtf8("双肩包 bag");
    const QByteArray good = EncodeHandOff(text);
    bool malformed = true;
    qsizetype consumed = 0;
    EXPECT_EQ(ParseHandOff(good, malformed, consumed), text);
    EXPECT_FALSE(malformed);
    EXPECT_EQ(consumed, good.size());

    for (qsizetype cut : {qsizetype(0), qsizetype(3), good.size() - 1}) {
        EXPECT_FALSE(ParseHandOff(good.left(cut), malformed, consumed)) << cut;
        EXPECT_FALSE(malformed) << cut;  // incomplete: wait for more
    }

    QByteArray oversized(4, '\0');
    qToBigEndian(kMaxHandOffBytes + 1, oversized.data());
    EXPECT_FALSE(ParseHandOff(oversized, malformed, consumed));
    EXPECT_TRUE(malformed);

    QByteArray notUtf8(4, '\0');
    qToBigEndian(std::uint32_t{2}, notUtf8.data());
    notUtf8 += "\xff\xfe";
    EXPECT_FALSE(ParseHandOff(notUtf8, malformed, consumed));
    EXPECT_TRUE(malformed);
}

// The listener in this process: a bad message is dropped with its connection, a text that comes
// before the handler waits for it and is answered then.
TEST(SingleInstanceTest, ListenerDropsBadMessagesAndAnswersOnceItHasAHandler) {
    const QString key = QStringLiteral("kelvo-test-%1").arg(getpid());
    CSingleInstance listener(key);
    ASSERT_TRUE(listener.Listen());
    CSingleInstance second(key);
    EXPECT_FALSE(second.Listen());  // the name is taken

    QStringList received;
    const auto connectClient = [&key](QLocalSocket& client) {
        client.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        client.connectToServer(key);
        return client.waitForConnected(5000);
    };

    QLocalSocket oversized;
    ASSERT_TRUE(connectClient(oversized));
    QByteArray header(4, '\0');
    qToBigEndian(kMaxHandOffBytes + 1, header.data());
    oversized.write(header + QByteArray(100, 'x'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return oversized.state() == QLocalSocket::UnconnectedState; },
                                10000));

    QLocalSocket early;
    ASSERT_TRUE(connectClient(early));
    early.write(EncodeHandOff(QStringLiteral("early")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return early.bytesToWrite() == 0; }, 10000));
    QCoreApplication::processEvents();
    // Held, not answered: there is no handler (no window) yet.
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(early.bytesAvailable(), 0);

    listener.SetHandler([&received](const QString& text) { received << text; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return early.bytesAvailable() > 0; }, 10000));
    EXPECT_EQ(early.read(1), "1");
    EXPECT_EQ(received, QStringList{QStringLiteral("early")});
}

struct KelvoEnvironment {
    test_support::TempDir config;
    test_support::TempDir data;
    std::vector<std::string> Env(const std::string& host) const {
        return {"KELVO_DATA_DIR=" + data.Path().string(),
                "XDG_CONFIG_HOME=" + config.Path().string(),
                "KELVO_SEARCH_HOST=" + host,
                "KELVO_ITEM_HOST=" + host,
                "KELVO_MALL_ITEM_HOST=" + host,
                "KELVO_STATUS_HOST=" + host,
                "KELVO_SERVICE_HOST=",
                "QT_QPA_PLATFORM=offscreen"};
    }
    // The key a `kelvo` started with Env(host) uses.
    QString Key(const std::string& host) const {
        test_support::ScopedEnvironment environment;
        for (const std::string& entry : Env(host)) {
            const auto eq = entry.find('=');
            environment.Set(entry.substr(0, eq), entry.substr(eq + 1));
        }
        return CurrentSingleInstanceKey(Endpoints::FromEnvironment());
    }
};

bool SearchedFor(const test_support::RawHttpServer& server, const std::string& keyword) {
    for (const test_support::RawRequest& request : server.Requests())
        if (request.target.find(keyword) != std::string::npos) return true;
    return false;
}

// Two `kelvo` with the same settings: the second hands its keyword to the first, which searches
// it, and exits at once. A third with another data directory starts on its own.
TEST(SingleInstanceTest, SecondKelvoHandsItsSearchToTheFirst) {
    test_support::RawHttpServer market(test_support::RawReply::Http(200, "<html></html>"));
    const std::string host = market.HostPort();
    KelvoEnvironment first;

    test_support::ChildProcess primary({KELVO_PATH}, first.Env(host));
    ASSERT_TRUE(primary.Started());
    ASSERT_TRUE(WaitForListener(first.Key(host)));

    const test_support::ProcessResult second =
        test_support::RunProcess({KELVO_PATH, "handoffkeyword"}, first.Env(host), 60s);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(QTest::qWaitFor([&] { return SearchedFor(market, "handoffkeyword"); }, 30000));

    KelvoEnvironment other;
    test_support::ChildProcess third({KELVO_PATH, "thirdkeyword"}, other.Env(host));
    ASSERT_TRUE(third.Started());
    EXPECT_TRUE(WaitForListener(other.Key(host)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return SearchedFor(market, "thirdkeyword"); }, 30000));

    // --new-instance never hands off: it starts its own window beside the first.
    test_support::ChildProcess own({KELVO_PATH, "--new-instance", "ownkeyword"}, first.Env(host));
    ASSERT_TRUE(own.Started());
    EXPECT_TRUE(QTest::qWaitFor([&] { return SearchedFor(market, "ownkeyword"); }, 30000));
    const test_support::ProcessResult ownEnd = own.Stop(10s);
    EXPECT_NE(ownEnd.exitCode, 0);  // still running until stopped: it did not hand off and exit

    primary.Stop(10s);
    third.Stop(10s);
}

}  // namespace
}  // namespace kelvo::app
