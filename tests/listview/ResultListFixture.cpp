// SPDX-License-Identifier: GPL-3.0-or-later
// The result list fixture (see ResultListFixture.h).
#include "listview/ResultListFixture.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTest>

#include "listview/GfxColumnManager.h"
#include "listview/GfxListView.h"
#include "market/PageGenerator.h"
#include "search/SearchPageScraper.h"
#include "text/TextCodec.h"

namespace kelvo::test_support {

std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

namespace {

struct ResultColumn {
    int id;
    const char* caption;  // UTF-8
    int align;
    int width;
    std::uint32_t flags;
};

constexpr std::uint32_t kPlain = COLDEF_NOSORTARROW | COLDEF_FIXEDWIDTH;
constexpr std::uint32_t kSortable = COLDEF_SORTABLE | COLDEF_FIXEDWIDTH;

// In list position order; the position is the cell the column shows.
const ResultColumn kColumns[kResultColumns] = {
    {0, "id", 0, 0, kPlain},
    {1, "推荐", 0, 100, kPlain},
    {2, "价格&运费", 2, 80, COLDEF_NUMERIC | kPlain},
    {3, "返还", 0, 100, kSortable},
    {7, "商品名称", 0, 250, kPlain},
    {4, "掌柜", 0, 130, kPlain},
    {5, "销量", 2, 100, kPlain},
    {6, "消保", 0, 150, kPlain},
    {8, "运费", 0, 0, kSortable},
    {9, "图片", 0, 0, kPlain},
    {10, "消number", 0, 0, kPlain},
    {11, "销number", 0, 0, kSortable},
    {12, "价number", 0, 0, kSortable},
    {13, "评number", 0, 0, kSortable},
    {14, "usernumber", 0, 0, kPlain},
    {15, "returnP", 0, 0, kPlain},
    {16, "returnN", 0, 0, kPlain},
    {17, "isonline", 0, 0, kPlain},
    {18, "issamegoods", 0, 0, kPlain},
};

// The result view's answer to the list's cell-format query.
int ResultCellFormat(CGfxListView*, ExInfo& info) {
    if (info.code == NTEX_CELLFORMAT) {
        if (info.itemData < 25 || (info.itemData > 200 && info.itemData % 2 == 0))
            info.flags |= EXF_BOLD;
        info.flags |= EXF_BKCOLOR;
        info.bkColor = info.row % 2 == 0 ? QColor(64, 167, 94) : QColor(255, 255, 255);
        if (info.columnId == 3) {
            info.flags |= EXF_UNDERLINE | EXF_TEXTCOLOR;
            info.textColor = QColor(64, 167, 94);
        }
        if (info.columnId == 4) {
            info.flags |= EXF_TEXTCOLOR;
            info.textColor = QColor(64, 167, 94);
        }
        if (info.columnId == 8) {
            info.flags |= EXF_TEXTCOLOR;
            info.textColor = QColor(255, 0, 128);
        }
        return 1;
    }
    return 0;
}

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
        if (watched == m_viewport && event->type() == QEvent::Resize) ApplyResultWidths(m_list);
        return false;
    }

private:
    CGfxListView& m_list;
    QObject* m_viewport;
};

}  // namespace

void SetUpResultColumns(CGfxListView& list, std::string_view layoutName) {
    CGfxColumnManager* manager = list.CreateColumnManager();
    std::vector<int> shown;
    for (const ResultColumn& c : kColumns) {
        manager->AddColumnDef(c.id, Gbk(c.caption), std::nullopt, c.align, c.width, c.flags);
        shown.push_back(c.id);
    }
    manager->SetDefaultColumns(shown);
    if (!layoutName.empty()) manager->LoadLayout(layoutName);
    list.ModifyListStyle(0, 0x000F);
    list.SetHeaderDragEnabled(false);
    list.ApplyColumnManager();
    list.SetRowHeight(35);
    list.SetAutoPreviewHeight(2);
    list.SetExInfoCallback(ResultCellFormat);
    new WidthKeeper(list);
    ApplyResultWidths(list);
}

std::array<int, 7> ResultWidths(int cx) {
    if (cx > 900) return {150, 150, 80, cx - 860, 150, 150, 180};
    return {95, 80, 80, cx - 605, 120, 100, 130};
}

void ApplyResultWidths(CGfxListView& list) {
    const std::array<int, 7> widths = ResultWidths(list.viewport()->width());
    for (int i = 0; i < 7; ++i) list.SetColumnWidth(i + 1, std::max(16, widths[i]));
}

std::vector<ResultRow> ScrapedRows(int count, std::uint64_t seed) {
    std::vector<ResultRow> rows;
    for (std::uint64_t page = seed; static_cast<int>(rows.size()) < count; ++page) {
        const ResultSet rs = ScrapeSearchPage(market::RenderSearchPage(page, 44), "");
        for (const ItemRecord& record : rs.rows) {
            if (static_cast<int>(rows.size()) == count) break;
            ResultRow row;
            for (int c = 0; c < kResultColumns; ++c)
                row[static_cast<std::size_t>(c)] = record.cells[static_cast<std::size_t>(c)];
            Enrich(row, rows.size());
            rows.push_back(std::move(row));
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
            ResultRow row;
            for (int c = 0; c < kResultColumns; ++c)
                row[static_cast<std::size_t>(c)] = listing.cells[static_cast<std::size_t>(c)];
            Enrich(row, rows.size());
            rows.push_back(std::move(row));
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
