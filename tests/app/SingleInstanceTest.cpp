// SPDX-License-Identifier: GPL-3.0-or-later
// One Kelvo per user and setting: the hand-off between two `kelvo` processes, the peer check and
// the message format the listener accepts.
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTest>
#include <QtEndian>

#include <fcntl.h>
#include <poll.h>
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
#include <thread>
#include <vector>

#include "app/MainFrame.h"
#include "app/SingleInstance.h"
#include "app/StartupActivation.h"
#include "base/Files.h"
#include "support/ChildProcess.h"
#include "support/OffscreenApplication.h"
#include "support/RawHttpServer.h"
#include "support/Sanitizers.h"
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
    const StartupActivation activation{QStringLiteral("launcher-7_TIME42"),
                                       QStringLiteral("token-\u00e9")};
    // The plain form, as every Kelvo sends it without a launcher's id, and the version-1 form.
    for (const StartupActivation& a : {StartupActivation{}, activation}) {
        const QByteArray good = EncodeHandOff(text, a);
        EXPECT_EQ(good.startsWith('\x01'), !a.Empty());
        bool malformed = true;
        qsizetype consumed = 0;
        const std::optional<HandOffMessage> parsed = ParseHandOff(good, malformed, consumed);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->text, text);
        EXPECT_EQ(parsed->activation, a);
        EXPECT_FALSE(malformed);
        EXPECT_EQ(consumed, good.size());

        for (qsizetype cut : {qsizetype(0), qsizetype(1), qsizetype(3), good.size() - 1}) {
            EXPECT_FALSE(ParseHandOff(good.left(cut), malformed, consumed)) << cut;
            EXPECT_FALSE(malformed) << cut;  // incomplete: wait for more
        }
    }

    const auto field = [](std::uint32_t length, const QByteArray& bytes) {
        QByteArray out(4, '\0');
        qToBigEndian(length, out.data());
        return out + bytes;
    };
    const QByteArray v1 = QByteArray(1, '\x01') + field(4, "text");
    struct Case {
        const char* what;
        QByteArray message;
    };
    const Case bad[] = {
        {"text too long", field(kMaxHandOffBytes + 1, {})},
        {"text not UTF-8", field(2, "\xff\xfe")},
        {"version 1: id too long", v1 + field(kMaxActivationBytes + 1, {})},
        {"version 1: token not UTF-8", v1 + field(0, {}) + field(1, "\xff")},
        // A first byte other than 0 and 1 is a length no text may have.
        {"unknown version", QByteArray(1, '\x02') + field(0, {}).mid(1)},
    };
    for (const Case& c : bad) {
        bool malformed = false;
        qsizetype consumed = 0;
        EXPECT_FALSE(ParseHandOff(c.message, malformed, consumed)) << c.what;
        EXPECT_TRUE(malformed) << c.what;
    }
}

// The startup-notification message that ends a launch, in the pieces of X ClientMessage events.
TEST(SingleInstanceTest, StartupRemoveMessageQuotesAndSplitsInto20BytePieces) {
    struct Case {
        QString id;
        QByteArray message;
    };
    const Case cases[] = {
        {QStringLiteral("kelvo-1_TIME0"), QByteArray("remove: ID=kelvo-1_TIME0") + '\0'},
        {QStringLiteral("a b\"c\\d"), QByteArray("remove: ID=\"a b\\\"c\\\\d\"") + '\0'},
    };
    for (const Case& c : cases) {
        const QByteArray message = StartupRemoveMessage(c.id);
        EXPECT_EQ(message, c.message) << c.id.toStdString();
        const std::vector<QByteArray> pieces = StartupMessagePieces(message);
        ASSERT_EQ(pieces.size(), std::size_t((message.size() + 19) / 20));
        QByteArray joined;
        for (const QByteArray& piece : pieces) {
            EXPECT_EQ(piece.size(), 20);
            joined += piece;
        }
        EXPECT_EQ(joined.left(message.size()), message);
        EXPECT_EQ(joined.mid(message.size()), QByteArray(joined.size() - message.size(), '\0'));
    }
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

    listener.SetHandler([&received](const HandOffMessage& m) { received << m.text; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return early.bytesAvailable() > 0; }, 10000));
    EXPECT_EQ(early.read(1), "1");
    EXPECT_EQ(received, QStringList{QStringLiteral("early")});
}

// The abstract-namespace address of `key` as QLocalSocket reaches it, and its length.
sockaddr_un AbstractAddress(const QString& key, socklen_t& length) {
    const QByteArray name = key.toUtf8();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
    return address;
}

