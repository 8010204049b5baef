// SPDX-License-Identifier: GPL-3.0-or-later
// CDropNotifier: the window's desktop notifications of lower prices. Each notice goes to the
// session bus's org.freedesktop.Notifications through QtDBus, as Kelvo's application (its name,
// icon and desktop entry); a notice of one item carries the action "打开", which opens the item's
// link when the user chooses it (http and https links only; no action for any other). Without a
// notification service the notice becomes the tray icon's message where there is a tray, else a
// line on stderr: never an error dialog. The call never waits: the service's answer comes back
// through the event loop.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "app/TrayIcon.h"

namespace kelvo::app {

class CDropNotifier : public QObject {
    Q_OBJECT

public:
    // Notices go to `bus` (the session bus by default).
    explicit CDropNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                           QObject* parent = nullptr);

    // The tray's message (while `tray` shows its icon) instead of stderr.
    void SetTray(CTrayIcon* tray) { m_tray = tray; }

    // Shows one notice (texts as the user reads them); `link` is what its "打开" opens.
    void Show(const QString& summary, const QString& body, const QString& link);

    // The key of the "打开" action in the Notify call and in ActionInvoked.
    static QString OpenActionKey() { return QStringLiteral("open"); }

private slots:
    void OnActionInvoked(uint id, const QString& actionKey);
    void OnNotificationClosed(uint id, uint reason);

private:
    void NotShown(const QString& summary, const QString& body, const QString& why);

    QDBusConnection m_bus;
    QPointer<CTrayIcon> m_tray;
    QHash<uint, QString> m_links;  // the notifications shown with "打开", by their id
    int m_unanswered = 0;          // Notify calls whose reply has not come back yet
    QSet<uint> m_openedEarly;      // "打开" chosen on ids no reply has named yet
};

}  // namespace kelvo::app
