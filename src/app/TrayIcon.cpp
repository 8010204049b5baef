// SPDX-License-Identifier: GPL-3.0-or-later
// CTrayIcon: the notification-area icon and its menu (see TrayIcon.h).
#include "app/TrayIcon.h"

#include <QAction>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMenu>

#include <utility>

#include "art/QtText.h"
#include "kelvo/Texts.h"

namespace kelvo::app {

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent) {}

CTrayIcon::CTrayIcon(const QDBusConnection& bus, QObject* parent) : CTrayIcon(parent) {
    m_bus = bus;
}

CTrayIcon::~CTrayIcon() { Remove(); }

QString CTrayIcon::TipText() { return toQString(text::kTrayTip); }

void CTrayIcon::SetMenu(QMenu* menu) {
    m_menu.reset(menu);
    if (m_icon) m_icon->setContextMenu(menu);
    const QList<QAction*> actions = menu ? menu->actions() : QList<QAction*>();
    if (!actions.isEmpty()) menu->setDefaultAction(actions.first());
}

bool CTrayIcon::Create(const QString& tip, const QIcon& icon) {
    if (m_enabled || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tip);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &CTrayIcon::Activate);
    m_icon->show();
    m_enabled = true;
    return true;
}

void CTrayIcon::Remove() {
    if (m_icon) m_icon->hide();
    m_icon.reset();
    m_enabled = false;
}

bool CTrayIcon::ChoosesDefault(QSystemTrayIcon::ActivationReason reason,
                               bool singleActivationHost) {
    return reason == QSystemTrayIcon::DoubleClick ||
           (reason == QSystemTrayIcon::Trigger && singleActivationHost);
}

void CTrayIcon::Activate(QSystemTrayIcon::ActivationReason reason) {
    if (m_singleActivationHost || reason == QSystemTrayIcon::DoubleClick) {
        QAction* item = m_menu ? m_menu->defaultAction() : nullptr;
        if (item && ChoosesDefault(reason, m_singleActivationHost.value_or(false))) item->trigger();
        return;
    }
    // Asked at the first click, not while the window is being opened; a click that comes while
    // the question is out replaces the one before it.
    const bool asked = m_waitingActivation.has_value();
    m_waitingActivation = reason;
    if (asked) return;
    AskSingleActivationHost(m_bus ? *m_bus : QDBusConnection::sessionBus(), this,
                            [this](bool singleActivationHost) {
                                m_singleActivationHost = singleActivationHost;
                                if (const auto waiting = std::exchange(m_waitingActivation, {}))
                                    Activate(*waiting);
                            });
}

void CTrayIcon::AskSingleActivationHost(const QDBusConnection& bus, QObject* context,
                                        std::function<void(bool)> answer) {
    // The same question Qt asks when it chooses between a D-Bus icon and an embedded one, as a
    // plain message: an interface object would introspect the watcher first, and wait for it.
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* reply = new QDBusPendingCallWatcher(bus.asyncCall(get), context);
    connect(reply, &QDBusPendingCallWatcher::finished, context,
            [reply, answer = std::move(answer)] {
                reply->deleteLater();
                const QDBusPendingReply<QDBusVariant> value = *reply;
                answer(value.isValid() && value.value().variant().toBool());
            });
}

}  // namespace kelvo::app
