// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ResultRowFilter.h"

#include "listview/GfxListView.h"

namespace kelvo::app {

namespace {

// One kept row of the list, its cells read where the list keeps them (no copy of the row).
class KeptRowCells final : public RowCells {
public:
    KeptRowCells(const CGfxListView& list, int row) : m_list(list), m_row(row) {}
    std::string_view operator[](Cell cell) const override {
        return m_list.GetKeptItemText(m_row, cell);
    }

private:
    const CGfxListView& m_list;
    int m_row;
};

}  // namespace

std::function<bool(int keptRow)> ListRowFilter(const CGfxListView& list, ResultFilter filter) {
    if (filter.IsEmpty()) return nullptr;
    return [&list, filter = std::move(filter)](int row) {
        return filter.Matches(KeptRowCells(list, row));
    };
}

}  // namespace kelvo::app
