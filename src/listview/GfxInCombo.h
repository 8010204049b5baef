// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxInCombo: the in-place drop-down of a COLDEF_COMBO (fixed text) or COLDEF_COMBOEDIT
// (editable text) column, holding the items the owner gave for the cell. See GfxInEdit.h.
#pragma once

#include <QComboBox>

#include <string>
#include <vector>

#include "listview/GfxInEdit.h"

namespace kelvo {

class CGfxInCombo : public QComboBox, public CGfxInPlace {
    Q_OBJECT

public:
    CGfxInCombo(CGfxListView* list, int row, int position, const QString& text,
                const std::vector<std::string>& items, const QRect& rect, bool editable,
                bool byClick);

protected:
    QString CurrentText() const override { return currentText(); }
    bool Owns(const QWidget* widget) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace kelvo
