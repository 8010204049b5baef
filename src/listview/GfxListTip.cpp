// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxListTip: where the tip shows, and its two lines inside a thin border.
#include "listview/GfxListTip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "art/QtText.h"
#include "kelvo/Texts.h"
#include "listview/GfxListView.h"

namespace kelvo {

namespace {
constexpr int kBorder = 1;
}

CGfxListTip::CGfxListTip(CGfxListView* list)
    // A tool-tip window: the window manager neither manages nor decorates it (an ordinary tool
    // window would be placed, stacked or left unmapped at the manager's will).
    : QWidget(list, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                        Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      m_pList(list) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFont(CGfxListView::ListFont());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
    setPalette(palette);
    resize(0, 0);
}

bool CGfxListTip::ShowTip(const QRect& cell, std::string_view text, int offset) {
    if (cell.isEmpty() || text.empty() || isVisible() || !QApplication::focusWidget()) return false;
    const QString shown = toQString(text);
    if (shown.isEmpty()) return false;
    // The area the pointer may wander in: the cell, one pixel more on each side.
    m_rcHover = QRect(-offset - 1, -1, cell.width() + 1, cell.height() + 2);
    const QRect screen(m_pList->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    const int textWidth = QFontMetrics(CGfxListView::ListFont()).horizontalAdvance(shown);
    const int left = screen.left() + offset;
    const int right = left + textWidth + 3;
    if (right <= screen.left() + screen.width() - offset) return false;  // the text fits
    m_text = shown;
    setGeometry(left, screen.top(), static_cast<int>((textWidth + 3) * 1.2), screen.height());
    show();
    raise();
    update();
    return true;
}

bool CGfxListTip::InHoverArea(const QPoint& globalPos) const {
    return m_rcHover.contains(globalPos - pos());
}

void CGfxListTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));  // the thin border; the text lies inside it
    painter.setFont(CGfxListView::ListFont());
    const int ascent = painter.fontMetrics().ascent();
    painter.drawText(QPoint(kBorder, kBorder + ascent), m_text);
    painter.drawText(QPoint(kBorder, kBorder + 20 + ascent), toQString(text::kCellTipHint));
}

}  // namespace kelvo
