// SPDX-License-Identifier: GPL-3.0-or-later
// stock_window: the yardstick of the desktop program's start. A Qt program showing the stock
// widgets Kelvo's frame is made of (a main window with an editable combo box, a tab bar, a tree
// view with the result list's nineteen Chinese column captions and a status bar, and a second,
// frameless window); it prints "painted" and quits at the end of the main window's first complete
// paint, as `kelvo` does with KELVO_EXIT_AFTER_FIRST_PAINT=1.
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <iterator>

#include "app/FirstPaintExit.h"

namespace {

// Nineteen column captions like the result list's, in UTF-8.
constexpr const char* kCaptions[] = {
    "\xe6\x8e\xa8\xe8\x8d\x90",                           // recommended
    "\xe4\xbb\xb7\xe6\xa0\xbc&\xe8\xbf\x90\xe8\xb4\xb9",  // price & shipping
    "\xe8\xbf\x94\xe8\xbf\x98",                           // rebate
    "\xe5\x95\x86\xe5\x93\x81\xe5\x90\x8d\xe7\xa7\xb0",   // item title
    "\xe6\x8e\x8c\xe6\x9f\x9c",                           // seller
    "\xe9\x94\x80\xe9\x87\x8f",                           // sales
    "\xe6\xb6\x88\xe4\xbf\x9d",                           // protection
    "\xe8\xbf\x90\xe8\xb4\xb9",                           // shipping
    "\xe5\x9b\xbe\xe7\x89\x87",                           // picture
    "\xe6\xb6\x88\xe4\xbf\x9d\xe7\xbc\x96\xe5\x8f\xb7",   // protection codes
    "\xe9\x94\x80\xe9\x87\x8f\xe6\x95\xb0",               // sales count
    "\xe4\xbb\xb7\xe6\xa0\xbc\xe6\x95\xb0",               // price number
    "\xe8\xaf\x84\xe5\x88\x86",                           // score
    "\xe5\x95\x86\xe5\x93\x81\xe7\xbc\x96\xe5\x8f\xb7",   // item id
    "\xe5\xba\x97\xe9\x93\xba",                           // shop
    "\xe5\x9c\xb0\xe5\x8c\xba",                           // region
    "\xe4\xbf\xa1\xe7\x94\xa8",                           // credit
    "\xe6\x97\xba\xe6\x97\xba",                           // chat
    "\xe9\x93\xbe\xe6\x8e\xa5",                           // link
};

// "地址:", "请复制商品链接(关键词)到此处,然后按回车", "就绪".
constexpr const char* kAddressLabel = "\xe5\x9c\xb0\xe5\x9d\x80:";
constexpr const char* kHint =
    "\xe8\xaf\xb7\xe5\xa4\x8d\xe5\x88\xb6\xe5\x95\x86\xe5\x93\x81\xe9\x93\xbe\xe6\x8e\xa5"
    "(\xe5\x85\xb3\xe9\x94\xae\xe8\xaf\x8d)\xe5\x88\xb0\xe6\xad\xa4\xe5\xa4\x84,"
    "\xe7\x84\xb6\xe5\x90\x8e\xe6\x8c\x89\xe5\x9b\x9e\xe8\xbd\xa6";
constexpr const char* kReady = "\xe5\xb0\xb1\xe7\xbb\xaa";

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Kelvo"));
    auto* central = new QWidget(&frame);
    auto* rows = new QVBoxLayout(central);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(new QLabel(QString::fromUtf8(kAddressLabel), central));
    auto* address = new QComboBox(central);
    address->setEditable(true);
    address->setInsertPolicy(QComboBox::NoInsert);
    address->setEditText(QString::fromUtf8(kHint));
    addressRow->addWidget(address, 1);
    rows->addLayout(addressRow);
    rows->addWidget(new QTabBar(central));
    auto* model = new QStandardItemModel(0, static_cast<int>(std::size(kCaptions)), &frame);
    for (int column = 0; column < model->columnCount(); ++column)
        model->setHeaderData(column, Qt::Horizontal, QString::fromUtf8(kCaptions[column]));
    auto* list = new QTreeView(central);
    list->setRootIsDecorated(false);
    list->setModel(model);
    rows->addWidget(list, 1);
    frame.setCentralWidget(central);
    frame.statusBar()->showMessage(QString::fromUtf8(kReady));

    // 70 % of the screen, centred, as Kelvo's frame.
    const QRect screen = frame.screen()->availableGeometry();
    const QSize size(screen.width() * 7 / 10, screen.height() * 7 / 10);
    frame.setGeometry(QRect(screen.center() - QPoint(size.width() / 2, size.height() / 2), size));

    QWidget floating(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    floating.resize(120, 90);
    floating.move(screen.right() - 200, screen.top() + 100);

    const kelvo::app::ExitAfterFirstPaint watch([&frame]() -> QWidget* { return &frame; });
    frame.show();
    floating.show();
    list->setFocus();
    return app.exec();
}
