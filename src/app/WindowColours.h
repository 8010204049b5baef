// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own colours, which stay the same on every desktop theme, in one place: the parts
// that show them (the tab bar, the header bar, the result list, the price chart) name them here.
#pragma once

#include <QColor>

namespace kelvo::app {

inline constexpr QColor kTabBlue{64, 107, 182};        // the current tab
inline constexpr QColor kHeaderBlue{81, 128, 210};     // the header bar
inline constexpr QColor kCashBackGreen{64, 167, 94};   // the list's rebate and seller texts
inline constexpr QColor kShippingPink{255, 0, 128};    // the list's shipping fee

}  // namespace kelvo::app
