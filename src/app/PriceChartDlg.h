// SPDX-License-Identifier: GPL-3.0-or-later
// CPriceChartDlg: the price chart window of one item ("价格走势" in the row menu, Ctrl+H in the
// list). A top-level window owned by the frame, titled with the item's title, that shows the
// item's history from the price history in the data directory as it stands when the window
// opens; a line under the chart says when there is only one day, or nothing to show. Esc closes
// it. The user may keep one open per item beside the list: asking again brings it forward.
#pragma once

#include <QDialog>

#include <filesystem>
#include <string>

class QLabel;

namespace kelvo::app {

class CPriceChart;

class CPriceChartDlg : public QDialog {
    Q_OBJECT

public:
    // The chart of the item `itemId` (GBK), read from the price history of `dataDirectory`.
    CPriceChartDlg(std::string itemId, const QString& title,
                   const std::filesystem::path& dataDirectory, QWidget* owner);

    // The open chart of `itemId` over `owner`, brought forward, or a new one, shown.
    static CPriceChartDlg* Open(const std::string& itemId, const QString& title,
                                const std::filesystem::path& dataDirectory, QWidget* owner);

    // The size a chart opens at.
    static constexpr QSize kDefaultSize{860, 520};

    const std::string& ItemId() const { return m_itemId; }
    CPriceChart* Chart() const { return m_chart; }
    // The line under the chart; hidden when the chart speaks for itself.
    QLabel* Note() const { return m_note; }

private:
    std::string m_itemId;
    CPriceChart* m_chart = nullptr;
    QLabel* m_note = nullptr;
};

}  // namespace kelvo::app
