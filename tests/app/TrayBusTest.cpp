// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon's question to the session bus: asked without waiting, on a private message bus
// whose tray watcher answers only when the test lets it.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMenu>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/TrayIcon.h"
#include "support/ChildProcess.h"

namespace kelvo::app {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBusDaemon = "/usr/bin/dbus-daemon";
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// A tray watcher that holds every call it gets until Answer: a bus peer that does not reply.
class HeldWatcher : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        // Called on the connection's own thread.
        const QMutexLocker lock(&m_mutex);
        m_held.push_back(message);
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    qsizetype Held() {
        const QMutexLocker lock(&m_mutex);
        return static_cast<qsizetype>(m_held.size());
    }
    // Answers every held call: IsStatusNotifierHostRegistered is `registered`.
    void Answer(const QDBusConnection& connection, bool registered) {
        const QMutexLocker lock(&m_mutex);
        for (const QDBusMessage& call : m_held)
            connection.send(call.createReply(QVariant::fromValue(QDBusVariant(registered))));
        m_held.clear();
    }

private:
    QMutex m_mutex;
    std::vector<QDBusMessage> m_held;
};

// A message bus of the test's own, with a connection for Kelvo and one for the watcher.
class TrayBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kBusDaemon)) GTEST_SKIP() << "no dbus-daemon";
        m_daemon.emplace(
            std::vector<std::string>{kBusDaemon, "--session", "--nofork", "--print-address=1"},
            std::vector<std::string>{});
        const std::optional<std::string> address = m_daemon->ReadLine(30s);
        ASSERT_TRUE(address) << "dbus-daemon printed no address";
        const QString bus = QString::fromStdString(*address);
        m_kelvo = QDBusConnection::connectToBus(bus, QStringLiteral("kelvo-tray-test"));
        m_peer = QDBusConnection::connectToBus(bus, QStringLiteral("kelvo-watcher-test"));
        ASSERT_TRUE(m_kelvo.isConnected());
        ASSERT_TRUE(m_peer.isConnected());
    }
    void TearDown() override {
        m_peer.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(m_kelvo.name());
        QDBusConnection::disconnectFromBus(m_peer.name());
        if (m_daemon) m_daemon->Stop(10s);
    }
    void ServeWatcher() {
        ASSERT_TRUE(m_peer.registerService(kWatcher));
        ASSERT_TRUE(
            m_peer.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher));
    }

    std::optional<test_support::ChildProcess> m_daemon;
    QDBusConnection m_kelvo{QString()};
    QDBusConnection m_peer{QString()};
    HeldWatcher m_watcher;
};

// A click while the bus has not answered returns at once; a double-click acts without the answer,
// and the held click acts once the answer comes.
TEST_F(TrayBusTest, ClicksNeverWaitForTheBus) {
    ServeWatcher();
    CTrayIcon tray(m_kelvo);
    auto* menu = new QMenu;
    QAction* toggle = menu->addAction(QStringLiteral("toggle"));
    tray.SetMenu(menu);
    QSignalSpy raised(toggle, &QAction::triggered);

    tray.Activate(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_watcher.Held() == 1; }, 30000));
    EXPECT_EQ(raised.count(), 0);
    tray.Activate(QSystemTrayIcon::DoubleClick);
    ASSERT_EQ(raised.count(), 1);

    m_watcher.Answer(m_peer, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return raised.count() == 2; }, 30000));
    // (the held click, on a single-activation host)
    tray.Activate(QSystemTrayIcon::Trigger);
    EXPECT_EQ(raised.count(), 3);  // known now: no second question
    EXPECT_EQ(m_watcher.Held(), 0);
}

TEST_F(TrayBusTest, AnswerFollowsTheWatcher) {
    struct Case {
        const char* name;
        bool watcher;
        bool registered;
        bool expected;
    };
    ServeWatcher();
    for (const Case& c :
         {Case{"registered host", true, true, true}, Case{"no registered host", true, false, false},
          Case{"no watcher on the bus", false, false, false}}) {
        if (!c.watcher) m_peer.unregisterService(kWatcher);
        std::optional<bool> answer;
        QObject context;
        CTrayIcon::AskSingleActivationHost(m_kelvo, &context,
                                           [&answer](bool host) { answer = host; });
        EXPECT_FALSE(answer) << c.name;  // never at once
        if (c.watcher) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_watcher.Held() == 1; }, 30000)) << c.name;
            m_watcher.Answer(m_peer, c.registered);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 30000)) << c.name;
        EXPECT_EQ(*answer, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace kelvo::app
