// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxListView painting: the empty list's text and every row, cell by cell, with the owner's row
// colours and pictures (see GfxListView.h for what a row shows).
#include <QApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>

#include "art/KelvoArt.h"
#include "art/QtText.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListModel.h"
#include "listview/GfxListView.h"
#include "listview/GfxRowPresenter.h"
#include "listview/GfxSortKeys.h"

namespace kelvo {
namespace {

// The rows keep their own colours on every theme.
const QColor kOddRow(255, 255, 255);
const QColor kEvenRow(216, 216, 216);
const QColor kGrid(192, 192, 192);
const QColor kBlack(0, 0, 0);
const QColor kButtonText(0, 0, 0);
const QColor kHighlightText(255, 255, 255);
const QColor kTrendUp(220, 0, 0);
const QColor kTrendDown(0, 150, 0);

// A very long text is cut before it is converted: a cell never shows more than this.
constexpr std::size_t kMaxShownBytes = 4096;

std::string_view Shown(std::string_view text) {
    if (text.size() <= kMaxShownBytes) return text;
    // Cut at a character start, never between the two bytes of a character.
    std::size_t i = 0;
    while (i < kMaxShownBytes) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t n = (b >= 0x81 && b <= 0xFE) ? 2 : 1;
        if (i + n > kMaxShownBytes) break;
        i += n;
    }
    return text.substr(0, i);
}

// One line of text in `rect` at the vertical position `top` of its line box: aligned
// horizontally, cut with a trailing ellipsis when `elide` and it is too wide.
void DrawLineAt(QPainter& p, const QRect& rect, int top, Qt::Alignment align, QString text,
                bool elide) {
    const QFontMetrics fm = p.fontMetrics();
    int width = fm.horizontalAdvance(text);
    if (elide && width > rect.width()) {
        text = fm.elidedText(text, Qt::ElideRight, std::max(0, rect.width()));
        width = fm.horizontalAdvance(text);
    }
    int x = rect.left();
    if (align & Qt::AlignRight)
        x = rect.left() + rect.width() - width;
    else if (align & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width) / 2;
    p.drawText(QPoint(x, top + fm.ascent()), text);
}

int CentredTop(const QRect& rect, const QFontMetrics& fm) {
    return rect.top() + (rect.height() - fm.height()) / 2;
}

// The owner's trend marker: a small filled triangle pointing up (red) or down (green), its right
// edge at `right`, centred on the text line that starts at `lineTop`.
void DrawTrendMarker(QPainter& p, int trend, int right, int lineTop, const QFontMetrics& fm) {
    constexpr int kWidth = 7, kHeight = 4;
    const int left = right - kWidth;
    const int top = lineTop + (fm.height() - kHeight) / 2;
    QPolygon triangle;
    if (trend > 0)
        triangle << QPoint(left, top + kHeight) << QPoint(left + kWidth, top + kHeight)
                 << QPoint(left + kWidth / 2, top);
    else
        triangle << QPoint(left, top) << QPoint(left + kWidth, top)
                 << QPoint(left + kWidth / 2, top + kHeight);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(trend > 0 ? kTrendUp : kTrendDown);
    p.drawPolygon(triangle);
    p.restore();
}

// The dotted focus frame: every other pixel of the rectangle's edge inverted.
void DrawFocusFrame(QPainter& p, const QRect& r) {
    if (r.width() <= 0 || r.height() <= 0) return;
    QPolygon dots;
    const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    for (int x = l; x <= rr; ++x) {
        if (((x + t) & 1) == 0) dots << QPoint(x, t);
        if (b != t && ((x + b) & 1) == 0) dots << QPoint(x, b);
    }
    for (int y = t + 1; y < b; ++y) {
        if (((l + y) & 1) == 0) dots << QPoint(l, y);
        if (rr != l && ((rr + y) & 1) == 0) dots << QPoint(rr, y);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (p.paintEngine() && p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(QColor(255, 255, 255), 0));
    } else {
        p.setPen(QPen(kBlack, 0));
    }
    p.drawPoints(dots);
    p.restore();
}

// An image of a cut or highlighted row: its drawn pixels half mixed with `colour`.
QImage Blended(const QImage& image, const QColor& colour) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.setOpacity(0.5);
    p.fillRect(out.rect(), colour);
    return out;
}

}  // namespace

