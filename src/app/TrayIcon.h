// SPDX-License-Identifier: GPL-3.0-or-later
// CTrayIcon: Kelvo's icon in the desktop's notification area, with the tip "Kelvo,找最抵！". Its
// context menu is menu 150 with its first item, "显示/隐藏主窗体", as the bold default item; a
// double-click chooses that item (show or hide the main window). Hosts that report only one kind
// of activation (StatusNotifierItem hosts) have no double-click: there the activation chooses it.
//
// A desktop without a notification area gets no icon (Create answers false); the program is then
// reached through the floating cart's menu, which therefore never hides the last visible window
// (see ShellCommands.h). Whether a tray exists is decided once, when the icon is created.
//
// Whether the host is a StatusNotifierItem host is asked over the session bus at the first
// activation, asynchronously: a bus that is slow or never answers never holds the UI thread. A
// plain activation waits for the answer (a double-click never needs it).
#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace kelvo::app {

class CTrayIcon : public QObject {
    Q_OBJECT

public:
    explicit CTrayIcon(QObject* parent = nullptr);
    // The same, asking `bus` instead of the session bus.
    explicit CTrayIcon(const QDBusConnection& bus, QObject* parent = nullptr);
    ~CTrayIcon() override;  // removes the icon

    // The tip Kelvo's icon shows.
    static QString TipText();

    // The icon's menu (menu 150, CShellCommands::CreateMenu), owned from now on; its first item
    // becomes the default. Given before Create.
    void SetMenu(QMenu* menu);
    // Shows the icon with its tip and menu; false, without an icon, when the desktop has no
    // notification area or already has this icon.
    bool Create(const QString& tip, const QIcon& icon);
    // Removes the icon; removing twice is harmless.
    void Remove();
    // Whether the icon is shown (created and not removed).
    bool IsEnabled() const { return m_enabled; }

    // Menu 150 as the icon shows it: its first item is the default (bold).
    QMenu* Menu() const { return m_menu.get(); }
    // The icon itself (null before Create and without a notification area).
    QSystemTrayIcon* Icon() const { return m_icon.get(); }

    // What an activation of the icon does: chooses the menu's default item when
    // ChoosesDefault, for a plain activation once the bus answered what kind of host this is.
    void Activate(QSystemTrayIcon::ActivationReason reason);

    // Whether an activation chooses the default item: a double-click does, and so does a plain
    // activation on hosts that send nothing else.
    static bool ChoosesDefault(QSystemTrayIcon::ActivationReason reason, bool singleActivationHost);
    // Asks `bus` whether the desktop's tray is a StatusNotifierItem host (icons served over
    // D-Bus), whose activation is the only one it reports, and returns at once: `answer` runs on
    // the thread of `context` when the reply comes (false for an error or no watcher), never when
    // `context` is gone first.
    static void AskSingleActivationHost(const QDBusConnection& bus, QObject* context,
                                        std::function<void(bool)> answer);

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_enabled = false;
    std::optional<QDBusConnection> m_bus;        // the session bus when empty
    std::optional<bool> m_singleActivationHost;  // the answer, once it came
    // A plain activation that came before the answer; the newest one counts.
    std::optional<QSystemTrayIcon::ActivationReason> m_waitingActivation;
};

}  // namespace kelvo::app
