// SPDX-License-Identifier: GPL-3.0-or-later
// CPriceChart: layout, the series reduced to device pixels, painting and the pointer.
#include "app/PriceChart.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

#include "art/QtText.h"
#include "kelvo/Texts.h"
#include "listview/GfxListView.h"
#include "search/PaidPrice.h"

namespace kelvo::app {

namespace {

constexpr QColor kGrid{192, 192, 192};  // the list's grid
constexpr QColor kAxisText{0, 0, 0};
constexpr QColor kHoverFill{239, 237, 223};  // the rebar's face
constexpr int kLegendHeight = 26;
constexpr int kMargin = 12;
constexpr qreal kLineWidth = 1.5;
// Days closer than this (logical pixels) get no dot of their own on the lines.
constexpr qreal kDotSpacing = 8;

QString Money(std::int64_t cents) {
    return toQString(text::kYuanSign) + QString::fromLatin1(FormatCents(cents).c_str());
}

// The days that fall into one column of device pixels, by one of their prices.
struct ColumnSpan {
    qreal x;  // the first day's
    std::int64_t first, low, high, last;
};

// The days of `points` gathered by column of device pixels (at `ratio`): at that resolution the
// first, lowest, highest and last price of a column's days draw the same picture as every day.
template <typename Price>
std::vector<ColumnSpan> Columns(const std::vector<PricePoint>& points, qreal ratio,
                                const std::function<qreal(std::int32_t)>& xOf, Price price) {
    std::vector<ColumnSpan> columns;
    for (const PricePoint& p : points) {
        const qreal x = xOf(p.dayNumber);
        const std::int64_t cents = price(p);
        if (!columns.empty() && std::floor(columns.back().x * ratio) == std::floor(x * ratio)) {
            ColumnSpan& c = columns.back();
            c.low = std::min(c.low, cents);
            c.high = std::max(c.high, cents);
            c.last = cents;
        } else {
            columns.push_back({x, cents, cents, cents, cents});
        }
    }
    return columns;
}

}  // namespace

CPriceChart::CPriceChart(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFont(CGfxListView::ListFont());
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted
    setMinimumSize(320, 200);
}

void CPriceChart::SetSeries(PriceSeries series) {
    m_series = std::move(series);
    m_hover = -1;
    m_laidOutSize = {};
    update();
}

void CPriceChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_laidOutSize = {};
}

qreal CPriceChart::XOf(std::int32_t day) const {
    return m_plot.left() + m_plot.width() * (day - m_firstDay) / (m_lastDay - m_firstDay);
}

qreal CPriceChart::YOf(std::int64_t cents) const {
    return m_plot.bottom() - m_plot.height() * static_cast<qreal>(cents - m_money.lowCents) /
                                 static_cast<qreal>(m_money.highCents - m_money.lowCents);
}

QPointF CPriceChart::PositionOf(int point, std::int64_t cents) const {
    return {XOf(m_series.points[static_cast<std::size_t>(point)].dayNumber), YOf(cents)};
}

