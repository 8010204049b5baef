// SPDX-License-Identifier: GPL-3.0-or-later
// CCaptionBar: the main frame's own caption strip. The frame is a frameless window; this strip,
// placed at the frame's top-left corner over its whole width, paints the title bar from Kelvo's
// caption pictures (background, borders, the application icon, the title, and from right to left
// close, maximize/restore, minimize, then a settings gear and a help question mark) and answers the
// mouse the way a caption does: each button acts on the press, the gear and the question mark open
// the service's "/setting.php" and "/ask.htm", the icon opens the window menu, a double-click on
// the caption maximizes or restores, and dragging anywhere else moves the frame.
//
// Coordinates are the frame window's own: the strip sits at its (0, 0). The window actions go out
// as signals; the frame carries them out (minimizing also shows the floating cart).
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>

#include "app/PaintedButtons.h"
#include "net/Endpoints.h"

class QMenu;
class QPainter;

namespace kelvo::app {

class CCaptionBar : public QWidget, public PaintedButtonSource {
    Q_OBJECT

public:
    // Hit codes of the caption's points.
    enum HitCode : int {
        kHitNowhere = 0,
        kHitCaption = 2,    // drag to move, double-click to maximize or restore
        kHitSysMenu = 3,    // the application icon: the window menu
        kHitMinimize = 8,   // minimize button
        kHitMaximize = 9,   // maximize/restore button
        kHitBorder = 18,    // the fixed border around the caption band: does nothing
        kHitClose = 20,     // close button
        kHitSettings = 25,  // settings gear
        kHitHelp = 26,      // help question mark
    };
    // The caption's rectangles, in the order the frame stores them.
    enum Part : int { kClose, kMaximize, kMinimize, kSettings, kHelp, kIcon, kPartCount };

    // The caption's metrics: the fixed frame border (fx, fy) and the caption buttons' height (cs).
    // The title picture covers cs + fy + 2 rows, the strip itself fy + cs + 1: the frame's
    // client area starts there and covers the picture's last row.
    static constexpr int kFrameBorder = 3;
    static constexpr int kButtonHeight = 21;
    static constexpr int kTitleHeight = kButtonHeight + kFrameBorder + 2;
    static constexpr int kHeight = kFrameBorder + kButtonHeight + 1;

    explicit CCaptionBar(Endpoints endpoints, QWidget* parent = nullptr);
    ~CCaptionBar() override;

    // The six rectangles for a window `windowWidth` pixels wide.
    static std::array<QRect, kPartCount> PartRects(int windowWidth);
    QRect PartRect(Part part) const { return PartRects(width())[part]; }
    // The hit code of a point in the strip's (the window's) coordinates.
    int HitTest(QPoint point) const;
    // The button drawn with its hover picture (a hit code), 0 for none.
    int HoverCode() const { return m_hover; }
    // Whether a press on the caption is waiting for the pointer to move.
    bool IsPressed() const { return m_pressed; }

    // Paints the frame's side and bottom borders for a window of `windowSize`; the frame calls it
    // from its own paint event (its layout keeps kFrameBorder pixels free on those sides).
    static void PaintBorders(QPainter& painter, QSize windowSize);

    QSize sizeHint() const override;
    // The buttons a screen reader finds: the window menu's icon, help, settings, minimize,
    // maximize or restore, close.
    std::vector<PaintedButton> AccessibleButtons() override;

signals:
    void closeClicked();            // hit code 20
    void maximizeRestoreClicked();  // hit code 9, or a double-click on the caption
    void minimizeClicked();         // hit code 8: minimize, and show the floating cart
    void minimizeRequested();       // "最小化" of the window menu: minimize only
    void aboutRequested();          // "关于" of the window menu: the about box
    void watchListRequested();      // "降价提醒列表" of the window menu: the watch window

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool WindowMaximized() const;
    // What a press (or a screen reader's press) on a button or the icon does, by its hit code.
    void PressButton(int code);
    void SetHover(int code);
    void ShowWindowMenu(QPoint globalPos);
    void WatchWindow();

    Endpoints m_endpoints;
    int m_hover = 0;
    bool m_pressed = false;       // pressed on the caption, no move yet
    bool m_manualMove = false;    // the desktop could not move the window: it follows the pointer
    QPoint m_pressOffset;         // pointer position minus the window's position at the press
    QPointer<QWidget> m_watched;  // the window whose state and title the strip shows
};

}  // namespace kelvo::app
