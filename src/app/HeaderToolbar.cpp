// SPDX-License-Identifier: GPL-3.0-or-later
// CHeaderToolbar: the banner's painting and links (see HeaderToolbar.h).
#include "app/HeaderToolbar.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "ResourceIds.h"
#include "app/ShellCommands.h"
#include "art/KelvoArt.h"

namespace kelvo::app {

namespace {

// The pictures along the bar: x offset from the bar's left, y offset added to the centred top,
// and the link area each one sets.
struct Picture {
    // A resource id, looked up with art::Find when painting.
    int id;
    int x;
    int y;
    int area;  // CHeaderToolbar::HotArea, or -1 for none
};
// Drawn left to right in this order; only the logo, order and payout pictures set link areas, the
// rest are decoration.
constexpr Picture kPictures[] = {
    {res::IDB_HEADER_LOGO, 20, 4, CHeaderToolbar::kAreaLogo},
    {res::IDB_STEP_BUY, 400, 4, -1},
    {res::IDB_STEP_CONFIRM, 490, 10, -1},
    {res::IDB_STEP_ORDER, 580, 4, CHeaderToolbar::kAreaOrder},
    {res::IDB_STEP_PAYOUT, 670, 10, CHeaderToolbar::kAreaPayout},
    {res::IDB_STEP_CASH, 760, 4, -1},
};

}  // namespace

// Mouse tracking delivers moves without a pressed button, so the cursor can change over links.
CHeaderToolbar::CHeaderToolbar(Endpoints endpoints, QWidget* parent)
    : QWidget(parent), m_endpoints(std::move(endpoints)) {
    setMouseTracking(true);
    // paintEvent fills the whole widget before drawing, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_barHeight + 2);
}

// Only the rectangle's height is kept; the widget is 2 pixels taller than the bar.
void CHeaderToolbar::SetBarRect(const QRect& rect) {
    m_barHeight = rect.height();
    setFixedHeight(m_barHeight + 2);
    update();
}

void CHeaderToolbar::SetGradient(int gradient) {
    m_gradient = gradient;
    update();
}

void CHeaderToolbar::SetColorA(const QColor& colour) {
    m_colourA = colour;
    update();
}

void CHeaderToolbar::SetColorB(const QColor& colour) {
    m_colourB = colour;
    update();
}

QSize CHeaderToolbar::sizeHint() const { return QSize(846, m_barHeight + 2); }

// Mixes each channel in proportion to x across w, with integer division: red 200 to 100 over w 100
// gives at x 50 200*50/100 + 100*50/100 = 150. x 0 gives a exactly; w of 0 or less returns a
// rather than divide by zero.
QRgb CHeaderToolbar::GradientColour(QRgb a, QRgb b, int x, int w) {
    if (w <= 0) return a;
    const auto channel = [&](int ca, int cb) { return ca * (w - x) / w + cb * x / w; };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
                channel(qBlue(a), qBlue(b)));
}

// The link areas are set only by paintEvent, so they follow the last painted layout; the order
// area is checked first where areas overlap.
std::string_view CHeaderToolbar::LinkAt(QPoint point) const {
    if (m_hot[kAreaOrder].contains(point)) return Endpoints::kOrderPagePath;
    // The payout picture opens the settings page.
    if (m_hot[kAreaPayout].contains(point)) return Endpoints::kSettingsPagePath;
    if (m_hot[kAreaLogo].contains(point)) return Endpoints::kHomePagePath;
    return {};
}

void CHeaderToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect bar = BarRect();
    const int w = bar.width(), h = bar.height();
    painter.fillRect(rect(), palette().window());
    // Only the value 1 draws a gradient; any other value fills the bar with the first colour.
    if (m_gradient == 1 && w > 0) {
        // One row of column colours, stretched over the bar's height.
        QImage row(w, 1, QImage::Format_RGB32);
        QRgb* pixels = reinterpret_cast<QRgb*>(row.scanLine(0));
        for (int x = 0; x < w; ++x)
            pixels[x] = GradientColour(m_colourA.rgb(), m_colourB.rgb(), x, w);
        // Stretching one row over the bar's height costs one colour per column instead of one per
        // pixel.
        painter.drawImage(QRect(bar.left(), bar.top(), w, h), row);
    } else {
        painter.fillRect(bar, m_colourA);
    }

    // Pictures are rendered for the screen's pixel ratio and drawn at their nominal size.
    const qreal dpr = painter.device()->devicePixelRatioF();
    for (const Picture& picture : kPictures) {
        const art::Entry* entry = art::Find(art::Type::Bitmap, picture.id);
        // A picture missing from the art table is skipped, and its link area keeps whatever it
        // held before.
        if (!entry) continue;
        const QSize size = entry->size;
        // Centred with C's integer division (toward zero: the 64-pixel logo in a 62-pixel bar
        // starts at -1), then moved down by the picture's offset.
        const QRect target(bar.left() + picture.x, bar.top() + (h - size.height()) / 2 + picture.y,
                           size.width(), size.height());
        painter.drawImage(target, art::Render(*entry, dpr));
        // The link area is exactly where the picture was drawn, including its vertical offset.
        if (picture.area >= 0) m_hot[picture.area] = target;
    }
}

// The pointing hand shows only over a link; anywhere else the cursor reverts to the widget's
// default.
void CHeaderToolbar::mouseMoveEvent(QMouseEvent* event) {
    if (!LinkAt(event->position().toPoint()).empty())
        setCursor(art::Cursor(res::IDC_POINTING_HAND, devicePixelRatioF()));
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void CHeaderToolbar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const std::string_view path = LinkAt(event->position().toPoint());
        // The path is opened against the configured endpoints; the press still goes on to QWidget.
        if (!path.empty()) OpenServicePage(m_endpoints, path);
    }
    QWidget::mousePressEvent(event);
}

// No move events come once the pointer has left, so the hand cursor is cleared here.
void CHeaderToolbar::leaveEvent(QEvent* event) {
    unsetCursor();
    QWidget::leaveEvent(event);
}

}  // namespace kelvo::app
