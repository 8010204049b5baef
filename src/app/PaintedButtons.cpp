// SPDX-License-Identifier: GPL-3.0-or-later
// PaintedButtons: accessibility for the buttons a widget paints itself (see PaintedButtons.h).
#include "app/PaintedButtons.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <map>

#include "listview/GfxAccessibleLeaf.h"

namespace kelvo::app {
namespace {

// Declared ahead because each button holds a reference to this parent and calls its methods.
class PaintedButtonsAccessible;

// One painted button. It asks its widget for its current state whenever it is read, and is
// invalid once the widget no longer paints a button at its index.
class PaintedButtonAccessible final : public CGfxAccessibleLeaf, public QAccessibleActionInterface {
public:
    // m_index is a position in the source's current button list, not a fixed button: this object
    // reports whatever button now sits at that index.
    PaintedButtonAccessible(PaintedButtonsAccessible& parent, int index)
        : m_parent(parent), m_index(index) {}

    bool isValid() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    PaintedButtonsAccessible& m_parent;
    int m_index;
};

// The widget, with its painted buttons as its first children and its child widgets (a tab bar's
// scroll arrows) after them.
class PaintedButtonsAccessible final : public QAccessibleWidget {
public:
    PaintedButtonsAccessible(QWidget* widget, PaintedButtonSource& source)
        : QAccessibleWidget(widget, source.AccessibleRole()), m_source(source) {}
    // The children were registered with QAccessible in child(), so they are released through its
    // registry by unique id.
    ~PaintedButtonsAccessible() override {
        for (const auto& [index, child] : m_children)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(child));
    }

    std::vector<PaintedButton> Buttons() const {
        // The list is rebuilt from the source on every call, so each read sees the buttons as they
        // are painted now. Once the widget is gone, the list is empty and every child becomes
        // invalid.
        return widget() ? m_source.AccessibleButtons() : std::vector<PaintedButton>{};
    }
    QWidget* Widget() const { return widget(); }

    QString text(QAccessible::Text t) const override {
        // Only the Name text asks the source; an empty name, and every other text, falls back to
        // QAccessibleWidget.
        const QString name =
            t == QAccessible::Name && widget() ? m_source.AccessibleName() : QString();
        return name.isEmpty() ? QAccessibleWidget::text(t) : name;
    }

    int ButtonCount() const { return static_cast<int>(Buttons().size()); }

    // Example: a tab bar with three tabs has six painted buttons at 0 to 5, and its scroll arrows
    // follow at 6 and 7.
    int childCount() const override { return ButtonCount() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        const int buttons = ButtonCount();
        if (index >= buttons) return QAccessibleWidget::child(index - buttons);
        if (index < 0) return nullptr;
        // Children are created lazily, one per index, and cached, so repeated queries return the
        // same registered interface with a stable unique id.
        auto it = m_children.find(index);
        if (it == m_children.end()) {
            auto* button =
                new PaintedButtonAccessible(const_cast<PaintedButtonsAccessible&>(*this), index);
            QAccessible::registerAccessibleInterface(button);
            it = m_children.emplace(index, button).first;
        }
        return it->second;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [index, c] : m_children)
            if (c == child) return index < ButtonCount() ? index : -1;
        const int widgetIndex = QAccessibleWidget::indexOfChild(child);
        return widgetIndex < 0 ? -1 : ButtonCount() + widgetIndex;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const std::vector<PaintedButton> buttons = Buttons();
        // The point arrives in screen coordinates, while PaintedButton rects are in the widget's
        // own, so it is mapped first. The first button in reading order that contains it wins.
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].rect.contains(local)) return child(static_cast<int>(i));
        return QAccessibleWidget::childAt(x, y);
    }

private:
    PaintedButtonSource& m_source;
    // Filled from the const child(), so it is mutable. Entries stay until destruction, so an index
    // that drops out and comes back reuses its interface.
    mutable std::map<int, PaintedButtonAccessible*> m_children;
};

bool PaintedButtonAccessible::isValid() const {
    return m_parent.Widget() && m_index < m_parent.ButtonCount();
}

QAccessibleInterface* PaintedButtonAccessible::parent() const { return &m_parent; }

QString PaintedButtonAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) return {};
    const std::vector<PaintedButton> buttons = m_parent.Buttons();
    return m_index < static_cast<int>(buttons.size()) ? buttons[m_index].name : QString();
}

QRect PaintedButtonAccessible::rect() const {
    const std::vector<PaintedButton> buttons = m_parent.Buttons();
    if (m_index >= static_cast<int>(buttons.size())) return {};
    const QRect r = buttons[m_index].rect;
    return {m_parent.Widget()->mapToGlobal(r.topLeft()), r.size()};
}

QAccessible::Role PaintedButtonAccessible::role() const {
    const std::vector<PaintedButton> buttons = m_parent.Buttons();
    return m_index < static_cast<int>(buttons.size()) ? buttons[m_index].role : QAccessible::Button;
}

QAccessible::State PaintedButtonAccessible::state() const {
    QAccessible::State state;
    const std::vector<PaintedButton> buttons = m_parent.Buttons();
    // A stale index or a hidden widget makes the button invisible and gives it no other state.
    if (m_index >= static_cast<int>(buttons.size()) || !m_parent.Widget()->isVisible()) {
        state.invisible = true;
        return state;
    }
    // Only page tabs are selectable; selected marks the current tab.
    if (buttons[m_index].role == QAccessible::PageTab) {
        state.selectable = true;
        state.selected = buttons[m_index].selected;
    }
    return state;
}

void PaintedButtonAccessible::doAction(const QString& name) {
    if (name != pressAction()) return;
    // The list is re-read so the current closure runs; an empty std::function is skipped.
    const std::vector<PaintedButton> buttons = m_parent.Buttons();
    if (m_index < static_cast<int>(buttons.size()) && buttons[m_index].press)
        buttons[m_index].press();
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // This is a cross-cast from QObject to the unrelated source base. Any object that is not both
    // a widget and a source gets nullptr, so Qt's other factories or its defaults handle it.
    auto* source = dynamic_cast<PaintedButtonSource*>(object);
    return widget && source ? new PaintedButtonsAccessible(widget, *source) : nullptr;
}

}  // namespace

void InstallPaintedButtonAccessibility() {
    // Each CMyWindowTab constructor calls this; the static flag installs the factory on the first
    // call only.
    static bool installed = false;
    if (!installed) QAccessible::installFactory(&Factory);
    installed = true;
}

}  // namespace kelvo::app