void CPriceChart::Layout() {
    m_laidOutSize = size();
    m_laidOutRatio = devicePixelRatioF();
    const std::vector<PricePoint>& points = m_series.points;
    if (points.empty()) return;

    std::int64_t low = points.front().paidCents, high = low;
    for (const PricePoint& p : points) {
        low = std::min({low, p.record.lowestCents, p.paidCents});
        high = std::max({high, p.record.highestCents, p.paidCents});
    }
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    const int top = kLegendHeight + lineHeight / 2;
    const int bottom = height() - lineHeight - kMargin;
    m_money = MoneyAxisFor(low, high, std::max(1, (bottom - top) / (2 * lineHeight)));
    const int labelWidth = std::max(
        metrics.horizontalAdvance(toQString(text::kYuanSign)),
        std::max(metrics.horizontalAdvance(
                     QString::fromStdString(MoneyLabel(m_money.lowCents, m_money.stepCents))),
                 metrics.horizontalAdvance(
                     QString::fromStdString(MoneyLabel(m_money.highCents, m_money.stepCents)))));
    m_plot = QRectF(kMargin + labelWidth + 6, top, 0, bottom - top);
    m_plot.setRight(width() - kMargin - metrics.horizontalAdvance(QStringLiteral("0000-00")) / 2);

    // One day sits in the middle of the chart.
    m_firstDay = points.front().dayNumber;
    m_lastDay = points.back().dayNumber;
    if (m_firstDay == m_lastDay) {
        --m_firstDay;
        ++m_lastDay;
    }
    const int markWidth = metrics.horizontalAdvance(QStringLiteral("0000-00")) + 24;
    m_dayMarks = DayMarksFor(m_firstDay, m_lastDay, std::max(1, int(m_plot.width()) / markWidth));

    // A line is drawn as bars where its days are a device pixel apart or closer: per column, a
    // bar as thick as the line from the column's lowest to its highest price, reaching to the
    // previous column's last price. That is how the line's pixels come out at that density, and
    // the raster engine fills bars in no time, where stroking thousands of short segments takes
    // it tens of milliseconds. Each bar is its own fillRect: a solid rectangle under a plain
    // scale goes straight to the pixels, a row a memset, where drawRects turns every bar into a
    // path for the rasterizer (twice the time of the whole open). Days further apart are joined
    // by segments.
    const qreal ratio = m_laidOutRatio;
    const auto xOf = [this](std::int32_t day) { return XOf(day); };
    const auto shape = [&](const std::vector<ColumnSpan>& columns) {
        LineShape line;
        line.bars.reserve(columns.size());
        constexpr qreal half = kLineWidth / 2;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const ColumnSpan& c = columns[i];
            qreal top = YOf(c.high), bottom = YOf(c.low);
            if (i > 0) {
                const ColumnSpan& before = columns[i - 1];
                if (std::floor(c.x * ratio) - std::floor(before.x * ratio) <= 1) {
                    top = std::min(top, YOf(before.last));
                    bottom = std::max(bottom, YOf(before.last));
                } else {
                    line.segments.emplace_back(before.x, YOf(before.last), c.x, YOf(c.first));
                }
            }
            line.bars.emplace_back(c.x - half, top - half, kLineWidth, bottom - top + kLineWidth);
        }
        return line;
    };
    m_last =
        shape(Columns(points, ratio, xOf, [](const PricePoint& p) { return p.record.lastCents; }));
    m_paid = shape(Columns(points, ratio, xOf, [](const PricePoint& p) { return p.paidCents; }));

    // The band one column of device pixels at a time, from the columns' highest to their
    // lowest price, straight between days further apart. Opaque, so that the rectangles fill
    // fast (filled as the lines' bars are); its translucent colour over the white plot.
    const std::vector<ColumnSpan> highest =
        Columns(points, ratio, xOf, [](const PricePoint& p) { return p.record.highestCents; });
    const std::vector<ColumnSpan> lowest =
        Columns(points, ratio, xOf, [](const PricePoint& p) { return p.record.lowestCents; });
    m_band.clear();
    m_band.reserve(static_cast<std::size_t>(m_plot.width() * ratio) + 1);
    for (std::size_t i = 0; i + 1 < highest.size(); ++i) {
        const qreal x0 = highest[i].x, x1 = highest[i + 1].x;
        const qreal top0 = YOf(highest[i].high), top1 = YOf(highest[i + 1].high);
        const qreal bottom0 = YOf(lowest[i].low), bottom1 = YOf(lowest[i + 1].low);
        const int last = static_cast<int>(std::floor(x1 * ratio)) - (i + 2 < highest.size());
        for (int column = static_cast<int>(std::floor(x0 * ratio)); column <= last; ++column) {
            const qreal at = std::clamp((column + 0.5) / ratio, x0, x1);
            const qreal f = (at - x0) / (x1 - x0);
            const qreal top = top0 + (top1 - top0) * f;
            const qreal bottom = bottom0 + (bottom1 - bottom0) * f;
            m_band.emplace_back(column / ratio, top, 1 / ratio, std::max(bottom - top, 1 / ratio));
        }
    }
}

void CPriceChart::paintEvent(QPaintEvent*) {
    if (m_laidOutSize != size() || m_laidOutRatio != devicePixelRatioF()) Layout();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_series.points.empty()) return;
    PaintAxes(painter);
    PaintSeries(painter);
    PaintLegend(painter);
    PaintHover(painter);
}

