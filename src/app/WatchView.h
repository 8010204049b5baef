// SPDX-License-Identifier: GPL-3.0-or-later
// CWatchView: the watch window "降价提醒列表", a result window of the frame that lists the watched
// items in the report list: title, the paid price now (the last check's, or the one seen when the
// item was added), the lowest price the price history holds, the target and the last check (day
// and outcome). Its row menu stops watching an item or checks it now. The view reads the watch
// list and the history on Refresh; the frame refreshes it whenever the list changes.
#pragma once

#include <QString>

#include <filesystem>
#include <string>

#include "listview/GfxListView.h"

namespace kelvo::app {

class CWatchView : public CGfxListView {
    Q_OBJECT

public:
    explicit CWatchView(std::filesystem::path dataDirectory, QWidget* parent = nullptr);

    // Reads the watch list and the price history anew and shows every entry, in the order they
    // were added; the selection stays on the same item.
    void Refresh();
    // The item id of a row (empty for none).
    std::string ItemIdAt(int row) const;
    // The row menu of `row` at `globalPos`: "取消提醒" and "立即检查".
    void ShowRowMenu(int row, const QPoint& globalPos);
    // Stops watching the item of `row`; the list changes and the view refreshes.
    void RemoveRow(int row);

signals:
    // "立即检查" on a row: check `itemId` now.
    void checkRequested(const std::string& itemId);
    // The view itself changed the watch list (an item removed).
    void listChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FitColumns();

    std::filesystem::path m_dataDirectory;
};

}  // namespace kelvo::app
