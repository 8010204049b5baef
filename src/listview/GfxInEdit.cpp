// SPDX-License-Identifier: GPL-3.0-or-later
#include "listview/GfxInEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <optional>

#include "ResourceIds.h"
#include "art/QtText.h"
#include "listview/GfxListView.h"
#include "listview/GfxPopupMenu.h"

namespace kelvo {

// --- CGfxInPlace ----------------------------------------------------------------------------

CGfxInPlace::CGfxInPlace(CGfxListView* list, QWidget* editor, int row, int position,
                         const QString& original, bool byClick)
    : m_pList(list),
      m_pEditor(editor),
      m_nRow(row),
      m_nPosition(position),
      m_strOriginal(original),
      m_bByClick(byClick) {
    // Finishes when the focus leaves the application (now is null) or lands on a widget the editor
    // does not own; with the editor as context object, the connection also ends when the editor's
    // QObject is destroyed.
    m_focusWatch =
        QObject::connect(qApp, &QApplication::focusChanged, editor, [this](QWidget*, QWidget* now) {
            if (!now || !Owns(now)) Finish();
        });
}

CGfxInPlace::~CGfxInPlace() {
    // The widget part is destroyed after this one and takes the focus away as it goes; the watch
    // would then finish an editor that is half gone (and commit to a list that may be going too).
    QObject::disconnect(m_focusWatch);
}

// The editor or any of its descendants; CGfxInCombo widens this to its popup.
bool CGfxInPlace::Owns(const QWidget* widget) const {
    return widget && (widget == m_pEditor || m_pEditor->isAncestorOf(widget));
}

void CGfxInPlace::Cancel() {
    // Cancel only marks the edit and moves the focus; the focus watch then calls Finish, which
    // reports no value.
    m_bCancelled = true;
    m_pList->setFocus(Qt::OtherFocusReason);
}

bool CGfxInPlace::HandleCloseKey(int key) {
    switch (key) {
        case Qt::Key_Escape:
            Cancel();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return and Enter commit the same way as clicking away: the focus change drives
            // Finish.
            m_pList->setFocus(Qt::OtherFocusReason);
            return true;
        default:
            return false;
    }
}

void CGfxInPlace::Finish() {
    // The flag makes Finish run once, though both the focus watch and FinishAndNavigate may call
    // it.
    if (m_bFinished) return;
    m_bFinished = true;
    // The text is read before the widget is hidden and queued for deletion.
    const QString text = CurrentText();
    m_pEditor->hide();
    m_pEditor->deleteLater();
    // An unchanged text reports nullopt like a cancelled one: opening with "12" and leaving "12"
    // commits nothing.
    if (!m_bCancelled && text != m_strOriginal)
        m_pList->OnEndLabelEdit(m_nRow, m_nPosition, fromQString(text));
    else
        m_pList->OnEndLabelEdit(m_nRow, m_nPosition, std::nullopt);
}

void CGfxInPlace::FinishAndNavigate(int code) {
    CGfxListView* list = m_pList;
    // The cell is kept in locals so the navigation call after Finish reads nothing from the editor
    // queued for deletion.
    const int row = m_nRow, position = m_nPosition;
    list->setFocus(Qt::OtherFocusReason);  // (commits through the focus change)
    // A no-op when the focus change above has already finished the edit.
    Finish();
    list->OnEditorNavigate(code, row, position);
}

// --- CGfxInEdit -----------------------------------------------------------------------------

CGfxInEdit::CGfxInEdit(CGfxListView* list, int row, int position, const QString& text,
                       const QRect& rect, Qt::Alignment alignment, bool byClick)
    : QLineEdit(list->viewport()), CGfxInPlace(list, this, row, position, text, byClick) {
    setObjectName(QStringLiteral("GfxInEdit"));
    setFrame(false);
    setFont(list->font());
    setAlignment(alignment | Qt::AlignVCenter);
    setText(text);
    setGeometry(rect);
    // Only user edits widen the box; setText above does not emit textEdited.
    connect(this, &QLineEdit::textEdited, this, [this] { Widen(); });
}

void CGfxInEdit::Widen() {
    // Grows only when the text plus 5 pixels overflows, then to at least the viewport's right
    // edge. With width 80 and a 120-pixel text, 125 > 80; at x 300 in a 400-wide viewport toEdge
    // is 100, so the width becomes 125.
    const int textWidth = fontMetrics().horizontalAdvance(text()) + 5;
    if (textWidth <= width()) return;
    const int toEdge = m_pList->viewport()->width() - x();
    resize(std::max(toEdge, textWidth), height());
}

bool CGfxInEdit::event(QEvent* event) {
    // Accepting ShortcutOverride makes Qt deliver these keys, and every Ctrl chord, to the editor
    // as key presses instead of to window shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        // These keys belong to the editor, never to the window's shortcuts.
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Delete:
            case Qt::Key_Escape:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                event->accept();
                return true;
            default:
                if (key->modifiers() & Qt::ControlModifier) {
                    event->accept();
                    return true;
                }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab is taken here because QWidget::event would otherwise spend it on moving the focus
        // before keyPressEvent sees it.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Tab goes to the next editable cell, Shift+Tab to the previous one.
            const bool back =
                key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            // Code 1 steps back, code 0 forward.
            FinishAndNavigate(back ? 1 : 0);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CGfxInEdit::keyPressEvent(QKeyEvent* event) {
    if (HandleCloseKey(event->key())) return;
    const bool noSelection = !hasSelectedText();
    switch (event->key()) {
        case Qt::Key_Left:
            // Left at the start with nothing selected leaves the cell; otherwise it moves the
            // caret as usual. Right does the same at the end of the text.
            if (cursorPosition() == 0 && noSelection) {
                FinishAndNavigate(2);
                return;
            }
            break;
        case Qt::Key_Right:
            if (cursorPosition() == text().size() && noSelection) {
                FinishAndNavigate(3);
                return;
            }
            break;
        case Qt::Key_Up:
            // Up and Down always leave the cell, with codes 4 and 5.
            FinishAndNavigate(4);
            return;
        case Qt::Key_Down:
            FinishAndNavigate(5);
            return;
        default:
            break;
    }
    QLineEdit::keyPressEvent(event);
}

void CGfxInEdit::contextMenuEvent(QContextMenuEvent* event) {
    // Undo, cut, copy and paste in the list's own popup menu.
    constexpr int kUndo = 57643, kCut = 57635, kCopy = 57634, kPaste = 57637;
    CGfxPopupMenu menu(this);
    menu.setFont(CGfxListView::ListFont());
    const auto add = [&](const char* text, int command) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setData(command);
        return action;
    };
    QAction* undoAction = add("&Annulla", kUndo);
    menu.addSeparator();
    QAction* cutAction = add("&Taglia", kCut);
    QAction* copyAction = add("&Copia", kCopy);
    QAction* pasteAction = add("&Incolla", kPaste);
    menu.LoadToolBarImages(res::IDB_MENU_TOOLBAR);
    menu.ConvertToOwnerDraw(&menu);
    // Enables each of the four commands by the editor's current state; any other command gets
    // nullopt.
    CGfxPopupMenu::UpdateMenuUI(&menu, [this](int command) -> std::optional<bool> {
        switch (command) {
            case kUndo:
                return isUndoAvailable();
            case kCut:
            case kCopy:
                return hasSelectedText();
            case kPaste: {
                const QMimeData* data = QApplication::clipboard()->mimeData();
                return data && data->hasText();
            }
            default:
                return std::nullopt;
        }
    });
    // When nothing is chosen, exec returns null, which matches none of the actions, so nothing
    // runs.
    const QAction* chosen = menu.exec(event->globalPos());
    if (chosen == undoAction)
        undo();
    else if (chosen == cutAction)
        cut();
    else if (chosen == copyAction)
        copy();
    else if (chosen == pasteAction)
        paste();
}

}  // namespace kelvo
