// CTrayIcon: the notification-area icon and its menu (see TrayIcon.h).
#include "app/TrayIcon.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QMenu>

#include "app/ShellCommands.h"
#include "art/QtText.h"
#include "kelvo/Texts.h"

namespace kelvo::app {

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent) {
    m_menu.reset(CreateShellMenu([this](int id) { emit command(id); }));
    const QList<QAction*> actions = m_menu->actions();
    if (!actions.isEmpty()) m_menu->setDefaultAction(actions.first());
}

CTrayIcon::~CTrayIcon() { Remove(); }

QString CTrayIcon::TipText() { return toQString(text::kTrayTip); }

bool CTrayIcon::Create(const QString& tip, const QIcon& icon) {
    if (m_enabled || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tip);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Asked at the first click, not while the window is being opened: the question
                // is a round trip over the session bus.
                if (!m_singleActivationHost) m_singleActivationHost = IsSingleActivationHost();
                const int id = ActivationCommand(reason, *m_singleActivationHost);
                if (id != 0) emit command(id);
            });
    m_icon->show();
    m_enabled = true;
    return true;
}

void CTrayIcon::Remove() {
    if (m_icon) m_icon->hide();
    m_icon.reset();
    m_enabled = false;
}

int CTrayIcon::ActivationCommand(QSystemTrayIcon::ActivationReason reason,
                                 bool singleActivationHost) {
    if (reason == QSystemTrayIcon::DoubleClick) return cmd::kToggleFrame;
    if (reason == QSystemTrayIcon::Trigger && singleActivationHost) return cmd::kToggleFrame;
    return 0;
}

bool CTrayIcon::IsSingleActivationHost() {
    // The same question Qt asks when it chooses between a D-Bus icon and an embedded one.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                           QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.kde.StatusNotifierWatcher"), bus);
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

}  // namespace kelvo::app