void CPriceChart::PaintAxes(QPainter& painter) const {
    const QFontMetrics metrics(font());
    painter.setPen(QPen(kGrid, 0));
    painter.drawRect(m_plot);
    painter.setPen(kAxisText);
    // Yuan up the left side, the unit above the labels.
    // Yuan up the left side, the unit above them in the legend's row.
    const qreal labelRight = m_plot.left() - 6;
    painter.drawText(QRectF(0, 0, labelRight, kLegendHeight + 4), Qt::AlignRight | Qt::AlignVCenter,
                     toQString(text::kYuanSign));
    for (std::int64_t cents = m_money.lowCents; cents <= m_money.highCents;
         cents += m_money.stepCents) {
        const qreal y = YOf(cents);
        if (cents != m_money.lowCents && cents != m_money.highCents) {
            painter.setPen(QPen(kGrid, 0, Qt::DotLine));
            painter.drawLine(QPointF(m_plot.left(), y), QPointF(m_plot.right(), y));
        }
        painter.setPen(kAxisText);
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, labelRight, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(MoneyLabel(cents, m_money.stepCents)));
    }
    // Days along the bottom, each label centred under its mark.
    for (const std::int32_t day : m_dayMarks.days) {
        const qreal x = XOf(day);
        painter.setPen(QPen(kGrid, 0));
        painter.drawLine(QPointF(x, m_plot.bottom()), QPointF(x, m_plot.bottom() + 4));
        painter.setPen(kAxisText);
        const QString label = QString::fromStdString(DayLabel(day, m_dayMarks.label));
        const qreal w = metrics.horizontalAdvance(label);
        painter.drawText(QPointF(x - w / 2, m_plot.bottom() + 4 + metrics.ascent()), label);
    }
}

void CPriceChart::PaintSeries(QPainter& painter) const {
    const std::vector<PricePoint>& points = m_series.points;
    // The money axis covers every price: nothing is drawn outside the plot but the dots' edges.
    painter.save();
    if (points.size() == 1) {
        // One day: its band as a short bar.
        const QPointF high = PositionOf(0, points[0].record.highestCents);
        const QPointF low = PositionOf(0, points[0].record.lowestCents);
        painter.fillRect(QRectF(high.x() - 4, high.y(), 8, std::max<qreal>(low.y() - high.y(), 1)),
                         kBandColour);
    } else {
        for (const QRectF& column : m_band) painter.fillRect(column, kBandColour);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The lowest price ever: a dashed line across the chart and a ring on its day.
    const qreal lowestY = YOf(m_series.lowestCents);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kLowestColour, 1, Qt::DashLine));
    painter.drawLine(QPointF(m_plot.left(), lowestY), QPointF(m_plot.right(), lowestY));
    if (const std::optional<std::int32_t> day = DayNumber(m_series.lowestDay)) {
        painter.setPen(QPen(kLowestColour, kLineWidth));
        painter.drawEllipse(QPointF(XOf(*day), lowestY), 4, 4);
    }
    for (const auto& [line, colour] : {std::pair{&m_last, kLastColour}, {&m_paid, kPaidColour}}) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, kLineWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawLines(line->segments.data(), static_cast<int>(line->segments.size()));
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QRectF& bar : line->bars) painter.fillRect(bar, colour);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Sparse days get a dot each on both lines, so that a single day shows as points.
    const bool sparse =
        points.size() == 1 || m_plot.width() / static_cast<qreal>(points.size() - 1) >= kDotSpacing;
    if (sparse) {
        painter.setPen(Qt::NoPen);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int index = static_cast<int>(i);
            painter.setBrush(kLastColour);
            painter.drawEllipse(PositionOf(index, points[i].record.lastCents), 3, 3);
            painter.setBrush(kPaidColour);
            painter.drawEllipse(PositionOf(index, points[i].paidCents), 3, 3);
        }
    }
    painter.restore();
}

