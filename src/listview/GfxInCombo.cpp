// SPDX-License-Identifier: GPL-3.0-or-later
#include "listview/GfxInCombo.h"

#include <QAbstractItemView>
#include <QKeyEvent>

#include "art/QtText.h"
#include "listview/GfxListView.h"

namespace kelvo {

// The box is a child of the list's viewport, so `rect` is in viewport coordinates.
CGfxInCombo::CGfxInCombo(CGfxListView* list, int row, int position, const QString& text,
                         const std::vector<std::string>& items, const QRect& rect, bool editable,
                         bool byClick)
    : QComboBox(list->viewport()), CGfxInPlace(list, this, row, position, text, byClick) {
    setObjectName(QStringLiteral("GfxInCombo"));
    setFont(list->font());
    // NoInsert keeps whatever the user types in an editable box out of the item list; it stays
    // edit text only.
    setEditable(editable);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(100);
    for (const std::string& item : items) addItem(toQString(item));
    view()->setFont(list->font());
    // The item list: at most 100 pixels tall.
    view()->setMaximumHeight(100);
    // findText matches the whole text, case-sensitively by default, so a cell text that differs
    // only in case selects no item.
    const int found = findText(text);
    if (found >= 0) setCurrentIndex(found);
    // An editable box shows the cell's text as typed text, even when an item was selected above.
    if (editable)
        setEditText(text);
    else if (found < 0) {
        // A fixed drop-down shows the cell's text even when no item holds it.
        insertItem(0, text);
        setCurrentIndex(0);
    }
    setGeometry(rect);
}

// Besides the editor itself, the popup list and anything in the popup's window count as the
// editor, so opening the drop-down does not finish the edit.
bool CGfxInCombo::Owns(const QWidget* widget) const {
    return CGfxInPlace::Owns(widget) ||
           (widget && (widget == view() || view()->isAncestorOf(widget) ||
                       widget->window() == view()->window()));
}

void CGfxInCombo::keyPressEvent(QKeyEvent* event) {
    if (!HandleCloseKey(event->key())) QComboBox::keyPressEvent(event);
}

void CGfxInCombo::mouseDoubleClickEvent(QMouseEvent* event) {
    emit m_pList->editorDoubleClicked(m_pList->GetCtrlId());
    QComboBox::mouseDoubleClickEvent(event);
}

}  // namespace kelvo
