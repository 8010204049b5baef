// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxHeaderCtrl: header painting, sort arrow and the divider lock (see GfxHeaderCtrl.h).
#include "listview/GfxHeaderCtrl.h"

#include <QMouseEvent>
#include <QPainter>

#include "listview/GfxListDefs.h"
#include "listview/GfxListModel.h"
#include "listview/GfxListView.h"

namespace kelvo {
namespace {

// Half the width of a standard 32-pixel cursor: the zone around a fixed column's divider where
// the cursor stays an arrow.
constexpr int kHalfCursorWidth = 16;

}  // namespace

CGfxHeaderCtrl::CGfxHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Qt's defaults would turn zero-width data columns into visible ones, stretch the last
    // column and draw Qt's own sort indicator; the list decides all three itself.
    setMinimumSectionSize(0);
    setStretchLastSection(false);
    setSortIndicatorShown(false);
    // Mouse tracking lets mouseMoveEvent see moves while no button is pressed, which the arrow
    // cursor near a fixed divider needs.
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionsMovable(true);
    setMouseTracking(true);
    // Every width change passes through OnSectionResized, which enforces the minimum width during
    // drags.
    connect(this, &QHeaderView::sectionResized, this, &CGfxHeaderCtrl::OnSectionResized);
    // Resize modes are set per section, so each change in the section count applies them again.
    connect(this, &QHeaderView::sectionCountChanged, this,
            [this](int, int) { UpdateResizeModes(); });
}

// Returns the previous sort column. The direction is also kept in the direction mask under the
// column's id bit, so each column keeps its last direction.
int CGfxHeaderCtrl::SetSortImage(int position, bool ascending) {
    const int previous = m_nSortColumn;
    m_nSortColumn = position;
    m_bSortAscending = ascending;
    const std::uint32_t bit = ColumnBit(ColumnIdOf(position));
    if (ascending)
        m_dwDirectionMask |= bit;
    else
        m_dwDirectionMask &= ~bit;
    viewport()->update();
    return previous;
}

void CGfxHeaderCtrl::AddMasks(std::uint32_t direction, std::uint32_t noArrow,
                              std::uint32_t fixedWidth) {
    // The masks are only ORed, never cleared here; the resize modes follow the new fixed-width
    // bits at once.
    m_dwDirectionMask |= direction;
    m_dwNoArrowMask |= noArrow;
    m_dwFixedWidthMask |= fixedWidth;
    UpdateResizeModes();
}

void CGfxHeaderCtrl::UpdateResizeModes() {
    for (int i = 0; i < count(); ++i)
        setSectionResizeMode(i, IsFixedWidth(i) ? QHeaderView::Fixed : QHeaderView::Interactive);
}

void CGfxHeaderCtrl::SetDragEnabled(bool enabled) { setSectionsMovable(enabled); }

ColumnId CGfxHeaderCtrl::ColumnIdOf(int logicalIndex) const {
    const QVariant id =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal, CGfxListModel::kColumnIdRole)
                : QVariant();
    // With no model, or no id in the model, the logical index serves as the id: section 3 is id 3.
    return ColumnId{id.isValid() ? id.toInt() : logicalIndex};
}

bool CGfxHeaderCtrl::IsFixedWidth(int logicalIndex) const {
    return (m_dwFixedWidthMask & ColumnBit(ColumnIdOf(logicalIndex))) != 0;
}

bool CGfxHeaderCtrl::IsResizeAllowedAt(int x) const {
    // Dividers are walked in visual order from the scroll offset. The right edge of each shown
    // section is its divider, and hidden sections add no width.
    int right = -offset();
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical)) continue;
        right += sectionSize(logical);
        // Both bounds are exclusive: for a fixed column whose divider is at x 100, x from 85 to
        // 115 is refused.
        if (IsFixedWidth(logical) && x > right - kHalfCursorWidth && x < right + kHalfCursorWidth)
            return false;
    }
    return true;
}

void CGfxHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const int format =
        model() ? model()
                      ->headerData(logicalIndex, Qt::Horizontal, CGfxListModel::kColumnFormatRole)
                      .toInt()
                : 0;
    // The sort column is drawn by the header even when its format does not ask for it.
    if (!(format & CGfxListView::kHeaderOwnerDraw) && logicalIndex != m_nSortColumn) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(rect, palette().color(QPalette::Button));

    const QFontMetrics fm(font());
    // s is two space widths and serves as the unit for the margins and the arrow: a 4-pixel space
    // gives s = 8.
    const int s = 2 * fm.horizontalAdvance(QLatin1Char(' '));
    const QString text =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString().left(255)
                : QString();
    const Qt::Alignment align = ColumnAlignment(format);

    // Edges as exclusive coordinates, as the arrow geometry counts them.
    int left = rect.left(), top = rect.top();
    int right = left + rect.width(), bottom = top + rect.height();
    // A pressed section's text moves 1 pixel right and 2 pixels down, which looks like a pushed
    // button.
    if (logicalIndex == m_nPressedSection) {
        left += 1, right += 1, top += 2, bottom += 2;
    }
    const bool sorted = logicalIndex == m_nSortColumn;
    // The sort column gives up 3s on the right for the arrow, and every column gets an s margin on
    // each side. With a width of 100 and s of 8, a sorted column's text gets 60 pixels.
    if (sorted) right -= 3 * s;
    left += s;
    right -= s;
    // A section too narrow for text still gets its arrow.
    if (right > left && bottom > top) {
        const QRect textRect(left, top, right - left, bottom - top);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                          fm.elidedText(text, Qt::ElideRight, textRect.width()));
    }

    if (sorted && !(m_dwNoArrowMask & ColumnBit(ColumnIdOf(logicalIndex)))) {
        // The arrow is placed from the unshifted rectangle, so it does not move while the section
        // is pressed. With s = 8 it spans from r-22 to r-12.
        const int r = rect.left() + rect.width(), b = rect.top() + rect.height();
        const int y0 = rect.top();
        const QPen light(palette().color(QPalette::Light), 1);
        const QPen shadow(palette().color(QPalette::Dark), 1);
        if (m_bSortAscending) {  // pointing up
            painter->setPen(light);
            painter->drawLine(r - 2 * s, y0 + s - 1, r - 3 * s / 2, b - s);
            painter->drawLine(r - 3 * s / 2, b - s, r - 5 * s / 2 - 2, b - s);
            painter->setPen(shadow);
            painter->drawLine(r - 5 * s / 2 - 1, b - s - 1, r - 2 * s, y0 + s - 2);
        } else {  // pointing down
            painter->setPen(light);
            painter->drawLine(r - 3 * s / 2, y0 + s - 1, r - 2 * s - 1, b - s + 1);
            painter->setPen(shadow);
            painter->drawLine(r - 2 * s - 1, b - s, r - 5 * s / 2 - 1, y0 + s - 1);
            painter->drawLine(r - 5 * s / 2 - 1, y0 + s - 1, r - 3 * s / 2, y0 + s - 1);
        }
    }
    painter->restore();
}

void CGfxHeaderCtrl::mousePressEvent(QMouseEvent* event) {
    // Qt shows the split cursor over a divider that can be dragged. Near a fixed divider
    // mouseMoveEvent has set the arrow, so a press there does not count as on a divider.
    const bool onDivider = testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::SplitHCursor;
    if (event->button() == Qt::LeftButton) {
        // Set on every left press, so OnSectionResized refuses only widths made by the user and
        // never those set by code.
        m_bUserDrag = true;
        if (onDivider) {
            // Beginning to drag a divider: the list takes the focus.
            if (parentWidget()) parentWidget()->setFocus(Qt::MouseFocusReason);
        } else {
            // This is -1 when the press is past the last section; paintSection compares against it
            // to shift the pressed text.
            m_nPressedSection = logicalIndexAt(event->position().toPoint());
            viewport()->update();
        }
    }
    QHeaderView::mousePressEvent(event);
}

void CGfxHeaderCtrl::mouseMoveEvent(QMouseEvent* event) {
    // While a button is held, the cursor is left as it is, so a drag that is already running keeps
    // its cursor.
    if (event->buttons() != Qt::NoButton) {
        QHeaderView::mouseMoveEvent(event);
        return;
    }
    m_bResizeAllowed = IsResizeAllowedAt(event->position().toPoint().x());
    // The arrow is unset before the base handler runs so that Qt can choose its own cursor. It is
    // set again afterwards, which overrides Qt's split cursor near a fixed divider.
    if (m_bResizeAllowed && m_bArrowCursorSet) {
        unsetCursor();
        m_bArrowCursorSet = false;
    }
    QHeaderView::mouseMoveEvent(event);
    if (!m_bResizeAllowed) {
        setCursor(Qt::ArrowCursor);
        m_bArrowCursorSet = true;
    }
}

void CGfxHeaderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs before the flag is cleared, so a resize that it makes on release still
    // counts as a user drag.
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_bUserDrag = false;
        if (m_nPressedSection != -1) {
            m_nPressedSection = -1;
            viewport()->update();
        }
    }
}

void CGfxHeaderCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    m_bResizeAllowed = IsResizeAllowedAt(event->position().toPoint().x());
    // Qt sizes a column to its contents on a double click at a divider; next to a fixed column's
    // divider the event is consumed here instead.
    if (!m_bResizeAllowed) {
        event->accept();  // no auto-size next to a fixed column's divider
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

void CGfxHeaderCtrl::leaveEvent(QEvent* event) {
    // The cursor set here is taken back when the mouse leaves, so it does not stay stuck on the
    // header.
    if (m_bArrowCursorSet) {
        unsetCursor();
        m_bArrowCursorSet = false;
    }
    QHeaderView::leaveEvent(event);
}

void CGfxHeaderCtrl::OnSectionResized(int logicalIndex, int oldSize, int newSize) {
    // A user drag may not make a column other than the first narrower than 16 pixels: the
    // change is refused and the column keeps its width.
    if (m_bRefusing || !m_bUserDrag || newSize >= kMinDragWidth || visualIndex(logicalIndex) == 0)
        return;
    m_bRefusing = true;
    resizeSection(logicalIndex, oldSize);
    m_bRefusing = false;
}

}  // namespace kelvo
