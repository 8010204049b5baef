// SPDX-License-Identifier: GPL-3.0-or-later
// CFilterBar: the band of a result window that narrows its list (Ctrl+F): a text that the title
// or the seller contains, a paid price range whose fields take only amounts, and the toggles
// 有返利 在线 包邮 商城 同款. It says after every keystroke and toggle what the user asks for;
// Esc in it clears it and hides it. The rules themselves are the core's (ResultFilter).
#pragma once

#include <QWidget>

#include <array>

#include "search/ResultFilter.h"

class QCheckBox;
class QLineEdit;

namespace kelvo::app {

class CFilterBar : public QWidget {
    Q_OBJECT

public:
    explicit CFilterBar(QWidget* parent = nullptr);

    // What the fields and toggles ask for; a price field that holds no amount yet ("" or ".")
    // leaves its end open.
    FilterChoice Choice() const;
    // Shows the band and puts the keyboard focus into its text field, all of it selected.
    void Open();
    // Empties every field and toggle (one change) and hides the band.
    void ClearAndClose();

signals:
    // The choice changed: a keystroke in a field, a toggle, or the clearing.
    void choiceChanged();
    // Esc in the band: it has been cleared and hidden.
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_text;
    QLineEdit* m_minPaid;
    QLineEdit* m_maxPaid;
    std::array<QCheckBox*, 5> m_toggles{};  // rebate, online, free shipping, mall, same item
    bool m_clearing = false;
};

}  // namespace kelvo::app
