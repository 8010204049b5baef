// SPDX-License-Identifier: GPL-3.0-or-later
// CXTFlatComboBox: the address bar. An editable combo box whose drop-down list stays empty and
// whose text is the query: the hint while it is empty and unfocused, a pasted item link or a
// typed keyword. It draws itself flat until the pointer is over it or it has the focus (raised),
// and pressed while the left button is held; Enter asks the frame to navigate, exactly once.
// While it has the focus, the frame's shortcuts without Alt do not fire: its keys are its own,
// except the keys that move between result windows and the about box, which work from the bar
// as they do from a browser's.
//
// The combo box itself holds the focus and hands its keys to the edit field by a direct call, so
// the bar's rules live in its own key and focus handlers: an event filter on the edit field never
// sees a key the window system delivers.
#pragma once

#include <QComboBox>

namespace kelvo::app {

class CXTFlatComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CXTFlatComboBox(QWidget* parent = nullptr);

    // The query text (what the frame navigates to) and setting it.
    QString Text() const { return currentText(); }
    void SetText(const QString& text);
    // The grey hint the bar shows while it is empty and unfocused.
    static QString HintText();

    // Drawing states of the border, and the one the bar shows now: pressed while the left
    // button is held on it, raised while the pointer is over it or it has the focus.
    enum State { kFlat = 1, kRaised = 2, kPressed = 3 };
    State BorderState() const;

    // Whether `key` is one of the window keys that work from the bar (Ctrl+Tab, Ctrl+Shift+Tab,
    // Ctrl+PgUp/PgDn, Ctrl+W, Ctrl+L, F1; Alt keys always do).
    static bool IsWindowKey(const QKeyEvent& key);

signals:
    // Enter was pressed in the bar.
    void navigateRequested();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showPopup() override;

private:
    void DrawCombo(QPainter& painter, State state, const QColor& topLeft,
                   const QColor& bottomRight) const;

    bool m_bLBtnDown = false;
    bool m_bHovered = false;
};

}  // namespace kelvo::app
