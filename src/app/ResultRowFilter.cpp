// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ResultRowFilter.h"

#include "listview/GfxListModel.h"
#include "listview/GfxListView.h"
#include "search/PaidPrice.h"

namespace kelvo::app {

namespace {

// One kept row of the list, its cells read where the model keeps them (no copy of the row), its
// paid price as the model keeps it parsed.
class KeptRowCells final : public RowCells {
public:
    KeptRowCells(const CGfxListModel& model, int row) : m_model(model), m_row(row) {}
    std::string_view operator[](Cell cell) const override { return m_model.KeptCell(m_row, cell); }
    std::optional<std::int64_t> PaidCents() const override { return m_model.KeptNumber(m_row); }

private:
    const CGfxListModel& m_model;
    int m_row;
};

}  // namespace

std::function<bool(int keptRow)> ListRowFilter(CGfxListView& list, ResultFilter filter) {
    if (filter.IsEmpty()) return nullptr;
    // Every keystroke in the filter bar asks about every row: each row's paid price is parsed
    // once and kept with the row (nothing is parsed again while the cell stays the same).
    CGfxListModel& model = *list.GetListModel();
    model.SetNumberCell(kPaidPrice, ParseCents);
    return [&model, filter = std::move(filter)](int row) {
        return filter.Matches(KeptRowCells(model, row));
    };
}

}  // namespace kelvo::app
