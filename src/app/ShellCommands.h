// SPDX-License-Identifier: GPL-3.0-or-later
// ShellCommands: Kelvo's small command menu (menu 150, shown by the tray icon and by the floating
// cart) and what each of its items does: show or hide the main window, show or hide the cart,
// search from the clipboard, open the watch list, open the service's settings page, quit. Each
// item is an action connected to what it does on the frame and the cart.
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

class QMenu;
class QWidget;

namespace kelvo::app {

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
    // What "降价提醒列表" does: the frame opens its watch window.
    void SetWatchListHandler(std::function<void()> handler) { m_watchList = std::move(handler); }

    // Menu 150: "显示/隐藏主窗体" (the default item, which the tray icon's activation chooses),
    // "显示/隐藏悬浮窗", a separator, "新建搜索", "降价提醒列表", "系统设置", a separator,
    // "退出程序". An item runs from the event loop once its menu has closed: "退出程序" ends the
    // frame and the cart, whose menu may still be on the stack.
    QMenu* CreateMenu(QWidget* parent = nullptr);

public slots:
    // "显示/隐藏主窗体" and "显示/隐藏悬浮窗".
    void ToggleFrame();
    void ToggleCart();
    // The caption's minimize button: the frame goes down and the cart comes up, even if it was
    // hidden, so the program stays in reach.
    void MinimizeFrame();
    // "新建搜索": reads the clipboard once; an accepted text goes to the intake handler. True
    // when it did.
    bool ClipboardIntake();
    // "降价提醒列表", "系统设置" (the service's settings page) and "退出程序" (closes the frame).
    void OpenWatchList();
    void OpenSettings();
    void Quit();

private:
    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_cart;
    Endpoints m_endpoints;
    bool m_trayIconShown = false;
    IntakeHandler m_intake;
    std::function<void()> m_watchList;
};

}  // namespace kelvo::app
