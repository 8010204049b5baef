// SPDX-License-Identifier: GPL-3.0-or-later
// The result list's filter as the list takes it: the core's ResultFilter asked about the list's
// kept rows, whose sub-items are the row's cells by number.
#pragma once

#include <functional>

#include "search/ResultFilter.h"

namespace kelvo {
class CGfxListView;
}

namespace kelvo::app {

// The predicate for CGfxListView::SetRowFilter; null (every row shown) for an empty filter.
std::function<bool(int keptRow)> ListRowFilter(const CGfxListView& list, ResultFilter filter);

}  // namespace kelvo::app
