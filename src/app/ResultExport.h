// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of a result list as text for other programs: the selected rows as tab-separated lines
// for the clipboard (they paste into a spreadsheet as cells), the whole list as a CSV file. Both
// take the columns the user sees, in the order they are shown, with the list's GBK texts turned
// into UTF-8.
#pragma once

#include <string>
#include <vector>

namespace kelvo {
class CGfxListView;
}

namespace kelvo::app {

// The header positions of the shown columns (wider than 0 pixels), in shown order.
std::vector<int> ShownColumns(const CGfxListView& list);

// One line per row of `rows`, the shown cells (TabField) joined by tabs, each line ended by "\n".
std::string RowsAsTabText(const CGfxListView& list, const std::vector<int>& rows);

// The whole list in its current order as CSV: a byte-order mark, the shown columns' captions,
// then one record per row.
std::string ListAsCsv(const CGfxListView& list);

}  // namespace kelvo::app
