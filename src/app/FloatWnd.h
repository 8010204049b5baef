// SPDX-License-Identifier: GPL-3.0-or-later
// CFloatWnd: the floating cart, a 64x64 picture of a shopping cart that floats above other windows
// near the top-right corner of the screen, at 90/255 opacity, without taking the focus. The user
// drops an item link on it, or uses its menu (menu 150: show or hide the main window or the cart,
// search from the clipboard, the settings page, quit). An accepted drop's text goes to the frame,
// which puts it into the address bar and navigates; Escape and Enter never close the cart.
//
// The cart is a parentless top-level window that the frame owns and deletes; minimizing or hiding
// the frame leaves it where it is. Under Wayland, where a client can neither place a window nor
// keep it on top, it is an ordinary small window instead, and every command still works.
#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

#include "net/Endpoints.h"

class QMenu;
class QScreen;

namespace kelvo::app {

class CFloatWnd : public QWidget {
    Q_OBJECT

public:
    static constexpr int kAlpha = 90;  // of 255
    static constexpr int kSize = 64;

    explicit CFloatWnd(Endpoints endpoints);

    // Where the cart sits on a screen: 150 pixels left of its right edge, 20 below its top.
    static QPoint HomePosition(const QScreen* screen);
    // Constant translucency, alpha 0..255 (its low 8 bits).
    void SetTransparent(int alpha);

    // Where the cart's menu comes from (menu 150, CShellCommands::CreateMenu); the cart owns
    // each menu while it is shown.
    using MenuMaker = std::function<QMenu*(QWidget* parent)>;
    void SetMenuMaker(MenuMaker maker) { m_menuMaker = std::move(maker); }
    // Menu 150 at a global position.
    void ShowContextMenu(QPoint globalPos);

signals:
    // An accepted drop: the text for the address bar, after which the frame navigates.
    void linkDropped(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    Endpoints m_endpoints;
    MenuMaker m_menuMaker;
};

}  // namespace kelvo::app