void CGfxListView::paintEvent(QPaintEvent* event) {
    m_rcPaintClip = event->rect();
    if (GetItemCount() == 0) {
        QPainter painter(viewport());
        PaintEmptyState(painter);
        return;
    }
    QTreeView::paintEvent(event);
}

void CGfxListView::PaintEmptyState(QPainter& painter) {
    // In the viewport the header is already above; the text starts 2 pixels below it.
    QRect rect = viewport()->rect();
    rect.setTop(rect.top() + 2);
    rect.setBottom(rect.bottom() + 20);
    painter.fillRect(rect, RowTextBkColor());
    painter.setFont(m_fonts[0]);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     toQString(m_strEmptyText));
}

void CGfxListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    PaintRow(*painter, index.row(), option.rect.top());
}

const QImage& CGfxListView::Picture(int id, qreal ratio) const {
    // Rendered from the SVG once per screen scale, never per paint.
    if (ratio != m_pictureRatio) {
        m_pictures.clear();
        m_pictureRatio = ratio;
    }
    auto it = m_pictures.find(id);
    if (it == m_pictures.end()) it = m_pictures.insert(id, art::Bitmap(id, ratio));
    return *it;
}

std::string_view CGfxCellCanvas::Text(int cell) const {
    return m_list.GetItemText(m_row, cell);
}

int CGfxCellCanvas::PictureWidth(int id) const {
    const qreal ratio = m_painter.device() ? m_painter.device()->devicePixelRatioF() : 1.0;
    return qRound(m_list.Picture(id, ratio).deviceIndependentSize().width());
}

void CGfxCellCanvas::DrawPicture(int id, int x) const {
    m_list.DrawPicture(m_painter, id, x, m_cell.top(), m_cell.height(), m_under);
}

