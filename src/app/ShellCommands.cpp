// SPDX-License-Identifier: GPL-3.0-or-later
// ShellCommands: menu 150 and its commands (see ShellCommands.h).
#include "app/ShellCommands.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

#include <string>

#include "app/IntakeRule.h"
#include "app/UrlOpener.h"
#include "art/QtText.h"
#include "kelvo/Texts.h"

namespace kelvo::app {

// ServiceUrl gives an empty string when there is no page to open, and that stops here. Otherwise
// the result is whatever the opener reports.
bool OpenServicePage(const Endpoints& endpoints, std::string_view path) {
    const std::string url = endpoints.ServiceUrl(path);
    if (url.empty()) return false;
    return OpenWebLink(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())));
}

// For example, with no tray icon and the cart hidden, the call is (false, false) and gives false,
// so the frame stays shown.
bool MayHideWindow(bool trayIconShown, bool otherWindowVisible) {
    return trayIconShown || otherWindowVisible;
}

CShellCommands::CShellCommands(QWidget* frame, QWidget* cart, Endpoints endpoints, QObject* parent)
    : QObject(parent), m_frame(frame), m_cart(cart), m_endpoints(std::move(endpoints)) {}

QMenu* CShellCommands::CreateMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // `run` is a member pointer taken as auto. This lets one helper connect slots with different
    // return types, such as ClipboardIntake's bool.
    const auto add = [&](std::string_view text, auto run) {
        connect(menu->addAction(toQString(text)), &QAction::triggered, this, run,
                Qt::QueuedConnection);
    };
    add(text::kMenuShowHideFrame, &CShellCommands::ToggleFrame);  // first: the tray's default
    add(text::kMenuShowHideCart, &CShellCommands::ToggleCart);
    menu->addSeparator();
    add(text::kMenuNewSearch, &CShellCommands::ClipboardIntake);
    add(text::kWatchListTitle, &CShellCommands::OpenWatchList);
    add(text::kMenuSettings, &CShellCommands::OpenSettings);
    menu->addSeparator();
    add(text::kMenuQuit, &CShellCommands::Quit);
    return menu;
}

void CShellCommands::OpenWatchList() {
    if (m_watchList) m_watchList();
}

// The bool is not used, so with no service host this item does nothing.
void CShellCommands::OpenSettings() { OpenServicePage(m_endpoints, Endpoints::kSettingsPagePath); }

void CShellCommands::Quit() {
    if (m_frame) m_frame->close();
}

void CShellCommands::ToggleFrame() {
    if (!m_frame) return;
    if (m_frame->isVisible()) {
        // m_cart is a QPointer, so a destroyed cart counts as not visible. Hiding is refused
        // unless the tray icon is shown.
        if (MayHideWindow(m_trayIconShown, m_cart && m_cart->isVisible())) m_frame->hide();
        return;
    }
    // showNormal also undoes a minimize. raise and activateWindow then bring the frame to the
    // front and give it the focus.
    m_frame->showNormal();
    m_frame->raise();
    m_frame->activateWindow();
}

void CShellCommands::ToggleCart() {
    if (!m_cart) return;
    if (m_cart->isVisible()) {
        if (MayHideWindow(m_trayIconShown, m_frame && m_frame->isVisible())) m_cart->hide();
        return;
    }
    // The cart is only shown; it has no minimized state to undo here.
    m_cart->show();
}

void CShellCommands::MinimizeFrame() {
    if (m_frame) m_frame->showMinimized();
    // The cart is shown whatever MayHideWindow says, so the frame going down never leaves both
    // windows out of reach.
    if (m_cart) m_cart->show();
}

bool CShellCommands::ClipboardIntake() {
    // False comes back unless a clipboard exists, IntakeText accepts the offered text for these
    // endpoints, and an intake handler is set.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const std::optional<QString> text =
        IntakeText(OfferedTextOf(clipboard->mimeData(QClipboard::Clipboard)), m_endpoints);
    if (!text || !m_intake) return false;
    m_intake(*text);
    return true;
}

}  // namespace kelvo::app
