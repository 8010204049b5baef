// SPDX-License-Identifier: GPL-3.0-or-later
// The in-place editors of the report list: CGfxInEdit, a one-line text box over the focus cell of
// a COLDEF_EDIT column, and (GfxInCombo.h) the drop-down of COLDEF_COMBO and COLDEF_COMBOEDIT
// columns. An editor lives until it loses the focus; it then commits its text to the list, unless
// Escape cancelled it or the text is the one it opened with, and deletes itself.
#pragma once

#include <QLineEdit>
#include <QMetaObject>
#include <QString>

#include <functional>

namespace kelvo {

class CGfxListView;

// What both editors share: the cell, the text it opened with, the cancelled flag, and the one
// commit when the focus moves to a window outside the editor.
class CGfxInPlace {
public:
    CGfxInPlace(CGfxListView* list, QWidget* editor, int row, int position, const QString& original,
                bool byClick);
    virtual ~CGfxInPlace();

    int Row() const { return m_nRow; }
    int Position() const { return m_nPosition; }
    bool IsCancelled() const { return m_bCancelled; }
    bool OpenedByClick() const { return m_bByClick; }

protected:
    virtual QString CurrentText() const = 0;
    // True for a widget that belongs to the editor (its own children, its item list).
    virtual bool Owns(const QWidget* widget) const;
    void Cancel();
    // Escape cancels the edit; Return and Enter give the focus back to the list, which commits it.
    // True when `key` was one of them.
    bool HandleCloseKey(int key);
    // Commits (unless cancelled or unchanged), hides the editor and deletes it later. Once.
    void Finish();
    // Finish, the focus back to the list, then the list's editor navigation `code`.
    void FinishAndNavigate(int code);

    CGfxListView* m_pList;
    QWidget* m_pEditor;

private:
    // The application's focus watch; it must not outlive this part of the editor.
    QMetaObject::Connection m_focusWatch;
    int m_nRow, m_nPosition;
    QString m_strOriginal;
    bool m_bByClick;
    bool m_bCancelled = false;
    bool m_bFinished = false;
};

class CGfxInEdit : public QLineEdit, public CGfxInPlace {
    Q_OBJECT

public:
    // A visible editor of the cell over `rect` (viewport coordinates of the list) holding `text`.
    CGfxInEdit(CGfxListView* list, int row, int position, const QString& text, const QRect& rect,
               Qt::Alignment alignment, bool byClick);

protected:
    QString CurrentText() const override { return text(); }
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Widen();
};

}  // namespace kelvo
