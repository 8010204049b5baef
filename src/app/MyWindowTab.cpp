// SPDX-License-Identifier: GPL-3.0-or-later
// CMyWindowTab: painting, labels and the close picture of the result tabs.
#include "app/MyWindowTab.h"

#include <QMouseEvent>
#include <QPainter>

#include "ResourceIds.h"
#include "app/WindowColours.h"
#include "art/KelvoArt.h"
#include "art/QtText.h"
#include "kelvo/Texts.h"
#include "listview/GfxListView.h"

namespace kelvo::app {

namespace {

constexpr QColor kBackground{224, 223, 227};
constexpr QColor kCurrentFill = kTabBlue;
constexpr QColor kOtherFill{84, 108, 250};
constexpr QColor kFrame{0, 0, 255};
// The close picture is a 16-pixel square held 5 pixels in from the tab's right edge; both painting
// and the press test in mousePressEvent use CloseRect, which is built from these.
constexpr int kCloseSize = 16;
constexpr int kCloseMargin = 5;
constexpr int kTabWidth = 120;
constexpr int kTabHeight = 24;
// Byte cap for a label, counted in the GBK bytes that Label gets from fromQString.
constexpr std::size_t kLabelBytes = 10;

}  // namespace

CMyWindowTab::CMyWindowTab(QWidget* parent) : QTabBar(parent) {
    // Registers the factory that lets the accessibility layer ask this bar for AccessibleButtons;
    // later calls from further bars install nothing more.
    InstallPaintedButtonAccessibility();
    setFont(CGfxListView::ListFont());
    setExpanding(false);
    setDrawBase(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    setFocusPolicy(Qt::ClickFocus);
    // The tab row keeps its height with no tab in it, so the list never moves when the first
    // tab opens.
    setFixedHeight(kTabHeight);
}

// A byte of 0x80 or above is taken as the lead of a two-byte character, and the loop stops before
// any character that would pass ten bytes or run past the end. Example: three ASCII letters then
// four two-byte characters stop at 9 bytes, dropping the fourth character.
QString CMyWindowTab::Label(const QString& title) {
    const std::string gbk = fromQString(title);
    std::size_t cut = 0;
    for (std::size_t i = 0; i < gbk.size();) {
        const std::size_t width = static_cast<unsigned char>(gbk[i]) >= 0x80 ? 2 : 1;
        if (i + width > kLabelBytes || i + width > gbk.size()) break;
        i += width;
        cut = i;
    }
    return toQString(std::string_view(gbk).substr(0, cut));
}

// Every tab gets the same size, and minimumTabSizeHint returns it too, so tabs never shrink; once
// they overflow, the scroll buttons appear.
QSize CMyWindowTab::tabSizeHint(int) const { return {kTabWidth, kTabHeight}; }

QRect CMyWindowTab::CloseRect(int index) const {
    const QRect r = tabRect(index);
    // Example: a tab spanning x 0 to 119 gives left 120 - 16 - 5 = 99, and a 24-pixel-high tab
    // gives top 4.
    const int left = r.right() + 1 - kCloseSize - kCloseMargin;
    const int top = r.top() + (r.height() - kCloseSize) / 2;
    return {left, top, kCloseSize, kCloseSize};
}

std::vector<PaintedButton> CMyWindowTab::AccessibleButtons() {
    std::vector<PaintedButton> buttons;
    for (int i = 0; i < count(); ++i) {
        // Each tab adds two entries, the tab and then its close picture, so tab i is button 2i and
        // its close picture is button 2i+1.
        buttons.push_back({tabText(i), tabRect(i), [this, i] { setCurrentIndex(i); },
                           QAccessible::PageTab, i == currentIndex()});
        buttons.push_back(
            {toQString(text::kTabCloseName), CloseRect(i), [this, i] { emit closeClicked(i); }});
    }
    return buttons;
}

void CMyWindowTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.setFont(font());
    const QImage close = art::Bitmap(res::IDB_TAB_CLOSE, devicePixelRatioF());  // art's cache
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        const bool current = i == currentIndex();
        painter.fillRect(r, current ? kCurrentFill : kOtherFill);
        painter.setPen(kFrame);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        // The current tab's label sits two pixels higher than the others'.
        const QRect labelRect = r.translated(0, current ? -1 : 1);
        painter.setPen(Qt::black);
        painter.drawText(labelRect, Qt::AlignCenter | Qt::TextShowMnemonic, Label(tabText(i)));
        painter.drawImage(CloseRect(i), close);
    }
}

void CMyWindowTab::mousePressEvent(QMouseEvent* event) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    const int current = currentIndex();
    // Only the current tab's close picture is tested. A press anywhere else, including on another
    // tab's picture, goes to QTabBar, which selects that tab.
    if (event->button() == Qt::LeftButton && current >= 0 &&
        CloseRect(current).contains(event->position().toPoint())) {
        emit closeClicked(current);
        return;  // the window is gone; its tab with it
    }
    QTabBar::mousePressEvent(event);
}

}  // namespace kelvo::app
