// SPDX-License-Identifier: GPL-3.0-or-later
// The result list fixture (see ResultListFixture.h).
#include "listview/ResultListFixture.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTest>

#include "app/ResultRow.h"
#include "listview/GfxListView.h"
#include "market/PageGenerator.h"
#include "search/PaidPrice.h"
#include "search/SearchPageScraper.h"
#include "text/TextCodec.h"

namespace kelvo::test_support {

std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

namespace {

// Rebates, shop rates and online marks as the enrichment leaves them, varied by row.
void Enrich(ResultRow& row, std::size_t index) {
    switch (index % 4) {
        case 0:
            row[3] = std::to_string(1 + index % 17) + "." + std::to_string(10 + index % 90);
            break;
        case 1:
            row[3] = Gbk("约:") + std::to_string(index % 9) + ".50";
            row[15] = "10.5";
            row[16] = "http://store.market.localhost/rebate?id=" + row[14];
            break;
        case 2:
            row[3] = std::to_string(index % 5) + ".0" + std::to_string(index % 10);
            break;
        default:
            break;  // no rebate
    }
    row[17] = index % 3 == 0 ? "1" : "";
}

// A scraped row (cells 0 to 18) as the search delivers it: enriched, with its paid price.
template <typename Cells>
ResultRow Finished(const Cells& cells, std::size_t index) {
    ItemRecord record;
    for (int c = 0; c < kPaidPrice; ++c)
        record.cells[static_cast<std::size_t>(c)] = cells[static_cast<std::size_t>(c)];
    Enrich(record.cells, index);
    if (const std::optional<std::int64_t> paid = PaidPriceCents(record))
        record[kPaidPrice] = FormatCents(*paid);
    return record.cells;
}

// Sets the widths again whenever the viewport changes size (the vertical scroll bar coming and
// going), so the columns always fill it.
class WidthKeeper : public QObject {
public:
    explicit WidthKeeper(CGfxListView& list)
        : QObject(&list), m_list(list), m_viewport(list.viewport()) {
        m_viewport->installEventFilter(this);
    }
    // Compares with the viewport it was given, never asking the list, which may be going away.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_viewport && event->type() == QEvent::Resize) app::FitResultColumns(m_list);
        return false;
    }

private:
    CGfxListView& m_list;
    QObject* m_viewport;
};

}  // namespace

void SetUpResultColumns(CGfxListView& list, std::string_view layoutName) {
    app::SetUpResultList(list, layoutName);
    new WidthKeeper(list);
}

std::vector<ResultRow> ScrapedRows(int count, std::uint64_t seed) {
    std::vector<ResultRow> rows;
    for (std::uint64_t page = seed; static_cast<int>(rows.size()) < count; ++page) {
        const ResultSet rs = ScrapeSearchPage(market::RenderSearchPage(page, 44), "");
        for (const ItemRecord& record : rs.rows) {
            if (static_cast<int>(rows.size()) == count) break;
            rows.push_back(Finished(record.cells, rows.size()));
        }
    }
    return rows;
}

std::vector<ResultRow> GeneratedRows(int count, std::uint64_t seed) {
    const market::PageGenerator generator;
    std::vector<ResultRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t page = seed; static_cast<int>(rows.size()) < count; ++page) {
        for (const market::ExpectedListing& listing :
             generator.Expect(generator.GetCatalog().Sample(page, 44))) {
            if (!listing.addsRow) continue;
            if (static_cast<int>(rows.size()) == count) break;
            rows.push_back(Finished(listing.cells, rows.size()));
        }
    }
    return rows;
}

void AppendRows(CGfxListView& list, const std::vector<ResultRow>& rows) {
    list.AppendRows(rows.size(), kResultColumns, [&](std::size_t r, int c) -> std::string_view {
        return rows[r][static_cast<std::size_t>(c)];
    });
}

bool ShowWithFocus(CGfxListView& list) {
    list.show();
    if (!QTest::qWaitForWindowExposed(&list)) return false;
    list.activateWindow();
    list.setFocus();
    QApplication::processEvents();
    return true;
}

}  // namespace kelvo::test_support
