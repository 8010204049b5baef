// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxListView printing: the rows as a paged table with a header line on every page and a footer
// line with the title, the page number and the date. Written against any paint device, so the
// same code prints to a printer, a PDF file, the preview and a test's image.
#include <QDate>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

#include "art/QtText.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListModel.h"
#include "listview/GfxListView.h"
#include "listview/GfxSortKeys.h"

namespace kelvo {

// Calls OnEndPrinting first to drop any earlier layout. Millimetre margins become device units
// through the device's logical DPI: at 600 dpi a 10 mm margin is qRound(10 * 600 / 25.4) = 236.
// The rectangle left inside the margins is the page that every later step draws in.
void CGfxListView::OnBeginPrinting(QPaintDevice& device) {
    OnEndPrinting();
    PrintLayout& layout = m_printLayout;
    const double dpiX = device.logicalDpiX(), dpiY = device.logicalDpiY();
    auto mmX = [&](int mm) { return qRound(mm * dpiX / 25.4); };
    auto mmY = [&](int mm) { return qRound(mm * dpiY / 25.4); };
    const int left = mmX(m_print.marginLeft), top = mmY(m_print.marginTop);
    layout.page = QRect(left, top, device.width() - left - mmX(m_print.marginRight),
                        device.height() - top - mmY(m_print.marginBottom));

    QFont normal(QStringLiteral("Arial"));
    normal.setPointSize(9);
    MakeFonts(normal, layout.fonts);
    const QString xx = QStringLiteral("XX");
    // Measured against the device itself, so the height is in printer units, not screen pixels;
    // the floor of 1 keeps the rows-per-page division below from dividing by zero.
    layout.lineHeight =
        std::max(1, QFontMetrics(layout.fonts[0], &device).size(Qt::TextSingleLine, xx).height());
    layout.titleHeight =
        std::max(1, QFontMetrics(layout.fonts[1], &device).size(Qt::TextSingleLine, xx).height());

    const bool footer = (m_print.flags & (kPrintTitle | kPrintPageNumber | kPrintDate)) != 0;
    // One title-height line is always reserved for the header, and one more when any footer item
    // (title, page number or date) is printed.
    const int usable = layout.page.height() - (footer ? 2 : 1) * layout.titleHeight;
    // A page too small for a single row still prints one row on each page.
    layout.rowsPerPage = std::max(1, usable / layout.lineHeight);
    const int rows = GetItemCount();
    // Ceiling division: 45 rows at 20 per page give (45 + 19) / 20 = 3 pages. An empty list still
    // has one page, with a header and a footer.
    layout.pages = std::max(1, (rows + layout.rowsPerPage - 1) / layout.rowsPerPage);
    layout.active = true;
}

// Replaces the fonts with defaults and clears `active`, so OnPrint draws nothing until
// OnBeginPrinting runs again.
void CGfxListView::OnEndPrinting() {
    PrintLayout& layout = m_printLayout;
    for (QFont& font : layout.fonts) font = QFont();
    layout.active = false;
}

// Returns one more edge than there are columns, in visual order; column v spans edges v to v + 1.
// With a page left of 100, a width of 1000 and sections of 50 and 150, the edges are 100, 350 and
// 1100. The product is taken in long long so that it cannot overflow int, and a zero header length
// puts every edge at the left.
std::vector<int> CGfxListView::PrintColumnEdges() const {
    // Columns keep their screen proportions across the page width. They are scaled by the
    // header's total width, which an empty list has too.
    const PrintLayout& layout = m_printLayout;
    std::vector<int> edges{layout.page.left()};
    const long long total = m_pHeader->length();
    long long accumulated = 0;
    for (int visual = 0; visual < m_pHeader->count(); ++visual) {
        accumulated += m_pHeader->sectionSize(m_pHeader->logicalIndex(visual));
        const long long x = total > 0 ? layout.page.width() * accumulated / total : 0;
        edges.push_back(layout.page.left() + static_cast<int>(x));
    }
    return edges;
}

void CGfxListView::PrintHeaderLine(QPainter& painter, int y, const std::vector<int>& xs) const {
    const PrintLayout& layout = m_printLayout;
    const int lh = layout.lineHeight;
    painter.setFont(layout.fonts[1]);
    // The heading is inset by the width of one 'X' of the heading font on each side of its column.
    const int inset = painter.fontMetrics().horizontalAdvance(QLatin1Char('X'));
    painter.setPen(QPen(Qt::black, 0));
    for (int visual = 0; visual < m_pHeader->count(); ++visual) {
        const int position = m_pHeader->logicalIndex(visual);
        const int left = xs[static_cast<std::size_t>(visual)];
        const int right = xs[static_cast<std::size_t>(visual) + 1];
        const QRect text(left + inset, y, right - left - 2 * inset, lh);
        // A column narrower than two insets gets no heading, but it still gets its separator line.
        if (text.width() > 0) {
            const CGfxListModel::Column& column =
                m_pModel->Columns()[static_cast<std::size_t>(position)];
            painter.save();
            // The clip keeps a long heading inside its column; save and restore stop that clip
            // from reaching the next column.
            painter.setClipRect(text);
            painter.drawText(
                text, int(ColumnAlignment(column.format) | Qt::AlignVCenter | Qt::TextSingleLine),
                toQString(column.heading));
            painter.restore();
        }
        painter.drawLine(right - 1, y, right - 1, y + lh - 1);
    }
    const int pageRight = layout.page.left() + layout.page.width() - 1;
    // The rules above and below the header row, across the whole page width.
    painter.drawLine(layout.page.left(), y, pageRight, y);
    painter.drawLine(layout.page.left(), y + lh, pageRight, y + lh);
}

// `page` counts from 1. Its rows are clamped to the row count: with 20 rows per page and 45 rows,
// page 3 prints rows 40 to 44, and a page past the last prints only its header and footer.
void CGfxListView::OnPrint(QPainter& painter, int page) {
    if (!m_printLayout.active) return;
    const PrintLayout& layout = m_printLayout;
    const int lh = layout.lineHeight;
    const int rows = GetItemCount();
    const int first = std::min(rows, (page - 1) * layout.rowsPerPage);
    const int end = std::min(rows, page * layout.rowsPerPage);
    const std::vector<int> xs = PrintColumnEdges();
    const int pageLeft = layout.page.left();
    const int pageRight = pageLeft + layout.page.width() - 1;

    painter.save();
    int y = layout.page.top();
    PrintHeaderLine(painter, y, xs);
    y += lh;

    painter.setFont(layout.fonts[0]);
    const int inset =
        QFontMetrics(layout.fonts[0], painter.device()).horizontalAdvance(QLatin1Char('X'));
    for (int row = first; row < end; ++row, y += lh) {
        for (int visual = 0; visual < m_pHeader->count(); ++visual) {
            const int position = m_pHeader->logicalIndex(visual);
            const int left = xs[static_cast<std::size_t>(visual)];
            const int right = xs[static_cast<std::size_t>(visual) + 1];
            const QRect cell(left, y, right - left, lh);
            const QRect text = cell.adjusted(inset, 0, -inset, 0);
            const std::string_view cellText = GetItemText(row, position);
            const ColumnId id = GetColumnId(position);
            painter.setPen(QPen(Qt::black, 0));
            // A cell of a column in the image mask, while GLS_IMAGECELLS is set, prints the image
            // whose index is read from the start of the cell's text; an index out of range prints
            // nothing.
            if ((m_dwStyle & GLS_IMAGECELLS) && (m_masks.image & ColumnBit(id))) {
                // The image at its own size on white, enlarged by the largest whole factor that
                // fits the cell (none: nothing printed), centred, one unit below the cell's top.
                const int index = ReadLeadingInt(cellText);
                if (index >= 0 && index < m_cellImages.size()) {
                    const QImage& image = m_cellImages[index];
                    const QSize size = image.deviceIndependentSize().toSize();
                    if (!size.isEmpty()) {
                        // The cell height is reduced by one because the image is drawn one unit
                        // below the cell's top. For a 60x20 cell and a 16x16 image the factor is
                        // min(60 / 16, 19 / 16) = min(3, 1) = 1.
                        const int factor = std::min(cell.width() / size.width(),
                                                    (cell.height() - 1) / size.height());
                        if (factor > 0) {
                            const QSize scaled = size * factor;
                            // The image is first drawn onto a white copy, so its transparent parts
                            // print as white.
                            QImage onWhite(size, QImage::Format_RGB32);
                            onWhite.fill(Qt::white);
                            QPainter(&onWhite).drawImage(QRect(QPoint(), size), image);
                            painter.drawImage(
                                QRect(cell.left() + (cell.width() - scaled.width()) / 2,
                                      cell.top() + 1, scaled.width(), scaled.height()),
                                onWhite);
                        }
                    }
                }
            } else if (text.width() > 0) {
                QFont font = layout.fonts[0];
                QColor colour(Qt::black);
                // Only for a column the owner queries: the owner is sent NTEX_CELLFORMAT for the
                // cell. Its font is used only with kPrintFonts, and its colour only with
                // kPrintTextColours and EXF_TEXTCOLOR set. Every other cell prints in fonts[0] and
                // black.
                if (IsCellQueried(position)) {
                    ExInfo info = CellQuery(NTEX_CELLFORMAT, row, position);
                    if (SendExInfo(info)) {
                        if (m_print.flags & kPrintFonts) {
                            if (const QFont* answered = AnsweredFont(info, layout.fonts))
                                font = *answered;
                        }
                        if ((m_print.flags & kPrintTextColours) && (info.flags & EXF_TEXTCOLOR))
                            colour = info.textColor;
                    }
                }
                painter.save();
                painter.setClipRect(text);
                painter.setFont(font);
                painter.setPen(colour);
                const int format = m_pModel->Columns()[static_cast<std::size_t>(position)].format;
                painter.drawText(
                    text, int(ColumnAlignment(format) | Qt::AlignVCenter | Qt::TextSingleLine),
                    toQString(cellText));
                painter.restore();
            }
            // The separator is drawn in black for every cell, whichever branch ran, including
            // image cells and cells too narrow for text.
            painter.setPen(QPen(Qt::black, 0));
            painter.drawLine(right - 1, y, right - 1, y + lh - 1);
        }
        painter.setPen(QPen(Qt::black, 0));
        // The rule under each row; together with the header's lower rule, this closes the grid.
        painter.drawLine(pageLeft, y + lh, pageRight, y + lh);
    }

    // The footer line after the last row of the page.
    const QRect footer(pageLeft, y, layout.page.width(), lh);
    // Title, page number and date share one rectangle and are placed apart only by their left,
    // centre and right alignment.
    painter.setPen(QPen(Qt::black, 0));
    if ((m_print.flags & kPrintTitle) && !m_print.title.empty()) {
        painter.setFont(layout.fonts[1]);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         toQString(m_print.title));
    }
    painter.setFont(layout.fonts[0]);
    if (m_print.flags & kPrintPageNumber)
        painter.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::number(page));
    if (m_print.flags & kPrintDate) {
        const QDate today = QDate::currentDate();
        painter.drawText(
            footer, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
            QString::asprintf("%02d/%02d/%d", today.day(), today.month(), today.year()));
    }
    painter.restore();
}

// Full-page mode puts device coordinates at the paper's edge, so the list's own margins from
// OnBeginPrinting are the only ones. Returns false only when the painter cannot begin on the
// printer.
bool CGfxListView::PrintTo(QPrinter& printer) {
    printer.setFullPage(true);  // the margins are the list's own
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    OnBeginPrinting(printer);
    int from = 1, to = GetPrintPageCount();
    // A page range is used only when its first page is positive. Its end is clamped to the page
    // count and is never before its start: with 3 pages, a range of 2 to 9 prints pages 2 and 3,
    // and a range starting at 5 prints nothing.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, std::max(from, printer.toPage()));
    }
    for (int page = from; page <= to; ++page) {
        // A new page comes before each page after the first, so no blank page leads the output.
        if (page > from) printer.newPage();
        OnPrint(painter, page);
    }
    painter.end();
    // Called after the painter ends, so the fonts held for printing are released.
    OnEndPrinting();
    return true;
}

// Prints at high resolution only when the dialog is accepted; the result of PrintTo is not looked
// at.
void CGfxListView::FilePrint() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintTo(printer);
}

}  // namespace kelvo
