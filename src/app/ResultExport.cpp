// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ResultExport.h"

#include <QHeaderView>

#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListModel.h"
#include "listview/GfxListView.h"
#include "search/CsvText.h"
#include "text/TextCodec.h"

namespace kelvo::app {

// Walks the header in visual order and maps each slot back to its logical position, so the result
// follows the order the user sees; a column counts only when it is unhidden and wider than zero
// pixels.
std::vector<int> ShownColumns(const CGfxListView& list) {
    const QHeaderView* header = list.GetHeaderCtrl();
    std::vector<int> positions;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int position = header->logicalIndex(visual);
        if (header->sectionSize(position) > 0 && !header->isSectionHidden(position))
            positions.push_back(position);
    }
    return positions;
}

std::string RowsAsTabText(const CGfxListView& list, const std::vector<int>& rows) {
    const std::vector<int> columns = ShownColumns(list);
    std::string text;
    for (const int row : rows) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) text += '\t';
            // Each cell is converted from GBK to UTF-8, then passed through TabField; cells are
            // joined by tabs with none leading, and every line, the last included, ends with "\n".
            text += TabField(GbkToUtf8(list.GetItemText(row, columns[i])));
        }
        text += '\n';
    }
    return text;
}

std::string ListAsCsv(const CGfxListView& list) {
    const std::vector<int> columns = ShownColumns(list);
    const auto& headings = list.GetListModel()->Columns();
    std::vector<std::string> fields;
    fields.reserve(columns.size());
    for (const int position : columns)
        fields.push_back(GbkToUtf8(headings[static_cast<std::size_t>(position)].heading));
    // The byte-order mark comes before the caption record.
    std::string csv(kUtf8Bom);
    csv += CsvRecord(fields);
    for (int row = 0; row < list.GetItemCount(); ++row) {
        // The buffer is reused across rows, so it is cleared before each record.
        fields.clear();
        for (const int position : columns)
            fields.push_back(GbkToUtf8(list.GetItemText(row, position)));
        csv += CsvRecord(fields);
    }
    return csv;
}

}  // namespace kelvo::app
