// SPDX-License-Identifier: GPL-3.0-or-later
// Printing: page counts in a PDF, the header line on every page, the rows of each page, and the
// two cases that would divide by zero (an empty list, a page too small for one row).
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include <memory>
#include <set>

#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListView.h"
#include "listview/ResultListFixture.h"
#include "support/TempDir.h"

namespace kelvo {
namespace {

// Counts page objects. [^s] excludes the "/Pages" tree node, and -1 means the file could not be
// read. Latin-1 maps every byte to one character.
int PdfPages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QString pdf = QString::fromLatin1(file.readAll());
    return static_cast<int>(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

class ListPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<CGfxListView>();
        list->resize(1200, 600);
        test_support::SetUpResultColumns(*list);
    }
    // Prints to an A4 PDF in the temporary directory, expects PrintTo to succeed, and returns the
    // file's page count.
    int PrintPdf() {
        const QString path = QString::fromStdString((dir.Path() / "list.pdf").string());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        EXPECT_TRUE(list->PrintTo(printer));
        return PdfPages(path);
    }
    // Each page drawn on an A4 image at 100 dots per inch.
    std::vector<QImage> PrintImages() {
        QImage page(827, 1169, QImage::Format_RGB32);
        // 3937 dots per metre is 100 dpi, since 3937 / 39.37 = 100, so 827 x 1169 pixels is A4's
        // 8.27 x 11.69 inches.
        page.setDotsPerMeterX(3937);
        page.setDotsPerMeterY(3937);
        // OnBeginPrinting must run first, because it sets the rows per page and the page count the
        // loop reads.
        list->OnBeginPrinting(page);
        std::vector<QImage> pages;
        for (int p = 1; p <= list->GetPrintPageCount(); ++p) {
            // One image is reused for every page, so it is cleared first and a copy is kept.
            page.fill(Qt::white);
            QPainter painter(&page);
            list->OnPrint(painter, p);
            painter.end();
            pages.push_back(page.copy());
        }
        list->OnEndPrinting();
        return pages;
    }
    // Rows of the image that are black across most of the page width: the table's lines.
    static std::vector<int> RuledLines(const QImage& page) {
        std::vector<int> lines;
        for (int y = 0; y < page.height(); ++y) {
            int dark = 0;
            for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 100;
            // On an 827-pixel-wide page, a row counts as a line when more than 620 of its pixels
            // have grey below 100.
            if (dark > page.width() * 3 / 4) lines.push_back(y);
        }
        return lines;
    }

    test_support::TempDir dir;
    std::unique_ptr<CGfxListView> list;
};

TEST_F(ListPrintTest, AnEmptyListPrintsOnePageWithTheHeaderLine) {
    EXPECT_EQ(PrintPdf(), 1);
    const std::vector<QImage> pages = PrintImages();
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<int> lines = RuledLines(pages[0]);
    ASSERT_EQ(lines.size(), 2u) << "the header line's top and bottom";
    // A 10 mm margin at 100 dpi gives 10 * 100 / 25.4 = 39.37, which rounds to 39.
    EXPECT_EQ(lines[0], qRound(10 * 100 / 25.4)) << "the top margin";
}

TEST_F(ListPrintTest, AThousandRowsGoAcrossPagesWithTheHeaderOnEach) {
    test_support::AppendRows(*list, test_support::GeneratedRows(1000));
    const int pdfPages = PrintPdf();
    const int rowsPerPage = list->GetPrintRowsPerPage();
    EXPECT_GT(rowsPerPage, 20);
    // This is ceiling division: with 40 rows per page, (1000 + 39) / 40 = 25 pages.
    EXPECT_EQ(pdfPages, (1000 + rowsPerPage - 1) / rowsPerPage);

    const std::vector<QImage> pages = PrintImages();
    const int perPage = list->GetPrintRowsPerPage();
    ASSERT_EQ(static_cast<int>(pages.size()), (1000 + perPage - 1) / perPage);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const std::vector<int> lines = RuledLines(pages[p]);
        const int rows = std::min(perPage, 1000 - static_cast<int>(p) * perPage);
        // The header's two lines, then one under each row.
        EXPECT_EQ(static_cast<int>(lines.size()), rows + 2);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], qRound(10 * 100 / 25.4));
        // The header's captions (bold text) between its two lines.
        int ink = 0;
        for (int y = lines[0] + 1; y < lines[1]; ++y)
            for (int x = 200; x < 600; ++x) ink += qGray(pages[p].pixel(x, y)) < 128;
        EXPECT_GT(ink, 20);
    }
}

TEST_F(ListPrintTest, EachPageAsksForItsOwnRows) {
    test_support::AppendRows(*list, test_support::GeneratedRows(130));
    std::set<int> asked;
    list->SetExInfoCallback([&](CGfxListView*, ExInfo& info) {
        // Recording every row asked for by NTEX_CELLFORMAT shows which rows page 2 draws.
        if (info.code == NTEX_CELLFORMAT) asked.insert(info.row);
        return 0;
    });
    QImage page(827, 1169, QImage::Format_RGB32);
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    list->OnBeginPrinting(page);
    const int perPage = list->GetPrintRowsPerPage();
    ASSERT_LT(perPage, 130);
    QPainter painter(&page);
    list->OnPrint(painter, 2);
    painter.end();
    list->OnEndPrinting();
    ASSERT_FALSE(asked.empty());
    // With 50 rows per page, page 2 asks for rows 50 through 99 and no others.
    EXPECT_EQ(*asked.begin(), perPage);
    EXPECT_EQ(*asked.rbegin(), std::min(130, 2 * perPage) - 1);
}

// At 100 dpi a 60-pixel page is too small for one row, yet rows per page is held at 1, so three
// rows print on three pages without dividing by zero.
TEST_F(ListPrintTest, APageTooSmallForARowStillPrintsOneRowPerPage) {
    test_support::AppendRows(*list, test_support::GeneratedRows(3));
    QImage tiny(60, 60, QImage::Format_RGB32);
    tiny.setDotsPerMeterX(3937);
    tiny.setDotsPerMeterY(3937);
    list->OnBeginPrinting(tiny);
    EXPECT_EQ(list->GetPrintRowsPerPage(), 1);
    EXPECT_EQ(list->GetPrintPageCount(), 3);
    QPainter painter(&tiny);
    for (int p = 1; p <= 3; ++p) list->OnPrint(painter, p);
    painter.end();
    list->OnEndPrinting();
}

// With no columns and no resolution set on the image, a single row still gives exactly one page.
TEST_F(ListPrintTest, AListWithoutColumnsPrints) {
    CGfxListView bare;
    bare.InsertItem(0, "row");
    QImage page(827, 1169, QImage::Format_RGB32);
    bare.OnBeginPrinting(page);
    QPainter painter(&page);
    bare.OnPrint(painter, 1);
    painter.end();
    bare.OnEndPrinting();
    EXPECT_EQ(bare.GetPrintPageCount(), 1);
}

}  // namespace
}  // namespace kelvo
