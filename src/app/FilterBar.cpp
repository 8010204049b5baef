// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FilterBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "art/QtText.h"
#include "kelvo/Texts.h"
#include "listview/GfxListView.h"
#include "search/PaidPrice.h"

namespace kelvo::app {

namespace {

// The band's fixed height; the layout's 2-pixel top and bottom margins leave 24 for the fields.
constexpr int kBandHeight = 28;
constexpr QColor kBandBackground{236, 242, 252};

// The toggles in the order of m_toggles, with the choice each one sets.
struct Toggle {
    std::string_view caption;  // GBK
    // A pointer to the FilterChoice member this toggle sets, so Choice() can fill every flag in
    // one loop by index.
    bool FilterChoice::*choice;
};
// The order here must match m_toggles, which the constructor fills by the same index.
constexpr std::array<Toggle, 5> kToggles = {{
    {text::kFilterRebate, &FilterChoice::rebate},
    {text::kSellerOnline, &FilterChoice::online},
    {text::kFilterFreeShipping, &FilterChoice::freeShipping},
    {text::kMallName, &FilterChoice::mall},
    {text::kFilterSame, &FilterChoice::sameItem},
}};

// A field named for the accessibility tools and shown as its placeholder.
QLineEdit* NamedField(std::string_view name, int width) {
    auto* field = new QLineEdit;
    field->setAccessibleName(toQString(name));
    field->setPlaceholderText(toQString(name));
    field->setClearButtonEnabled(true);
    if (width > 0) field->setFixedWidth(width);
    return field;
}

// Whatever ParseCents does not turn into an amount leaves this end of the range unset.
std::optional<std::int64_t> CentsOf(const QLineEdit* field) {
    return ParseCents(field->text().toStdString());  // the validator lets only ASCII in
}

}  // namespace

CFilterBar::CFilterBar(QWidget* parent) : QWidget(parent) {
    setFont(CGfxListView::ListFont());
    setAutoFillBackground(true);
    QPalette band = palette();
    band.setColor(QPalette::Window, kBandBackground);
    setPalette(band);
    setFixedHeight(kBandHeight);

    m_text = NamedField(text::kFilterTextName, 0);
    m_minPaid = NamedField(text::kFilterMinName, 90);
    m_maxPaid = NamedField(text::kFilterMaxName, 90);
    // Amounts in yuan only, refused as they are typed: digits, then at most two decimals.
    const QRegularExpression amount(QStringLiteral("[0-9]{0,12}(\\.[0-9]{0,2})?"));
    // Each validator is parented to its field, so it is freed with it.
    for (QLineEdit* field : {m_minPaid, m_maxPaid})
        field->setValidator(new QRegularExpressionValidator(amount, field));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(6);
    row->addWidget(m_text, 1);
    row->addWidget(m_minPaid);
    row->addWidget(m_maxPaid);
    for (std::size_t i = 0; i < kToggles.size(); ++i) {
        m_toggles[i] = new QCheckBox(toQString(kToggles[i].caption));
        m_toggles[i]->setAccessibleName(toQString(kToggles[i].caption));
        row->addWidget(m_toggles[i]);
        // m_clearing mutes these handlers while ClearAndClose resets eight widgets, so the
        // clearing is reported once.
        connect(m_toggles[i], &QCheckBox::toggled, this, [this] {
            if (!m_clearing) emit choiceChanged();
        });
    }
    for (QLineEdit* field : {m_text, m_minPaid, m_maxPaid})
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (!m_clearing) emit choiceChanged();
        });
    // The band starts hidden; Open() shows it.
    hide();
}

// Read fresh from the widgets on each call; nothing is cached.
FilterChoice CFilterBar::Choice() const {
    FilterChoice choice;
    choice.contains = fromQString(m_text->text());
    choice.minPaidCents = CentsOf(m_minPaid);
    choice.maxPaidCents = CentsOf(m_maxPaid);
    for (std::size_t i = 0; i < kToggles.size(); ++i)
        choice.*kToggles[i].choice = m_toggles[i]->isChecked();
    return choice;
}

void CFilterBar::Open() {
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void CFilterBar::ClearAndClose() {
    // Compared before clearing: a band that already asks for nothing emits no choiceChanged when
    // closed.
    const bool changed = Choice() != FilterChoice();
    m_clearing = true;
    for (QLineEdit* field : {m_text, m_minPaid, m_maxPaid}) field->clear();
    for (QCheckBox* toggle : m_toggles) toggle->setChecked(false);
    m_clearing = false;
    // Hidden before the signal, so its receiver already sees the band closed.
    hide();
    if (changed) emit choiceChanged();
}

// Only Esc is handled; other keys go to QWidget as usual.
void CFilterBar::keyPressEvent(QKeyEvent* event) {
    // Esc reaches the band from its fields and toggles, which leave it to their parent.
    if (event->key() == Qt::Key_Escape) {
        ClearAndClose();
        // After the clearing's own signal; CChildFrame uses this one to give the focus back to the
        // view.
        emit closed();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kelvo::app