void CPriceChart::PaintLegend(QPainter& painter) const {
    const QFontMetrics metrics(font());
    const qreal y = kLegendHeight / 2.0 + 2;
    qreal x = m_plot.left();
    // An entry that does not fit the width is cut short with an ellipsis.
    const auto entry = [&](const QString& caption, auto swatch) {
        swatch(QRectF(x, y - 5, 18, 10));
        x += 24;
        const int room = std::max(0, width() - kMargin - static_cast<int>(x));
        const QString shown = metrics.elidedText(caption, Qt::ElideRight, room);
        painter.setPen(kAxisText);
        painter.drawText(QPointF(x, y - metrics.height() / 2.0 + metrics.ascent()), shown);
        x += metrics.horizontalAdvance(shown) + 18;
    };
    const auto line = [&](const QColor& colour, Qt::PenStyle style, qreal width) {
        return [&painter, colour, style, width](const QRectF& r) {
            painter.setPen(QPen(colour, width, style));
            painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        };
    };
    painter.setRenderHint(QPainter::Antialiasing);
    entry(toQString(text::kChartBand), [&](const QRectF& r) { painter.fillRect(r, kBandColour); });
    entry(toQString(text::kChartLast), line(kLastColour, Qt::SolidLine, kLineWidth));
    entry(toQString(text::kColumnPaid), line(kPaidColour, Qt::SolidLine, kLineWidth));
    entry(toQString(text::kChartLowestFormat)
              .arg(QString::fromLatin1(FormatCents(m_series.lowestCents).c_str()),
                   QString::fromLatin1(m_series.lowestDay.c_str())),
          line(kLowestColour, Qt::DashLine, 1));
}

QString CPriceChart::HoverText() const {
    if (m_hover < 0) return {};
    const PricePoint& p = m_series.points[static_cast<std::size_t>(m_hover)];
    return QString::fromLatin1(p.record.day.c_str()) + u'\n' + toQString(text::kPriceTipLowest) +
           u' ' + Money(p.record.lowestCents) + QStringLiteral("  ") +
           toQString(text::kPriceTipHighest) + u' ' + Money(p.record.highestCents) + u'\n' +
           toQString(text::kChartLast) + u' ' + Money(p.record.lastCents) + u'\n' +
           toQString(text::kColumnPaid) + u' ' + Money(p.paidCents);
}

void CPriceChart::PaintHover(QPainter& painter) const {
    if (m_hover < 0) return;
    const PricePoint& p = m_series.points[static_cast<std::size_t>(m_hover)];
    const qreal x = XOf(p.dayNumber);
    painter.setPen(QPen(QColor(128, 128, 128), 0, Qt::DashLine));
    painter.drawLine(QPointF(x, m_plot.top()), QPointF(x, m_plot.bottom()));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(kLastColour);
    painter.drawEllipse(PositionOf(m_hover, p.record.lastCents), 4, 4);
    painter.setBrush(kPaidColour);
    painter.drawEllipse(PositionOf(m_hover, p.paidCents), 4, 4);

    // The day's prices in a box beside the guide line, on its left near the right edge.
    const QStringList lines = HoverText().split(u'\n');
    const QFontMetrics metrics(font());
    qreal w = 0;
    for (const QString& line : lines) w = std::max<qreal>(w, metrics.horizontalAdvance(line));
    const QSizeF box(w + 16, lines.size() * metrics.height() + 10);
    QPointF at(x + 10, m_plot.top() + 8);
    if (at.x() + box.width() > m_plot.right()) at.setX(x - 10 - box.width());
    const QRectF frame(at, box);
    painter.setPen(QPen(kGrid, 1));
    painter.setBrush(kHoverFill);
    painter.drawRect(frame);
    painter.setPen(kAxisText);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(
            QPointF(frame.left() + 8, frame.top() + 5 + i * metrics.height() + metrics.ascent()),
            lines[i]);
}

void CPriceChart::HoverAt(qreal x) {
    const std::vector<PricePoint>& points = m_series.points;
    if (m_laidOutSize != size() || m_laidOutRatio != devicePixelRatioF()) Layout();
    int nearest = -1;
    if (!points.empty()) {
        // The day under x, then the nearer of the recorded days around it.
        const qreal day =
            m_firstDay + (x - m_plot.left()) * (m_lastDay - m_firstDay) / m_plot.width();
        const auto after =
            std::lower_bound(points.begin(), points.end(), day,
                             [](const PricePoint& p, qreal d) { return p.dayNumber < d; });
        auto best = after == points.end() ? after - 1 : after;
        if (after != points.begin() && after != points.end() &&
            day - (after - 1)->dayNumber < after->dayNumber - day)
            best = after - 1;
        nearest = static_cast<int>(best - points.begin());
    }
    if (nearest == m_hover) return;
    m_hover = nearest;
    update();
}

void CPriceChart::mouseMoveEvent(QMouseEvent* event) {
    HoverAt(event->position().x());
    QWidget::mouseMoveEvent(event);
}

void CPriceChart::leaveEvent(QEvent* event) {
    if (m_hover >= 0) {
        m_hover = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

}  // namespace kelvo::app
