// SPDX-License-Identifier: GPL-3.0-or-later
// CCaptionBar: painting and mouse handling of the frame's own caption (see CaptionBar.h).
#include "app/CaptionBar.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <string_view>

#include "ResourceIds.h"
#include "app/ShellCommands.h"
#include "art/KelvoArt.h"
#include "art/QtText.h"
#include "kelvo/Texts.h"

namespace kelvo::app {

namespace {

constexpr int kFx = CCaptionBar::kFrameBorder;
constexpr int kFy = CCaptionBar::kFrameBorder;
constexpr int kCs = CCaptionBar::kButtonHeight;

// The pixel size of a caption picture at 1x (16x16 when the picture is missing).
QSize PictureSize(int id) {
    const art::Entry* entry = art::Find(art::Type::Bitmap, id);
    return entry ? entry->size : QSize(16, 16);
}

// A rectangle from its left, top, exclusive right and exclusive bottom.
QRect Edges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// Draws a picture stretched over `target` at the painter's pixel ratio; the painter clips what
// falls outside the device.
void DrawStretched(QPainter& painter, const QRect& target, int id) {
    const QImage image = art::Bitmap(id, painter.device()->devicePixelRatioF());
    if (!image.isNull()) painter.drawImage(target, image);
}

// The application icon at `pixels`: the drawing made for the smallest size that is at least as
// big (the largest drawing when none is), rendered from its source straight at `pixels`, so it is
// sharp at every size and pixel ratio instead of resampled from an image of another size.
QImage AppIconAt(QSize pixels) {
    const art::Entry* best = nullptr;
    for (const art::Entry& e : art::Entries()) {
        if (e.type != art::Type::Icon || e.id != res::IDI_APP) continue;
        const int w = e.size.width();
        if (!best)
            best = &e;
        else if (best->size.width() < pixels.width()
                     ? w > best->size.width()
                     : w >= pixels.width() && w < best->size.width())
            best = &e;
    }
    if (!best || pixels.isEmpty()) return {};
    return art::Render(*best, static_cast<qreal>(pixels.width()) / best->size.width());
}

bool IsButton(int code) {
    return code == CCaptionBar::kHitClose || code == CCaptionBar::kHitMaximize ||
           code == CCaptionBar::kHitMinimize || code == CCaptionBar::kHitSettings ||
           code == CCaptionBar::kHitHelp;
}

}  // namespace

CCaptionBar::CCaptionBar(Endpoints endpoints, QWidget* parent)
    : QWidget(parent), m_endpoints(std::move(endpoints)) {
    InstallPaintedButtonAccessibility();
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    WatchWindow();
}

CCaptionBar::~CCaptionBar() {
    if (m_watched && m_watched != this) m_watched->removeEventFilter(this);
}

std::array<QRect, CCaptionBar::kPartCount> CCaptionBar::PartRects(int windowWidth) {
    std::array<QRect, kPartCount> rects;
    // Close: its right edge 5 pixels inside the caption band, centred in the band's height.
    const QSize closeSize = PictureSize(res::IDB_CAPTION_CLOSE);
    const int top = kFy + (kCs - closeSize.height()) / 2;
    const int bottom = top + closeSize.height();
    const int closeRight = windowWidth - kFx - 5;
    rects[kClose] = Edges(closeRight - closeSize.width(), top, closeRight, bottom);
    // The others share the close button's top and bottom and hang off the maximize button's left
    // edge: minimize 2 pixels left of it, the gear 30 and the question mark 48.
    const auto leftOf = [&](int right, int id) {
        return Edges(right - PictureSize(id).width(), top, right, bottom);
    };
    rects[kMaximize] = leftOf(rects[kClose].left() - 2, res::IDB_CAPTION_MAXIMIZE);
    const int maximizeLeft = rects[kMaximize].left();
    rects[kMinimize] = leftOf(maximizeLeft - 2, res::IDB_CAPTION_MINIMIZE);
    rects[kSettings] = leftOf(maximizeLeft - 30, res::IDB_CAPTION_SETTINGS);
    rects[kHelp] = leftOf(maximizeLeft - 48, res::IDB_CAPTION_HELP);
    rects[kIcon] = QRect(kFx, kFy, kCs, kCs);
    return rects;
}

int CCaptionBar::HitTest(QPoint point) const {
    const std::array<QRect, kPartCount> rects = PartRects(width());
    if (rects[kClose].contains(point)) return kHitClose;
    if (rects[kMaximize].contains(point)) return kHitMaximize;
    if (rects[kMinimize].contains(point)) return kHitMinimize;
    if (rects[kSettings].contains(point)) return kHitSettings;
    if (rects[kHelp].contains(point)) return kHitHelp;
    if (rects[kIcon].contains(point)) return kHitSysMenu;
    if (point.x() < 0 || point.y() < 0 || point.x() >= width() || point.y() >= height())
        return kHitNowhere;
    if (point.x() < kFx || point.x() >= width() - kFx || point.y() < kFy) return kHitBorder;
    return kHitCaption;
}

void CCaptionBar::PaintBorders(QPainter& painter, QSize windowSize) {
    const int w = windowSize.width(), h = windowSize.height();
    // The side picture is squeezed into the left border and stretched far past the right edge,
    // the bottom picture stretched downwards from the bottom border; the device clips both.
    DrawStretched(painter, QRect(0, 0, kFx + 1, h), res::IDB_CAPTION_SIDE_BORDER);
    DrawStretched(painter, QRect(w - kFx, 0, w, h), res::IDB_CAPTION_SIDE_BORDER);
    DrawStretched(painter, QRect(0, h - kFy, w, h), res::IDB_CAPTION_BOTTOM_BORDER);
}

QSize CCaptionBar::sizeHint() const { return QSize(400, kHeight); }

bool CCaptionBar::WindowMaximized() const { return window()->isMaximized(); }

void CCaptionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    DrawStretched(painter, QRect(0, 0, w, kTitleHeight), res::IDB_CAPTION_BACKGROUND);
    PaintBorders(painter, QSize(w, std::max(window()->height(), height())));

