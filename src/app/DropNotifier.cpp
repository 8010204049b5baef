// SPDX-License-Identifier: GPL-3.0-or-later
// CDropNotifier: Notify calls, their "打开" action and the notice of a desktop without a
// notification service (see DropNotifier.h).
#include "app/DropNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QVariantMap>

#include <cstdio>

#include "app/TrayIcon.h"
#include "app/UrlOpener.h"
#include "art/KelvoArt.h"
#include "art/QtText.h"
#include "kelvo/Texts.h"
#include "search/DropNotification.h"

namespace kelvo::app {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Only a web link may be offered: the link comes from the configured hosts, yet the desktop
// would open any scheme it is handed.
bool IsWebLink(const QString& link) {
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

}  // namespace

CDropNotifier::CDropNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
    m_bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                  SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                  SLOT(OnNotificationClosed(uint, uint)));
}

void CDropNotifier::Show(const QString& summary, const QString& body, const QString& link) {
    const bool withAction = IsWebLink(link);
    QStringList actions;
    if (withAction) actions << OpenActionKey() << toQString(text::kMenuOpen);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), Latin1(kDesktopEntryId));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call << Latin1(kNotifyingAppName) << uint(0) << Latin1(kDesktopEntryId) << summary << body
         << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    ++m_unanswered;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, summary, body, link, withAction] {
                watcher->deleteLater();
                --m_unanswered;
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    NotShown(summary, body, reply.error().message());
                } else if (withAction && m_openedEarly.remove(reply.value())) {
                    OpenWebLink(link);
                } else if (withAction) {
                    m_links.insert(reply.value(), link);
                }
                // An early action whose notice turned out not to be Kelvo's, or to have no
                // "打开", has nothing left to wait for.
                if (m_unanswered == 0) m_openedEarly.clear();
            });
}

void CDropNotifier::OnActionInvoked(uint id, const QString& actionKey) {
    if (actionKey != OpenActionKey()) return;
    if (const auto link = m_links.constFind(id); link != m_links.cend()) {
        OpenWebLink(*link);
        m_links.erase(link);
    } else if (m_unanswered > 0) {
        // The service's signal may be handed over before its reply to the Notify call that
        // named this id; the reply decides.
        m_openedEarly.insert(id);
    }
}

void CDropNotifier::OnNotificationClosed(uint id, uint) { m_links.remove(id); }

void CDropNotifier::NotShown(const QString& summary, const QString& body, const QString& why) {
    if (m_tray && m_tray->IsEnabled() && m_tray->Icon()) {
        m_tray->Icon()->showMessage(summary, body, art::AppIcon());
        return;
    }
    const QByteArray line = (QStringLiteral("kelvo: %1 (no notification service: %2): %3\n")
                                 .arg(summary, why, QString(body).replace(u'\n', u' ')))
                                .toUtf8();
    std::fputs(line.constData(), stderr);
}

}  // namespace kelvo::app