// A client of the listener as any program may be: a plain socket on the abstract name, which
// sends what the test tells it, also after a message. -1 when the connection failed.
int ConnectRaw(const QString& key) {
    socklen_t length = 0;
    const sockaddr_un address = AbstractAddress(key, length);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A socket bound to `key` in the abstract namespace, as an older Kelvo's listener binds it.
int BindAbstractForTest(const QString& key) {
    socklen_t length = 0;
    const sockaddr_un address = AbstractAddress(key, length);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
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
    listener.SetHandler([&received](const HandOffMessage& m) { received << m.text; });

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
    listener.SetHandler([&received](const HandOffMessage& m) { received << m.text; });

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
    // The sanitizers' runtime checks memory through descriptors of its own: with none left it
    // reports objects it cannot look at as wrong ones.
    if (test_support::kSanitized) GTEST_SKIP() << "a full descriptor table and the sanitizers";
    const QString key = QStringLiteral("kelvo-test-emfile-%1").arg(getpid());
    CSingleInstance listener(key);
    ASSERT_TRUE(listener.Listen());
    QStringList received;
    listener.SetHandler([&received](const HandOffMessage& m) { received << m.text; });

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

// A start with a launcher's id and token: the listener's handler gets both with the text.
TEST(SingleInstanceTest, HandOffCarriesTheLaunchersActivation) {
    const QString key = QStringLiteral("kelvo-test-activation-%1").arg(getpid());
    CSingleInstance listener(key);
    ASSERT_TRUE(listener.Listen());
    std::vector<HandOffMessage> received;
    listener.SetHandler([&received](const HandOffMessage& m) { received.push_back(m); });

    const StartupActivation activation{QStringLiteral("id_TIME5"), QStringLiteral("tok")};
    QLocalSocket client;
    client.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    client.connectToServer(key);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write(EncodeHandOff(QStringLiteral("bag"), activation));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() > 0; }, 30000));
    EXPECT_EQ(client.read(1), "1");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, QStringLiteral("bag"));
    EXPECT_EQ(received[0].activation, activation);
}

// A Kelvo from before the version-1 form reads the first four bytes as the text's length, finds
// it too long and drops the connection: the start then sends the plain form, which it takes.
TEST(SingleInstanceTest, OlderListenerGetsThePlainFormAfterDroppingTheNewOne) {
    const QString key = QStringLiteral("kelvo-test-older-%1").arg(getpid());
    const base::UniqueFd listener(BindAbstractForTest(key));
    ASSERT_GE(listener.Get(), 0);
    ASSERT_EQ(listen(listener.Get(), 4), 0);
    std::vector<std::uint32_t> lengths;
    std::string text;
    std::thread older([&] {
        for (int connection = 0; connection < 2; ++connection) {
            pollfd p{listener.Get(), POLLIN, 0};
            if (poll(&p, 1, 30000) != 1) return;
            const base::UniqueFd peer(accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            unsigned char head[4];
            if (recv(peer.Get(), head, 4, MSG_WAITALL) != 4) return;
            const std::uint32_t length = qFromBigEndian<std::uint32_t>(head);
            lengths.push_back(length);
            if (length > kMaxHandOffBytes) continue;  // dropped, as the older listener does
            text.resize(length);
            if (recv(peer.Get(), text.data(), length, MSG_WAITALL) != ssize_t(length)) return;
            send(peer.Get(), "1", 1, MSG_NOSIGNAL);
            return;
        }
    });
    CSingleInstance start(key);
    const bool taken = start.HandOff(QStringLiteral("bag"),
                                     {QStringLiteral("id_TIME5"), QStringLiteral("tok")}, 30000);
    older.join();
    EXPECT_TRUE(taken);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_GT(lengths[0], kMaxHandOffBytes);  // the version byte first
    EXPECT_EQ(lengths[1], 3u);
    EXPECT_EQ(text, "bag");
}

// Each window takes the lowest number no other holds, and gives it back when it goes; the frame
// of each number cascades from the centre and never leaves the screen.
TEST(SingleInstanceTest, WindowsCascadeFromTheLowestFreePlaceAndStayOnScreen) {
    const QString display = QStringLiteral("test-display-%1").arg(getpid());
    auto first = std::make_unique<CWindowSlot>(display);
    CWindowSlot second(display);
    EXPECT_EQ(first->Number(), 0);
    EXPECT_EQ(second.Number(), 1);
    first.reset();
    EXPECT_EQ(CWindowSlot(display).Number(), 0);
    EXPECT_EQ(CWindowSlot(QStringLiteral("other-") + display).Number(), 0);

    const QRect screen(100, 50, 1600, 1000);
    const QRect centred = CMainFrame::FrameGeometry(screen, 0);
    EXPECT_EQ(centred, QRect(340, 200, 1120, 700));
    EXPECT_EQ(CMainFrame::FrameGeometry(screen, 1), centred.translated(30, 30));
    EXPECT_EQ(CMainFrame::FrameGeometry(screen, 5), centred.translated(150, 150));
    // The next step would reach past the bottom: the cascade starts again at the corner.
    EXPECT_EQ(CMainFrame::FrameGeometry(screen, 6), QRect(100, 50, 1120, 700));
    EXPECT_EQ(CMainFrame::FrameGeometry(screen, 7), QRect(130, 80, 1120, 700));
    for (int slot = 0; slot <= CWindowSlot::kWindowSlots; ++slot)
        EXPECT_TRUE(screen.contains(CMainFrame::FrameGeometry(screen, slot))) << slot;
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
