// SPDX-License-Identifier: GPL-3.0-or-later
// CXTFlatComboBox: the address bar's hint, focus, border and key rules.
#include "app/XTFlatComboBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

#include "art/QtText.h"
#include "kelvo/Texts.h"

namespace kelvo::app {

namespace {

// The light grey of typed text and the hint.
constexpr QColor kTextColour{188, 184, 173};

void Draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft,
                const QColor& bottomRight) {
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

CXTFlatComboBox::CXTFlatComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);  // Enter adds nothing to the (empty) list
    setMouseTracking(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, kTextColour);  // inherited by the edit field
    setPalette(palette);
    SetText(HintText());
}

QString CXTFlatComboBox::HintText() { return toQString(text::kAddressHint); }

void CXTFlatComboBox::SetText(const QString& text) { setEditText(text); }

CXTFlatComboBox::State CXTFlatComboBox::BorderState() const {
    if (m_bLBtnDown) return kPressed;
    return m_bHovered || hasFocus() ? kRaised : kFlat;
}

bool CXTFlatComboBox::IsWindowKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_F1) return modifiers == Qt::NoModifier;
    if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier)) return false;
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:  // Shift+Tab as X11 delivers it
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        case Qt::Key_W:  // Ctrl+W closes a window, Ctrl+Shift+W opens the watch list
            return true;
        case Qt::Key_L:
            return !(modifiers & Qt::ShiftModifier);
        default:
            return false;
    }
}

bool CXTFlatComboBox::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Plain keys belong to the bar: claiming them keeps the frame's shortcuts without Alt
        // silent, and the key then arrives here as an ordinary key press.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::AltModifier || IsWindowKey(*key)) {
            event->ignore();
            return true;
        }
        event->accept();
        return true;
    }
    return QComboBox::event(event);
}

void CXTFlatComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // no line break, no insert, no beep
        emit navigateRequested();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CXTFlatComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    update();
    if (currentText().contains(toQString(text::kHintClearMarker))) SetText(QString());
}

void CXTFlatComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    update();
    if (currentText().isEmpty()) SetText(HintText());
}

void CXTFlatComboBox::showPopup() {
    // The list is always empty: nothing to drop down.
}

// The window system tells the bar when the pointer comes and goes (also over its edit field, a
// child); nothing needs to ask where the pointer is.
void CXTFlatComboBox::enterEvent(QEnterEvent* event) {
    m_bHovered = true;
    update();
    QComboBox::enterEvent(event);
}

void CXTFlatComboBox::leaveEvent(QEvent* event) {
    m_bHovered = false;
    update();
    QComboBox::leaveEvent(event);
}

void CXTFlatComboBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bLBtnDown = true;
        update();
    }
    QComboBox::mousePressEvent(event);
}

void CXTFlatComboBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bLBtnDown = false;
        update();
    }
    QComboBox::mouseReleaseEvent(event);
}

void CXTFlatComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    const QPalette& p = palette();
    const State state = BorderState();
    if (state == kFlat) {
        DrawCombo(painter, kFlat, p.color(QPalette::Button), p.color(QPalette::Button));
    } else {
        DrawCombo(painter, state, p.color(QPalette::Dark), p.color(QPalette::Light));
    }
}

void CXTFlatComboBox::DrawCombo(QPainter& painter, State state, const QColor& topLeft,
                                const QColor& bottomRight) const {
    const QPalette& p = palette();
    const QColor face = p.color(QPalette::Button);
    const QColor highlight = p.color(QPalette::Light);
    const QColor shadow = p.color(QPalette::Dark);
    QRect r = rect().adjusted(0, 0, -1, -1);
    Draw3dRect(painter, r, topLeft, bottomRight);
    r.adjust(1, 1, -1, -1);
    const QColor inner = isEnabled() ? face : highlight;
    Draw3dRect(painter, r, inner, inner);
    r.adjust(1, 1, -1, -1);
    const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    r.setLeft(r.right() - thumb);
    Draw3dRect(painter, r, face, face);
    r.adjust(1, 1, -1, -1);
    Draw3dRect(painter, r, face, face);
    if (!isEnabled()) return;
    r.adjust(0, -1, 0, 1);
    switch (state) {
        case kFlat:
            Draw3dRect(painter, r, highlight, highlight);
            r.setLeft(r.left() - 1);
            Draw3dRect(painter, r, highlight, highlight);
            break;
        case kRaised:
            Draw3dRect(painter, r, highlight, shadow);
            break;
        case kPressed:
            r.translate(1, 1);
            Draw3dRect(painter, r, shadow, highlight);
            break;
    }
}

}  // namespace kelvo::app