    const std::array<QRect, kPartCount> rects = PartRects(w);
    const bool maximized = WindowMaximized();
    const auto button = [&](Part part, int hitCode, int normal, int hover) {
        DrawStretched(painter, rects[part], m_hover == hitCode ? hover : normal);
    };
    button(kClose, kHitClose, res::IDB_CAPTION_CLOSE, res::IDB_CAPTION_CLOSE_HOVER);
    if (maximized)
        button(kMaximize, kHitMaximize, res::IDB_CAPTION_RESTORE, res::IDB_CAPTION_RESTORE_HOVER);
    else
        button(kMaximize, kHitMaximize, res::IDB_CAPTION_MAXIMIZE, res::IDB_CAPTION_MAXIMIZE_HOVER);
    button(kMinimize, kHitMinimize, res::IDB_CAPTION_MINIMIZE, res::IDB_CAPTION_MINIMIZE_HOVER);
    button(kSettings, kHitSettings, res::IDB_CAPTION_SETTINGS, res::IDB_CAPTION_SETTINGS_HOVER);
    button(kHelp, kHitHelp, res::IDB_CAPTION_HELP, res::IDB_CAPTION_HELP_HOVER);

    const QRect icon = rects[kIcon];
    const qreal dpr = painter.device()->devicePixelRatioF();
    painter.drawImage(icon,
                      AppIconAt(QSize(qRound(icon.width() * dpr), qRound(icon.height() * dpr))));

    // The title: from 4 pixels right of the icon, top-aligned, one line, in the default colour.
    painter.setPen(Qt::black);
    painter.drawText(Edges(icon.x() + icon.width() + 4, kFy + 4, 400, kCs + 60),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                     window()->windowTitle());
}

void CCaptionBar::SetHover(int code) {
    if (!IsButton(code)) code = 0;
    if (code == m_hover) return;
    m_hover = code;
    update();
}

void CCaptionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = false;
    m_manualMove = false;
    const int code = HitTest(event->position().toPoint());
    if (IsButton(code) || code == kHitSysMenu) {
        PressButton(code);
    } else if (code == kHitCaption) {
        // The move starts on the first pointer move, so a double-click still reaches us.
        m_pressed = true;
        m_pressOffset = event->globalPosition().toPoint() - window()->pos();
    }
}

