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

// The predicate for CGfxListView::SetRowFilter; null (every row shown) for an empty filter. The
// list keeps its rows' paid prices parsed from now on (its number cell).
std::function<bool(int keptRow)> ListRowFilter(CGfxListView& list, ResultFilter filter);

}  // namespace kelvo::app
