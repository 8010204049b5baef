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

namespace {

// Marks the actions of Kelvo's menus, so CommandOf never mistakes another action's data.
const char kCommandProperty[] = "kelvoCommand";

}  // namespace

QMenu* CreateShellMenu(const std::function<void(int command)>& raise, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const auto add = [&](int command, std::string_view text) {
        QAction* action = menu->addAction(toQString(text));
        action->setProperty(kCommandProperty, command);
        QObject::connect(action, &QAction::triggered, menu, [raise, command] {
            if (raise) raise(command);
        });
    };
    add(cmd::kToggleFrame, text::kMenuShowHideFrame);
    add(cmd::kToggleCart, text::kMenuShowHideCart);
    menu->addSeparator();
    add(cmd::kNewSearch, text::kMenuNewSearch);
    add(cmd::kSettings, text::kMenuSettings);
    menu->addSeparator();
    add(cmd::kQuit, text::kMenuQuit);
    return menu;
}

int CommandOf(const QAction* action) {
    return action ? action->property(kCommandProperty).toInt() : 0;
}

bool OpenServicePage(const Endpoints& endpoints, std::string_view path) {
    const std::string url = endpoints.ServiceUrl(path);
    if (url.empty()) return false;
    return OpenWebLink(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())));
}

bool MayHideWindow(bool trayIconShown, bool otherWindowVisible) {
    return trayIconShown || otherWindowVisible;
}

CShellCommands::CShellCommands(QWidget* frame, QWidget* cart, Endpoints endpoints, QObject* parent)
    : QObject(parent), m_frame(frame), m_cart(cart), m_endpoints(std::move(endpoints)) {}

void CShellCommands::Run(int command) {
    switch (command) {
        case cmd::kToggleFrame:
            ToggleFrame();
            break;
        case cmd::kToggleCart:
            ToggleCart();
            break;
        case cmd::kNewSearch:
            ClipboardIntake();
            break;
        case cmd::kSettings:
            OpenServicePage(m_endpoints, Endpoints::kSettingsPagePath);
            break;
        case cmd::kQuit:
            if (m_frame) m_frame->close();
            break;
        default:
            break;
    }
}

void CShellCommands::ToggleFrame() {
    if (!m_frame) return;
    if (m_frame->isVisible()) {
        if (MayHideWindow(m_trayIconShown, m_cart && m_cart->isVisible())) m_frame->hide();
        return;
    }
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
    m_cart->show();
}

void CShellCommands::MinimizeFrame() {
    if (m_frame) m_frame->showMinimized();
    if (m_cart) m_cart->show();
}

bool CShellCommands::ClipboardIntake() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const std::optional<QString> text =
        IntakeText(OfferedTextOf(clipboard->mimeData(QClipboard::Clipboard)), m_endpoints);
    if (!text || !m_intake) return false;
    m_intake(*text);
    return true;
}

}  // namespace kelvo::app