void CCaptionBar::PressButton(int code) {
    switch (code) {
        case kHitSettings:
            OpenServicePage(m_endpoints, Endpoints::kSettingsPagePath);
            break;
        case kHitHelp:
            OpenServicePage(m_endpoints, Endpoints::kHelpPagePath);
            break;
        case kHitClose:
            emit closeClicked();
            break;
        case kHitMaximize:
            emit maximizeRestoreClicked();
            break;
        case kHitMinimize:
            emit minimizeClicked();
            break;
        case kHitSysMenu: {
            const QRect icon = PartRect(kIcon);
            ShowWindowMenu(mapToGlobal(QPoint(icon.left(), icon.top() + icon.height())));
            break;
        }
        default:
            break;
    }
}

std::vector<PaintedButton> CCaptionBar::AccessibleButtons() {
    const std::array<QRect, kPartCount> rects = PartRects(width());
    const auto button = [&](std::string_view name, Part part, int code) {
        return PaintedButton{toQString(name), rects[part], [this, code] { PressButton(code); }};
    };
    // In reading order, left to right.
    return {button(text::kCaptionWindowMenu, kIcon, kHitSysMenu),
            button(text::kCaptionHelp, kHelp, kHitHelp),
            button(text::kCaptionSettings, kSettings, kHitSettings),
            button(text::kCaptionMinimize, kMinimize, kHitMinimize),
            button(WindowMaximized() ? text::kCaptionRestore : text::kCaptionMaximize, kMaximize,
                   kHitMaximize),
            button(text::kCaptionClose, kClose, kHitClose)};
}

void CCaptionBar::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        if (WindowMaximized()) return;  // a maximized frame stays where it is
        if (!m_manualMove) {
            QWindow* handle = window()->windowHandle();
            if (handle && handle->startSystemMove()) {
                // The desktop moves the window now and keeps the button's release to itself.
                m_pressed = false;
                return;
            }
            m_manualMove = true;
        }
        window()->move(event->globalPosition().toPoint() - m_pressOffset);
        return;
    }
    SetHover(HitTest(event->position().toPoint()));
}

void CCaptionBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        m_manualMove = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void CCaptionBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click does nothing else: a button acted on the first press.
    m_pressed = false;
    m_manualMove = false;
    if (event->button() == Qt::LeftButton && HitTest(event->position().toPoint()) == kHitCaption)
        emit maximizeRestoreClicked();
}

void CCaptionBar::contextMenuEvent(QContextMenuEvent* event) {
    const int code = HitTest(event->pos());
    if (code == kHitCaption || code == kHitSysMenu) ShowWindowMenu(event->globalPos());
}

void CCaptionBar::leaveEvent(QEvent* event) {
    SetHover(0);
    QWidget::leaveEvent(event);
}

void CCaptionBar::showEvent(QShowEvent* event) {
    WatchWindow();
    QWidget::showEvent(event);
}

bool CCaptionBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watched) {
        switch (event->type()) {
            case QEvent::WindowStateChange:
            case QEvent::WindowTitleChange:
            case QEvent::ActivationChange:
                update();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CCaptionBar::WatchWindow() {
    QWidget* top = window();
    if (top == m_watched) return;
    if (m_watched && m_watched != this) m_watched->removeEventFilter(this);
    m_watched = top;
    if (top != this) top->installEventFilter(this);
}

void CCaptionBar::ShowWindowMenu(QPoint globalPos) {
    const bool maximized = WindowMaximized();
    QMenu menu(this);
    auto add = [&](std::string_view caption, auto signal) {
        QAction* action = menu.addAction(toQString(caption));
        connect(action, &QAction::triggered, this, signal);
        return action;
    };
    add(text::kWindowMenuRestore, &CCaptionBar::maximizeRestoreClicked)->setEnabled(maximized);
    add(text::kWindowMenuMinimize, &CCaptionBar::minimizeRequested);
    add(text::kWindowMenuMaximize, &CCaptionBar::maximizeRestoreClicked)->setEnabled(!maximized);
    menu.addSeparator();
    menu.setDefaultAction(add(text::kWindowMenuClose, &CCaptionBar::closeClicked));
    menu.addSeparator();
    add(text::kWatchListTitle, &CCaptionBar::watchListRequested);
    add(text::kWindowMenuAbout, &CCaptionBar::aboutRequested);
    menu.exec(globalPos);
}

}  // namespace kelvo::app
