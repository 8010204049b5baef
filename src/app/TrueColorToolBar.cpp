// SPDX-License-Identifier: GPL-3.0-or-later
// CTrueColorToolBar: the sort buttons and their strip pictures (see TrueColorToolBar.h).
#include "app/TrueColorToolBar.h"

#include <QAction>
#include <QIcon>
#include <QLayout>
#include <QPixmap>
#include <QToolButton>

#include <iterator>
#include <string_view>

#include "ResourceIds.h"
#include "art/KelvoArt.h"
#include "art/QtText.h"
#include "kelvo/Texts.h"

namespace kelvo::app {

namespace {

// The pixel ratios the icons are cut at: 1x, 2x and the screen's own, so the buttons stay sharp
// wherever the frame is shown.
QList<qreal> Ratios(const QWidget* widget) {
    QList<qreal> ratios{1.0, 2.0};
    const qreal screen = widget->devicePixelRatioF();
    if (!ratios.contains(screen)) ratios.append(screen);
    return ratios;
}

}  // namespace

CTrueColorToolBar::CTrueColorToolBar(QWidget* parent) : QToolBar(parent) {
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A row of buttons in the address row: no margins of its own around them.
    layout()->setContentsMargins(0, 0, 0, 0);
    // The buttons show pictures only, with no text and no tip; a screen reader says their names.
    const std::string_view names[] = {text::kMenuSmartOrder, text::kMenuPriceOrder,
                                      text::kMenuSalesOrder, text::kRebateOrderName};
    static_assert(std::size(names) == std::size(res::kSortToolbarCommands));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const int command = res::kSortToolbarCommands[i];
        QAction* action = addAction(QIcon(), QString());
        widgetForAction(action)->setAccessibleName(toQString(names[i]));
        action->setData(command);
        connect(action, &QAction::triggered, this,
                [this, command] { emit commandTriggered(command); });
        m_actions.append(action);
    }
    // Toolbar 130's own pictures until the true-colour strips replace them.
    if (LoadStrip(res::IDR_SORT_TOOLBAR, 16, QIcon::Normal, false)) setIconSize(QSize(16, 16));
    ApplyIcons();
}

bool CTrueColorToolBar::LoadTrueColorToolBar(int buttonWidth, int normalId, int hotId,
                                             int disabledId) {
    if (buttonWidth <= 0) return false;
    bool ok = LoadStrip(normalId, buttonWidth, QIcon::Normal, true);
    if (ok) {
        const art::Entry* entry = art::Find(art::Type::Bitmap, normalId);
        setIconSize(QSize(buttonWidth, entry->size.height()));
        ok = LoadStrip(hotId, buttonWidth, QIcon::Active, true);
    }
    if (ok && disabledId != 0) ok = LoadStrip(disabledId, buttonWidth, QIcon::Disabled, true);
    ApplyIcons();
    return ok;
}

QAction* CTrueColorToolBar::CommandAction(int command) const {
    for (QAction* action : m_actions) {
        if (action->data().toInt() == command) return action;
    }
    return nullptr;
}

QToolButton* CTrueColorToolBar::CommandButton(int command) const {
    QAction* action = CommandAction(command);
    return action ? qobject_cast<QToolButton*>(widgetForAction(action)) : nullptr;
}

bool CTrueColorToolBar::LoadStrip(int id, int buttonWidth, QIcon::Mode mode, bool firstPixelMask) {
    const art::Entry* entry = art::Find(art::Type::Bitmap, id);
    if (!entry) return false;
    QList<QList<QImage>> cut;
    for (const qreal ratio : Ratios(this)) {
        const QImage strip = art::Render(*entry, ratio);
        if (strip.isNull()) return false;
        const QRgb mask = firstPixelMask ? art::MaskColour(strip) : entry->key.rgb();
        QList<QImage> pictures = art::CutStrip(strip, buttonWidth, mask);
        if (pictures.isEmpty()) return false;
        cut.append(pictures);
    }
    m_pictures[mode] = cut;
    return true;
}

void CTrueColorToolBar::ApplyIcons() {
    for (int i = 0; i < m_actions.size(); ++i) {
        QIcon icon;
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
            for (const QList<QImage>& pictures : m_pictures[mode]) {
                if (i < pictures.size()) icon.addPixmap(QPixmap::fromImage(pictures[i]), mode);
            }
        }
        m_actions[i]->setIcon(icon);
    }
}

}  // namespace kelvo::app
