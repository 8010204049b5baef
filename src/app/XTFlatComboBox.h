// CXTFlatComboBox: the address bar. An editable combo box whose drop-down list stays empty and
// whose text is the query: the hint while it is empty and unfocused, a pasted item link or a
// typed keyword. It draws itself flat until the pointer is over it or it has the focus (raised),
// and pressed while the left button is held; Enter asks the frame to navigate, exactly once.
// While it has the focus, the frame's shortcuts without Alt do not fire: its keys are its own.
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

signals:
    // Enter was pressed in the bar.
    void navigateRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showPopup() override;

private:
    void OnFocusGained();
    void OnFocusLost();
    void DrawCombo(QPainter& painter, State state, const QColor& topLeft,
                   const QColor& bottomRight) const;

    bool m_bLBtnDown = false;
    bool m_bHovered = false;
};

}  // namespace kelvo::app