void CGfxListView::DrawPicture(QPainter& p, int id, int x, int cellTop, int cellHeight,
                               const QColor& under) const {
    const QImage& image = Picture(id, p.device() ? p.device()->devicePixelRatioF() : 1.0);
    if (image.isNull()) return;  // a picture that cannot be loaded is not drawn
    const QSizeF size = image.deviceIndependentSize();
    const QPointF at(x, cellTop + (cellHeight - qRound(size.height())) / 2);
    if (p.paintEngine() && p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
        // White leaves the row's colour: picture AND what is under it.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.drawImage(at, image);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    // A surface without raster operations: the same AND, with the row's colour.
    QImage combined = image.convertToFormat(QImage::Format_RGB32);
    const QRgb c = under.rgb() | 0xFF000000u;
    for (int y = 0; y < combined.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(combined.scanLine(y));
        for (int i = 0; i < combined.width(); ++i) line[i] &= c;
    }
    p.drawImage(at, combined);
}

void CGfxListView::PaintRow(QPainter& p, int row, int top) const {
    const int cellHeight = m_nRowHeight;  // the row without its band
    const int rowLeft = -horizontalOffset();
    const int rowWidth = m_pHeader->length();
    const QRect rowRect(rowLeft, top, rowWidth, cellHeight);
    const QRect clip = m_rcPaintClip.isValid() ? m_rcPaintClip : viewport()->rect();
    const int clipRight = clip.left() + clip.width();  // exclusive

    const unsigned state = m_pModel->State(row);
    const bool focusedRow = GetFocusedItem() == row;
    // A popup menu opened from the list (the row menu) leaves the list its focus, as far as the
    // look of the selection goes.
    const bool listFocus = hasFocus() || (QApplication::activePopupWidget() != nullptr &&
                                          window()->focusWidget() == this);
    const bool selected = (listFocus || m_bShowSelectionAlways) &&
                          selectionModel()->isRowSelected(row, QModelIndex());
    const bool highlighted = selected || (state & GLIS_DROPHILITED);
    const bool cellFocus = (m_dwStyle & GLS_CELLFOCUS) != 0;
    const QColor textBk = RowTextBkColor();

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPen gridPen(kGrid, 0);
    QColor rowTextColour = highlighted ? kHighlightText : kButtonText;

    QColor fill = row % 2 ? kOddRow : kEvenRow;
    if (m_pRowPresenter) fill = m_pRowPresenter->RowColour(*this, row).value_or(fill);
    p.fillRect(rowRect, fill);
    if (highlighted) {
        fill = m_crSelection;
        p.fillRect(rowRect, fill);
    }

    // Row images: the state image at the row's corner, the small image before the label.
    // Images of a cut row are half mixed with the background colour, of a highlighted row with
    // the selection colour.
    auto rowImage = [&](const QImage& image) {
        if (highlighted) return Blended(image, m_crSelection);
        if (state & GLIS_CUT)
            return Blended(image, m_crBk.isValid() ? m_crBk : QColor(255, 255, 255));
        return image;
    };
    const int stateImage = static_cast<int>((state & GLIS_STATEIMAGEMASK) >> 12);
    if (stateImage > 0 && stateImage - 1 < m_stateImages.size())
        p.drawImage(QPoint(rowLeft, top), rowImage(m_stateImages[stateImage - 1]));

    // One cell-format record for the row; each queried cell sets its column and clears the
    // previous answer's flags and marker.
    ExInfo info = CellQuery(NTEX_CELLFORMAT, row, -1);
    const QFont* font = &m_fonts[0];
    QColor textColour = rowTextColour;
    bool answeredColour = false;
    int trendMarker = 0;  // the owner's answers for the cell being drawn
    bool twoLines = false;
    auto format = [&](int position) {
        trendMarker = 0;
        twoLines = false;
        if (!IsCellQueried(position)) return;
        info.flags = 0;
        info.trendMarker = 0;
        info.code = NTEX_CELLFORMAT;
        info.columnId = GetColumnId(position);
        if (!const_cast<CGfxListView*>(this)->SendExInfo(info)) return;
        trendMarker = info.trendMarker;
        twoLines = (info.flags & EXF_TWOLINES) != 0;
        const QFont* answered = AnsweredFont(info, m_fonts);
        font = answered ? answered : &m_fonts[0];
        if (info.flags & EXF_TEXTCOLOR) {
            textColour = info.textColor;
            answeredColour = true;
        }
    };

    const int columns = m_pHeader->count();
    int cellLeft = rowLeft;
    if (columns > 0) {
        // The first column.
        const int position = m_pHeader->logicalIndex(0);
        const int width = m_pHeader->sectionSize(position);
        const int format0 = m_pModel->Columns()[static_cast<std::size_t>(position)].format;
        const QRect label(rowLeft, top, width, cellHeight);
        const QRect textRect(label.left() + 2, top, label.width() - m_nStateImageWidth - 4,
                             cellHeight);
        font = &m_fonts[0];
        textColour = rowTextColour;
        format(position);
        if (cellFocus && m_nFocusColumn == position && focusedRow) {
            if (!answeredColour) textColour = kButtonText;
            if (textRect.width() > 4) p.fillRect(textRect, textBk);
        }
        if (label.width() > 0 && label.intersects(clip)) {
            const std::string_view text = GetItemText(row, position);
            if ((m_dwStyle & GLS_IMAGECELLS) &&
                (m_masks.image & ColumnBit(GetColumnId(position)))) {
                const int image = ReadLeadingInt(text);
                if (image >= 0 && image < m_cellImages.size())
                    p.drawImage(textRect.topLeft(), rowImage(m_cellImages[image]));
            } else {
                p.setFont(*font);
                p.setPen(textColour);
                DrawLineAt(p, textRect, CentredTop(textRect, p.fontMetrics()),
                           ColumnAlignment(format0), toQString(Shown(text)), false);
            }
        }
        if (m_pRowPresenter && label.width() > 0 && label.intersects(clip))
            m_pRowPresenter->PaintCellPictures(
                CGfxCellCanvas(p, *this, row, position, label, fill));
        if (answeredColour && !(m_dwStyle & GLS_EXINFOROW)) textColour = rowTextColour;
        if (m_dwStyle & GLS_VGRID) {
            p.setPen(gridPen);
            const int x = textRect.left() + textRect.width() - 1;
            p.drawLine(x, top, x, top + cellHeight - 1);
        }
        cellLeft = rowLeft + width;
    }

    for (int visual = 1; visual < columns; ++visual) {
        const int position = m_pHeader->logicalIndex(visual);
        const int width = m_pHeader->sectionSize(position);
        const QRect cell(cellLeft, top, width, cellHeight);
        cellLeft += width;
        if (cell.left() >= clipRight) break;  // only cells in the exposed area
        if (width <= 0 || !cell.intersects(clip)) continue;

        const std::string_view text = GetItemText(row, position);
        const bool focusCell = cellFocus && position == m_nFocusColumn && focusedRow;
        if (text.empty()) {
            if (focusCell) p.fillRect(cell, textBk);
        } else {
            const QRect textRect = cell.adjusted(6, 0, -6, 0);
            const int format0 = m_pModel->Columns()[static_cast<std::size_t>(position)].format;
            const Qt::Alignment align = ColumnAlignment(format0);

            textColour = focusCell ? kButtonText : kBlack;
            format(position);
            p.setFont(*font);
            p.setPen(textColour);
            if ((m_dwStyle & GLS_IMAGECELLS) &&
                (m_masks.image & ColumnBit(GetColumnId(position)))) {
                const int image = ReadLeadingInt(text);
                if (image >= 0 && image < m_cellImages.size()) {
                    const QImage img = rowImage(m_cellImages[image]);
                    const QSize size = img.deviceIndependentSize().toSize() - QSize(0, 1);
                    p.drawImage(QRect(textRect.left() + (textRect.width() - size.width()) / 2,
                                      textRect.top() + (textRect.height() - size.height()) / 2,
                                      size.width(), size.height()),
                                img);
                }
            } else {
                const QFontMetrics fm = p.fontMetrics();
                const std::size_t cr = text.find('\r');
                int firstTop = CentredTop(textRect, fm);
                if (twoLines && cr != std::string_view::npos) {
                    // Two lines: the second at the bottom, the first centred, but never lower
                    // than the line above the second, so the two never overlap.
                    const std::string_view first = text.substr(0, cr);
                    const std::string_view second =
                        cr + 2 <= text.size() ? text.substr(cr + 2) : std::string_view();
                    const int secondTop = textRect.top() + textRect.height() - fm.height();
                    firstTop = std::min(firstTop, secondTop - fm.height());
                    DrawLineAt(p, textRect, firstTop, align, toQString(Shown(first)), true);
                    DrawLineAt(p, textRect, secondTop, align, toQString(Shown(second)), true);
                } else {
                    DrawLineAt(p, textRect, firstTop, align, toQString(Shown(text)), true);
                }
                if (trendMarker != 0)
                    DrawTrendMarker(p, trendMarker, textRect.left() + textRect.width(), firstTop,
                                    fm);
            }
            if (answeredColour || (m_nFocusColumn >= 0 && focusedRow)) textColour = rowTextColour;
        }
        if (m_pRowPresenter)
            m_pRowPresenter->PaintCellPictures(CGfxCellCanvas(p, *this, row, position, cell, fill));
        if (m_dwStyle & GLS_VGRID) {
            p.setPen(gridPen);
            const int x = cell.left() + cell.width() - 1;
            p.drawLine(x, top, x, top + cellHeight - 1);
        }
    }

    // The owner draws into `rect` of the row (its band or its bottom edge); whatever it does to
    // the painter is undone afterwards.
    auto ownerDraw = [&](int code, const QRect& rect) {
        ExInfo query = CellQuery(code, row, -1);
        query.dc = &p;
        query.rect = rect;
        p.save();
        const int answer = const_cast<CGfxListView*>(this)->SendExInfo(query);
        p.restore();
        return answer;
    };

    if (m_nAutoPreviewHeight > 0) {
        const QRect band(rowLeft, top + cellHeight, rowWidth, m_nAutoPreviewHeight);
        p.fillRect(band, textBk);
        p.setFont(m_fonts[0]);
        ownerDraw(NTEX_AUTOPREVIEW, band);
        p.setPen(gridPen);
        const int y = band.top() + band.height() - 1;
        if (rowWidth >= 2) p.drawLine(rowLeft, y, rowLeft + rowWidth - 2, y);
    }

    bool rowEndDrawn = false;
    if (m_dwStyle & GLS_ROWENDHOOK) rowEndDrawn = ownerDraw(NTEX_ROWEND, rowRect) != 0;
    if (!rowEndDrawn && (m_dwStyle & GLS_HGRID) && rowWidth > 0) {
        p.setPen(gridPen);
        const int y = top + cellHeight - 1;
        p.drawLine(rowLeft, y, rowLeft + rowWidth - 1, y);
    }

    if (focusedRow) DrawFocusFrame(p, QRect(rowLeft, top, rowWidth, cellHeight - 1));
    p.restore();
}

}  // namespace kelvo
