// SPDX-License-Identifier: GPL-3.0-or-later
// CPriceChart: draws an item's price series (PriceSeries, built in the core) in the program's
// colours: the day's lowest-highest price as a band, the day's last price and paid price as two
// lines, the lowest price ever as a dashed line with its day marked, days along the bottom, yuan
// up the left side and a legend above. Resting the pointer on the chart picks the nearest day
// and shows its day and prices beside a guide line.
//
// Painted here rather than by a chart library: opening a history of ten years must not cost
// the user a noticeable wait. The series are reduced to the screen's device pixels first (per
// column of device pixels, the band's extremes and each line's first, lowest, highest and last
// price), so a history of any length costs what a chart as wide as the window costs, and looks
// the same as every day drawn one by one.
#pragma once

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

#include "app/ChartAxes.h"
#include "app/WindowColours.h"
#include "search/PriceSeries.h"

namespace kelvo::app {

class CPriceChart : public QWidget {
    Q_OBJECT

public:
    explicit CPriceChart(QWidget* parent = nullptr);

    void SetSeries(PriceSeries series);
    const PriceSeries& Series() const { return m_series; }

    // The point the pointer rests on (-1: none), and what the chart shows about it: its day,
    // then its prices, a line each.
    int HoveredPoint() const { return m_hover; }
    QString HoverText() const;
    // Picks the point nearest to `x` (logical pixels in the widget), as the pointer does.
    void HoverAt(qreal x);

    // Where a point's price lies in the widget (logical pixels): for the pointer and the tests.
    QPointF PositionOf(int point, std::int64_t cents) const;
    QRectF PlotRect() const { return m_plot; }

    // The program's colours: the last price in the tab bar's blue, the paid price in the list's
    // cash-back green, the band in the header bar's blue (translucent), the lowest price in the
    // list's pink. The band is kHeaderBlue at a quarter over the white plot, given as the opaque
    // colour it makes.
    static constexpr QColor kLastColour = kTabBlue;
    static constexpr QColor kPaidColour = kCashBackGreen;
    static constexpr QColor kBandColour{211, 223, 244};
    static constexpr QColor kLowestColour = kShippingPink;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The plot area, the axes and the device-pixel shapes of the series for the current size.
    void Layout();
    qreal XOf(std::int32_t day) const;
    qreal YOf(std::int64_t cents) const;
    void PaintAxes(QPainter& painter) const;
    void PaintSeries(QPainter& painter) const;
    void PaintLegend(QPainter& painter) const;
    void PaintHover(QPainter& painter) const;

    PriceSeries m_series;
    int m_hover = -1;

    // Layout(): valid for m_laidOutSize at m_laidOutRatio.
    QSize m_laidOutSize;
    qreal m_laidOutRatio = 0;
    QRectF m_plot;
    MoneyAxis m_money;
    DayMarks m_dayMarks;
    std::int32_t m_firstDay = 0;
    std::int32_t m_lastDay = 0;
    struct LineShape {
        std::vector<QRectF> bars;      // a bar per column of device pixels with days
        std::vector<QLineF> segments;  // between days further apart
    };
    std::vector<QRectF> m_band;  // a rectangle per column of device pixels
    LineShape m_last;
    LineShape m_paid;
};

}  // namespace kelvo::app
