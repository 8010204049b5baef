// SPDX-License-Identifier: GPL-3.0-or-later
// CAboutDlg: the about box's layout.
#include "app/AboutDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ResourceIds.h"
#include "art/KelvoArt.h"
#include "art/QtText.h"
#include "kelvo/Texts.h"
#include "kelvo/Version.h"

namespace kelvo::app {

// Every widget is parented to the dialog, and the layouts are owned by the dialog's top layout, so
// Qt deletes them all with the dialog.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setModal(true);
    setWindowTitle(toQString(text::kAboutCaption));
    const QIcon icon = art::AppIcon();
    setWindowIcon(icon);

    // If no 32x32 application icon is found, this label is laid out without a pixmap.
    auto* picture = new QLabel(this);
    // The 32-pixel icon drawn at the screen's scale, not a larger size scaled down.
    if (const art::Entry* entry = art::Find(art::Type::Icon, res::IDI_APP, QSize(32, 32)))
        picture->setPixmap(QPixmap::fromImage(art::Render(*entry, devicePixelRatioF())));
    m_product =
        new QLabel(toQString(text::kAboutProductLine).arg(QString::fromLatin1(kVersion)), this);
    m_product->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_copyright = new QLabel(toQString(text::kAboutCopyright), this);
    m_ok = new QPushButton(toQString(text::kAboutOk), this);
    // As the default button, OK is pressed by Enter and closes the dialog through accept().
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* lines = new QVBoxLayout;
    lines->addWidget(m_product);
    lines->addWidget(m_copyright);
    auto* row = new QHBoxLayout;
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addLayout(lines, 1);
    row->addWidget(m_ok, 0, Qt::AlignTop);
    // Passing the dialog here installs this layout on it; the row and its inner column become its
    // children.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    // The dialog is held at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace kelvo::app
