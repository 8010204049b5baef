// SPDX-License-Identifier: GPL-3.0-or-later
// CHeaderToolbar: the banner across the top of the main frame. It paints a blue gradient, the
// product logo and five step pictures (购买商品, 确认收货, 提交订单, 申请提现, 现金到账) that
// step up and down along the row; the logo and the 提交订单 and 申请提现 pictures are links to the
// Kelvo web service (home page, "/addorder.htm", "/setting.php") and show the hand cursor.
// The frame gives it its rectangle (0, 0, 0, 60): the bar is that height plus 2, 62 pixels.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

#include <string_view>

#include "net/Endpoints.h"

namespace kelvo::app {

class CHeaderToolbar : public QWidget {
    Q_OBJECT

public:
    // The link areas, each where its picture was last drawn (empty before the first paint).
    enum HotArea : int { kAreaOrder, kAreaPayout, kAreaLogo, kAreaCount };

    explicit CHeaderToolbar(Endpoints endpoints, QWidget* parent = nullptr);

    // The operations the frame calls, in this order: the bar's rectangle (its height becomes the
    // bar height), the gradient flag (1: gradient, else a solid fill), the two colours.
    void SetBarRect(const QRect& rect);
    void SetGradient(int gradient);
    void SetColorA(const QColor& colour);
    void SetColorB(const QColor& colour);

    QRect HotAreaRect(HotArea area) const { return m_hot[area]; }
    // The service path a point opens ("/" for the home page), empty outside the link areas.
    std::string_view LinkAt(QPoint point) const;
    // The painted area: (0, 0, width, bar height + 2).
    QRect BarRect() const { return QRect(0, 0, width(), m_barHeight + 2); }

    // The colour of column x of a gradient `w` columns wide from `a` to `b`: each channel is
    // a × (w − x) / w + b × x / w, the two quotients truncated separately.
    static QRgb GradientColour(QRgb a, QRgb b, int x, int w);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Endpoints m_endpoints;
    QRect m_hot[kAreaCount];
    QColor m_colourA{128, 128, 128};
    QColor m_colourB{0, 0, 0};
    int m_gradient = 0;
    int m_barHeight = 0;
};

}  // namespace kelvo::app
