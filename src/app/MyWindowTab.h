// SPDX-License-Identifier: GPL-3.0-or-later
// CMyWindowTab: the tab bar of the result windows, painted by Kelvo: one tab per result window,
// labelled with the window's query title (its first ten bytes, cut at a whole character), the
// current tab darker, every tab with a red close picture. Only the current tab's close picture
// closes its window; a click on another tab's picture selects that tab. A screen reader finds each
// tab and, after it, its close picture as a button that closes that tab's window.
#pragma once

#include <QTabBar>
#include <QVector>

#include "app/PaintedButtons.h"

namespace kelvo::app {

class CMyWindowTab : public QTabBar, public PaintedButtonSource {
    Q_OBJECT

public:
    explicit CMyWindowTab(QWidget* parent = nullptr);

    // The label of a title: its first ten GBK bytes, never half a character.
    static QString Label(const QString& title);
    // The close picture's rectangle of tab `index` (as last painted, or computed now).
    QRect CloseRect(int index) const;
    // A page tab list named by its current tab: each tab, then its close button.
    std::vector<PaintedButton> AccessibleButtons() override;
    QAccessible::Role AccessibleRole() const override { return QAccessible::PageTabList; }
    QString AccessibleName() const override { return tabText(currentIndex()); }

signals:
    // The close picture of the current tab was clicked (or a screen reader pressed a tab's).
    void closeClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

}  // namespace kelvo::app
