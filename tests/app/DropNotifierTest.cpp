// SPDX-License-Identifier: GPL-3.0-or-later
// The window's notifications of lower prices on a private session bus (dbus-run-session): with the
// fake notification service (tests/e2e/fake_notifications.py) the Notify call carries Kelvo's
// name, icon and desktop entry and the "打开" action for web links only, and the action opens only
// those; without a service a notice is one line on stderr.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/DropNotifier.h"
#include "app/UrlOpener.h"
#include "support/OffscreenApplication.h"

namespace kelvo::app {
namespace {

const bool kApplication = test_support::UseOffscreenApplication();

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QString U8(const char* text) { return QString::fromUtf8(text); }

// A call to the fake service's own test methods.
QDBusMessage CallService(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// The Notify calls the service recorded so far.
QJsonArray Calls() {
    const QDBusMessage reply = CallService(QStringLiteral("Calls"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return QJsonDocument::fromJson(reply.arguments().first().toString().toUtf8()).array();
}

bool HasService() {
    return QDBusConnection::sessionBus().interface() &&
           QDBusConnection::sessionBus().interface()->isServiceRegistered(kService);
}

TEST(DropNotifier, NotifyCallAndItsOpenActionForWebLinksOnly) {
    if (!HasService()) GTEST_SKIP() << "run under fake_notifications.py (ctest)";
    QStringList opened;
    SetUrlOpener([&](const QString& url) { opened.append(url); });
    CDropNotifier notifier;
    struct Case {
        QString link;
        bool action;
    } const cases[] = {
        {QStringLiteral("http://item.test/item.htm?id=12345678"), true},
        {QStringLiteral("https://item.test/item.htm?id=87654321"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QString(), false},
    };
    const QString summary = U8("降价提醒");
    for (const Case& c : cases)
        notifier.Show(summary, U8("连衣裙\n到手价 ￥255.39（原 ￥290.19）"), c.link);
    ASSERT_TRUE(QTest::qWaitFor([] { return Calls().size() == 5; }, 30000));
    const QJsonArray calls = Calls();
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const QJsonObject call = calls[i].toObject();
        const Case& c = cases[i];
        EXPECT_EQ(call[u"appName"].toString(), QStringLiteral("Kelvo"));
        EXPECT_EQ(call[u"appIcon"].toString(), QStringLiteral("org.kelvo.Kelvo"));
        EXPECT_EQ(call[u"summary"].toString(), summary);
        EXPECT_EQ(call[u"body"].toString(), U8("连衣裙\n到手价 ￥255.39（原 ￥290.19）"));
        EXPECT_EQ(call[u"hints"].toObject()[u"desktop-entry"].toString(),
                  QStringLiteral("org.kelvo.Kelvo"));
        const QJsonArray actions = call[u"actions"].toArray();
        if (c.action) {
            EXPECT_EQ(actions, (QJsonArray{QStringLiteral("open"), U8("打开")})) << i;
        } else {
            EXPECT_TRUE(actions.isEmpty()) << i;
        }
    }

    // The user chooses "打开" on each (ids count from 1), and another action on the first: only
    // the web links open, each once.
    for (uint id : {3u, 4u, 5u, 1u, 99u})
        CallService(QStringLiteral("InvokeAction"), {id, QStringLiteral("open")});
    CallService(QStringLiteral("InvokeAction"), {1u, QStringLiteral("other")});
    CallService(QStringLiteral("InvokeAction"), {2u, QStringLiteral("open")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() >= 2; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, (QStringList{cases[0].link, cases[1].link}));
    SetUrlOpener({});
}

// The service's ActionInvoked may come in before its reply to the Notify call that named the id:
// the choice still opens a web link, once, and nothing else.
TEST(DropNotifier, AnActionBeforeTheNotifyReplyStillOpensWebLinksOnly) {
    if (!HasService()) GTEST_SKIP() << "run under fake_notifications.py (ctest)";
    QStringList opened;
    SetUrlOpener([&](const QString& url) { opened.append(url); });
    CDropNotifier notifier;
    const QString web = QStringLiteral("https://item.test/item.htm?id=12345678");
    for (const QString& link : {QStringLiteral("file:///etc/passwd"), web}) {
        const qsizetype before = Calls().size();
        CallService(QStringLiteral("InvokeActionOnNextBeforeReply"), {QStringLiteral("open")});
        notifier.Show(U8("降价提醒"), U8("连衣裙"), link);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Calls().size() == before + 1; }, 30000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, QStringList{web});
    SetUrlOpener({});
}

// Without a notification service (and without a tray, as offscreen) a notice is one line on
// stderr, and nothing else happens.
TEST(DropNotifierWithoutAService, ANoticeIsALineOnStderr) {
    if (HasService()) GTEST_SKIP() << "a notification service is on this bus";
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC), 0);
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    std::string written;
    {
        CDropNotifier notifier;
        notifier.Show(U8("降价提醒"), U8("连衣裙\n到手价 ￥255.39"),
                      QStringLiteral("http://item.test/item.htm?id=12345678"));
        const bool told = QTest::qWaitFor(
            [&] {
                char buffer[512];
                for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
                    written.append(buffer, static_cast<std::size_t>(n));
                return written.find('\n') != std::string::npos;
            },
            30000);
        EXPECT_TRUE(told);
    }
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_NE(written.find("kelvo: 降价提醒"), std::string::npos) << written;
    EXPECT_NE(written.find("连衣裙 到手价 ￥255.39"), std::string::npos) << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
}

}  // namespace
}  // namespace kelvo::app
