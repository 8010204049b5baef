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
    lineEdit()->installEventFilter(this);
    SetText(HintText());
}

QString CXTFlatComboBox::HintText() { return toQString(text::kAddressHint); }

void CXTFlatComboBox::SetText(const QString& text) { setEditText(text); }

CXTFlatComboBox::State CXTFlatComboBox::BorderState() const {
    if (m_bLBtnDown) return kPressed;
    return m_bHovered || lineEdit()->hasFocus() ? kRaised : kFlat;
}

bool CXTFlatComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        switch (event->type()) {
            case QEvent::ShortcutOverride: {
                // Plain keys belong to the bar: the frame's shortcuts without Alt stay silent.
                auto* key = static_cast<QKeyEvent*>(event);
                if (!(key->modifiers() & Qt::AltModifier)) event->accept();
                break;
            }
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    emit navigateRequested();
                    return true;  // no line break, no insert, no beep
                }
                break;
            }
            case QEvent::FocusIn:
                OnFocusGained();
                break;
            case QEvent::FocusOut:
                OnFocusLost();
                break;
            default:
                break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CXTFlatComboBox::OnFocusGained() {
    update();
    if (currentText().contains(toQString(text::kHintClearMarker))) SetText(QString());
}

void CXTFlatComboBox::OnFocusLost() {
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
