// SPDX-License-Identifier: GPL-3.0-or-later
// The report list as a screen reader reads it: a table of the columns the user sees, in the order
// the header shows them (the zero-width data columns are not there), whose header cells say the
// captions and whose cells say their words (CGfxListView::CellWords: stars, badges and the
// online marker in words, two-line cells as one line).
//
// The cells' child numbers follow the numbering Qt's tree view uses in its own focus, selection
// and model-change announcements (header row first, one slot per model column), so those
// announcements name the right cell; a row's slot of a column the user does not see names the
// row's first shown cell, a header slot of one names nothing.
#pragma once

namespace kelvo {

// Makes the accessibility layer describe every CGfxListView this way. Called by the list itself;
// idempotent.
void InstallListAccessibility();

}  // namespace kelvo
