// SPDX-License-Identifier: GPL-3.0-or-later
// CPriceChartDlg: reading the item's series and the window around its chart.
#include "app/PriceChartDlg.h"

#include <QLabel>
#include <QVBoxLayout>

#include <optional>

#include "app/PriceChart.h"
#include "art/KelvoArt.h"
#include "art/QtText.h"
#include "data/PriceHistory.h"
#include "kelvo/Texts.h"
#include "listview/GfxListView.h"
#include "net/Trace.h"
#include "search/PriceSeries.h"

namespace kelvo::app {

namespace {

// The item's series; nothing when there is no data directory or its history cannot be read. The
// window reads through a connection of its own: the searches' store may be busy recording on a
// worker, and a reader never waits for a writer.
std::optional<PriceSeries> ReadSeries(const std::string& itemId,
                                      const std::filesystem::path& dataDirectory) {
    if (dataDirectory.empty()) return std::nullopt;
    PriceHistory history(dataDirectory / kPriceHistoryFileName);
    std::optional<PriceSeries> series = LoadPriceSeries(history, itemId);
    if (!series) net::Trace("price chart: cannot read %s", history.File().c_str());
    return series;
}

}  // namespace

CPriceChartDlg::CPriceChartDlg(std::string itemId, const QString& title,
                               const std::filesystem::path& dataDirectory, QWidget* owner)
    : QDialog(owner), m_itemId(std::move(itemId)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setWindowIcon(art::AppIcon());
    // A window of its own beside the list, with the desktop's maximize button: a long history
    // reads better wide.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    m_chart = new CPriceChart(this);
    m_note = new QLabel(this);
    m_note->setFont(CGfxListView::ListFont());
    m_note->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(m_chart, 1);
    layout->addWidget(m_note);
    resize(kDefaultSize);

    std::optional<PriceSeries> series = ReadSeries(m_itemId, dataDirectory);
    if (!series) {
        m_note->setText(toQString(text::kChartUnreadable));
    } else if (series->points.empty()) {
        m_note->setText(toQString(text::kChartNoRecords));
    } else if (series->points.size() == 1) {
        m_note->setText(toQString(text::kChartOneDayFormat)
                            .arg(QString::fromLatin1(series->points[0].record.day.c_str())));
    }
    m_note->setVisible(!m_note->text().isEmpty());
    if (series) m_chart->SetSeries(std::move(*series));
}

CPriceChartDlg* CPriceChartDlg::Open(const std::string& itemId, const QString& title,
                                     const std::filesystem::path& dataDirectory, QWidget* owner) {
    for (CPriceChartDlg* open : owner->findChildren<CPriceChartDlg*>(Qt::FindDirectChildrenOnly)) {
        if (open->ItemId() == itemId && open->isVisible()) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* chart = new CPriceChartDlg(itemId, title, dataDirectory, owner);
    chart->show();
    return chart;
}

}  // namespace kelvo::app
