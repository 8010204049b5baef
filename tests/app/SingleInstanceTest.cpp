// One Kelvo per user and setting: the hand-off between two `kelvo` processes, the peer check and
// the message format the listener accepts.
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTest>
#include <QtEndian>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "base/Files.h"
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

// A client of the listener as any program may be: a plain socket on the abstract name, which
// sends what the test tells it, also after a message. -1 when the connection failed.
int ConnectRaw(const QString& key) {
    const QByteArray name = key.toUtf8();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the listener closed `fd`: the end of its stream (after its answer, if any) or a reset.
bool ClosedByListener(int fd, std::string& answer) {
    char byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
    if (n == 1) answer += byte;
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Bytes after a whole message are never read: the listener answers and closes the connection,
// however much the peer goes on sending (it used to keep every byte in memory).
TEST(SingleInstanceTest, BytesAfterTheMessageAreDroppedWithTheConnection) {
    const QString key = QStringLiteral("kelvo-test-tail-%1").arg(getpid());
    CSingleInstance listener(key);
    ASSERT_TRUE(listener.Listen());
    QStringList received;
    listener.SetHandler([&received](const QString& text) { received << text; });

    const base::UniqueFd client(ConnectRaw(key));
    ASSERT_GE(client.Get(), 0);
    const QByteArray message = EncodeHandOff(QStringLiteral("tail"));
    ASSERT_EQ(send(client.Get(), message.constData(), std::size_t(message.size()), MSG_NOSIGNAL),
              message.size());
    // Far more than the listener may hold: it must close the connection long before.
    const std::string junk(1 << 16, 'x');
    constexpr std::size_t kEnough = std::size_t{64} << 20;
    std::size_t sent = 0;
    bool closed = false;
    std::string answer;
    const bool ended = QTest::qWaitFor(
        [&] {
            while (sent < kEnough) {
                const ssize_t n = send(client.Get(), junk.data(), junk.size(), MSG_NOSIGNAL);
                if (n > 0) {
                    sent += std::size_t(n);
                    continue;
                }
                if (errno == EPIPE || errno == ECONNRESET) closed = true;
                break;
            }
            return closed || ClosedByListener(client.Get(), answer) || sent >= kEnough;
        },
        30000);
    EXPECT_TRUE(ended);
    EXPECT_LT(sent, kEnough);
    EXPECT_EQ(received, QStringList{QStringLiteral("tail")});
    // The answer was sent before the close: it is read before the end of the stream.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ClosedByListener(client.Get(), answer); }, 10000));
    EXPECT_EQ(answer, "1");
}

// Connections past the cap are closed at once, so that no peer can make the listener spend the
// process's descriptors; once the held ones go, a hand-off is served again.
TEST(SingleInstanceTest, ConnectionsPastTheCapAreClosedAtOnce) {
    const QString key = QStringLiteral("kelvo-test-cap-%1").arg(getpid());
    CSingleInstance listener(key);
    ASSERT_TRUE(listener.Listen());
    QStringList received;
    listener.SetHandler([&received](const QString& text) { received << text; });

    constexpr int kExtra = 8;
    std::vector<std::unique_ptr<base::UniqueFd>> held;
    for (int i = 0; i < kMaxHandOffConnections + kExtra; ++i) {
        held.push_back(std::make_unique<base::UniqueFd>(ConnectRaw(key)));
        ASSERT_GE(held.back()->Get(), 0) << i;
        QCoreApplication::processEvents();  // the backlog is as long as the cap
    }
    const auto closedCount = [&held] {
        int closed = 0;
        std::string ignored;
        for (const auto& fd : held) closed += ClosedByListener(fd->Get(), ignored) ? 1 : 0;
        return closed;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedCount() == kExtra; }, 30000)) << closedCount();
    EXPECT_EQ(listener.Connections(), kMaxHandOffConnections);
    EXPECT_TRUE(received.isEmpty());

    held.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.Connections() == 0; }, 30000));
    QLocalSocket client;
    client.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    client.connectToServer(key);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write(EncodeHandOff(QStringLiteral("after")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() > 0; }, 30000));
    EXPECT_EQ(client.read(1), "1");
    EXPECT_EQ(received, QStringList{QStringLiteral("after")});
}

// Fills this process's descriptor table but for `spare` descriptors, under a lowered limit, until
// Release (or the end of the scope) frees it and restores the limit.
class FullDescriptorTable {
public:
    explicit FullDescriptorTable(int spare) {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 4096);
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) m_fds.push_back(fd);
        m_full = errno == EMFILE;
        for (int i = 0; i < spare && !m_fds.empty(); ++i) {
            close(m_fds.back());
            m_fds.pop_back();
        }
    }
    ~FullDescriptorTable() { Release(); }
    bool Full() const { return m_full; }
    void Release() {
        for (int fd : m_fds) close(fd);
        m_fds.clear();
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    std::vector<int> m_fds;
    bool m_full = false;
};

// A listener that meets a full descriptor table keeps its name: the connection that could not be
// taken waits and is served once descriptors are free again, and later starts still reach it.
TEST(SingleInstanceTest, ListenerOutlivesAFullDescriptorTable) {
    const QString key = QStringLiteral("kelvo-test-emfile-%1").arg(getpid());
    CSingleInstance listener(key);
    ASSERT_TRUE(listener.Listen());
    QStringList received;
    listener.SetHandler([&received](const QString& text) { received << text; });

    FullDescriptorTable table(1);  // one descriptor left: the client's own
    ASSERT_TRUE(table.Full());
    const base::UniqueFd waiting(ConnectRaw(key));
    ASSERT_GE(waiting.Get(), 0);
    const QByteArray message = EncodeHandOff(QStringLiteral("while full"));
    ASSERT_EQ(send(waiting.Get(), message.constData(), std::size_t(message.size()), MSG_NOSIGNAL),
              message.size());
    // The listener wakes up for the connection and cannot accept it.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
    table.Release();

    std::string answer;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ClosedByListener(waiting.Get(), answer); }, 30000));
    EXPECT_EQ(answer, "1");
    QLocalSocket later;
    later.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    later.connectToServer(key);
    ASSERT_TRUE(later.waitForConnected(5000));
    later.write(EncodeHandOff(QStringLiteral("later")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return later.bytesAvailable() > 0; }, 30000));
    EXPECT_EQ(received, (QStringList{QStringLiteral("while full"), QStringLiteral("later")}));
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
