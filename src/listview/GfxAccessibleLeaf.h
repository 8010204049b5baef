// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxAccessibleLeaf: an accessible part of a widget that is no widget of its own (a list's cell,
// a painted button): no object behind it, no children, a text a screen reader cannot set, and
// the window of whoever holds it. A subclass says who holds it, what it is, where, and in which
// state.
#pragma once

#include <QAccessible>

namespace kelvo {

class CGfxAccessibleLeaf : public QAccessibleInterface {
public:
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
};

}  // namespace kelvo
