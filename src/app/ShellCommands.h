// SPDX-License-Identifier: GPL-3.0-or-later
// ShellCommands: the commands of Kelvo's small command menu (menu 150, shown by the tray icon and
// by the floating cart) and what each does: show or hide the main window, show or hide the cart,
// search from the clipboard, open the service's settings page, quit. The menu's widgets only raise
// a command id; CShellCommands carries it out on the frame and the cart.
//
// Without a tray icon (a desktop without a notification area) the cart's menu is the only way back
// to a hidden window, so neither show/hide command may hide its window while the other window is
// hidden: the program never leaves itself unreachable.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string_view>

#include "net/Endpoints.h"

class QAction;
class QMenu;
class QWidget;

namespace kelvo::app {

// Command ids of the tray icon's and the cart's menu (the sort toolbar's are CMainFrame::Command).
namespace cmd {
inline constexpr int kToggleCart = 32777;   // "显示/隐藏悬浮窗"
inline constexpr int kSettings = 32779;     // "系统设置"
inline constexpr int kQuit = 32780;         // "退出程序"
inline constexpr int kToggleFrame = 32782;  // "显示/隐藏主窗体", the tray icon's activation
inline constexpr int kNewSearch = 32783;    // "新建搜索": the clipboard intake
}  // namespace cmd

// Menu 150: 32782, 32777, separator, 32783, 32779, separator, 32780. Each action carries its
// command id (CommandOf) and raises it through `raise` when triggered.
QMenu* CreateShellMenu(const std::function<void(int command)>& raise, QWidget* parent = nullptr);
// The command id an action of a Kelvo menu carries; 0 for anything else.
int CommandOf(const QAction* action);

// Opens a page of the Kelvo web service ("/" is its home page) through the replaceable opener;
// false, with nothing opened, when the service has no host.
bool OpenServicePage(const Endpoints& endpoints, std::string_view path);

// Whether a show/hide command may hide its window: always while a tray icon is shown, else only
// while the other window (the frame for the cart, the cart for the frame) is visible.
bool MayHideWindow(bool trayIconShown, bool otherWindowVisible);

class CShellCommands : public QObject {
    Q_OBJECT

public:
    // Where an accepted clipboard text goes: the frame puts it into the address bar and navigates.
    using IntakeHandler = std::function<void(const QString& text)>;

    CShellCommands(QWidget* frame, QWidget* cart, Endpoints endpoints, QObject* parent = nullptr);

    void SetTrayIconShown(bool shown) { m_trayIconShown = shown; }
    void SetIntakeHandler(IntakeHandler handler) { m_intake = std::move(handler); }

public slots:
    // 32777, 32779, 32780, 32782 and 32783; any other id does nothing.
    void Run(int command);
    // The caption's minimize button: the frame goes down and the cart comes up, even if it was
    // hidden, so the program stays in reach.
    void MinimizeFrame();
    // Command 32783: reads the clipboard once; an accepted text goes to the intake handler.
    // True when it did.
    bool ClipboardIntake();

private:
    void ToggleFrame();
    void ToggleCart();

    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_cart;
    Endpoints m_endpoints;
    bool m_trayIconShown = false;
    IntakeHandler m_intake;
};

}  // namespace kelvo::app
