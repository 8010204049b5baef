// SPDX-License-Identifier: GPL-3.0-or-later
// PaintedButtons: the buttons a widget paints itself (the caption's buttons, the result tabs and
// their close pictures), as a screen reader sees them: named buttons at their places on screen,
// each with its press action. A widget that paints such buttons derives from PaintedButtonSource
// as well; InstallPaintedButtonAccessibility, called once before any window is shown, makes the
// accessibility layer ask it.
#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

namespace kelvo::app {

struct PaintedButton {
    QString name;
    QRect rect;  // in the widget's coordinates
    std::function<void()> press;
    QAccessible::Role role = QAccessible::Button;
    bool selected = false;  // a page tab: the current one
};

class PaintedButtonSource {
public:
    virtual ~PaintedButtonSource() = default;
    // The buttons as the widget paints them now, in reading order.
    virtual std::vector<PaintedButton> AccessibleButtons() = 0;
    // The widget's own role and name; an empty name: its accessible name or title, as usual.
    virtual QAccessible::Role AccessibleRole() const { return QAccessible::Client; }
    virtual QString AccessibleName() const { return {}; }
};

void InstallPaintedButtonAccessibility();

}  // namespace kelvo::app
