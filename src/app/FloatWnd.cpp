// SPDX-License-Identifier: GPL-3.0-or-later
// CFloatWnd: the floating cart (see FloatWnd.h).
#include "app/FloatWnd.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <memory>
#include <optional>

#include "ResourceIds.h"
#include "app/IntakeRule.h"
#include "art/KelvoArt.h"
#include "art/QtText.h"
#include "kelvo/Texts.h"

namespace kelvo::app {

namespace {

bool OnWayland() { return QGuiApplication::platformName().startsWith(u"wayland"); }

Qt::WindowFlags CartFlags() {
    // Wayland lets no client place a window or keep it on top, and gives the clipboard only to a
    // window with the focus: there the cart is an ordinary window.
    if (OnWayland()) return Qt::Window;
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
           Qt::WindowDoesNotAcceptFocus;
}

// The drop's text when it passes the intake rule and may be copied.
std::optional<QString> AcceptedDrop(const QDropEvent* event, const Endpoints& endpoints) {
    if (!(event->possibleActions() & Qt::CopyAction)) return std::nullopt;
    return IntakeText(OfferedTextOf(event->mimeData()), endpoints);
}

}  // namespace

CFloatWnd::CFloatWnd(Endpoints endpoints)
    : QWidget(nullptr, CartFlags()), m_endpoints(std::move(endpoints)) {
    if (OnWayland()) setWindowTitle(QStringLiteral("Kelvo"));
    setAccessibleName(toQString(text::kCartName));  // a picture only: what a screen reader says
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    setFixedSize(kSize, kSize);
    move(HomePosition(QGuiApplication::primaryScreen()));
    SetTransparent(kAlpha);
}

QPoint CFloatWnd::HomePosition(const QScreen* screen) {
    if (!screen) return QPoint(0, 20);
    const QRect area = screen->geometry();
    return QPoint(area.x() + area.width() - 150, area.y() + 20);
}

void CFloatWnd::SetTransparent(int alpha) { setWindowOpacity((alpha & 0xFF) / 255.0); }

void CFloatWnd::ShowContextMenu(QPoint globalPos) {
    if (!m_menuMaker) return;
    // Its items run from the event loop, after the menu is gone (see CShellCommands).
    const std::unique_ptr<QMenu> menu(m_menuMaker(this));
    if (menu) menu->exec(globalPos);
}

void CFloatWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(),
                      art::Bitmap(res::IDB_FLOAT_CART, painter.device()->devicePixelRatioF()));
}

void CFloatWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) ShowContextMenu(event->globalPosition().toPoint());
    QWidget::mouseReleaseEvent(event);
}

void CFloatWnd::keyPressEvent(QKeyEvent* event) {
    // The cart never closes itself.
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Enter:
        case Qt::Key_Return:
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void CFloatWnd::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptedDrop(event, m_endpoints)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CFloatWnd::dragMoveEvent(QDragMoveEvent* event) {
    // The whole window answers alike, as the drag's data decided on entering.
    if (AcceptedDrop(event, m_endpoints)) {
        event->setDropAction(Qt::CopyAction);
        event->accept(rect());
    } else {
        event->ignore(rect());
    }
}

void CFloatWnd::dropEvent(QDropEvent* event) {
    const std::optional<QString> text = AcceptedDrop(event, m_endpoints);
    if (!text) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit linkDropped(*text);
}

}  // namespace kelvo::app
