// SPDX-License-Identifier: GPL-3.0-or-later
// CMainFrame: layout, navigation, result windows, status bar and the frame's keys.
#include "app/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>
#include <utility>

#include "ResourceIds.h"
#include "app/AboutDlg.h"
#include "app/CaptionBar.h"
#include "app/ChildFrame.h"
#include "app/DropNotifier.h"
#include "app/FloatWnd.h"
#include "app/HeaderToolbar.h"
#include "app/ShellCommands.h"
#include "app/TestView.h"
#include "app/TrayIcon.h"
#include "app/TrueColorToolBar.h"
#include "app/WatchRounds.h"
#include "app/WatchView.h"
#include "app/WindowColours.h"
#include "art/KelvoArt.h"
#include "art/QtText.h"
#include "kelvo/Texts.h"
#include "listview/GfxListView.h"
#include "search/DropNotification.h"

namespace kelvo::app {

namespace {

// The rebar's background. It is shared by the address row only; the tab bar and the result area
// keep their own palettes.
constexpr QColor kRebarBackground{239, 237, 223};
constexpr QColor kStatusBackground{52, 90, 156};
constexpr int kAddressHeight = 24;
// The bar's left edge is derived: a row margin of 4, plus a label of 50 − 2 × 4 = 42, plus a
// spacing of 4, puts it at 4 + 42 + 4 = 50.
constexpr int kAddressLeft = 50;  // where the address bar starts in its row, after "地址:"
constexpr int kRowMargin = 4;

// Fills `widget` with `background` (its own colour on every theme).
void SetBackground(QWidget* widget, const QColor& background) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    widget->setPalette(palette);
    // Without auto-fill the palette's Window colour is never painted behind the widget, so the
    // colour set above would not show.
    widget->setAutoFillBackground(true);
}

}  // namespace

// m_tabs is declared before m_viewManager, so it is built first and `*m_tabs` is valid here.
// Reordering those two members would hand the manager a null tab bar.
CMainFrame::CMainFrame(Endpoints endpoints, SearchSettings settings, QWidget* parent)
    : QMainWindow(parent),
      m_endpoints(std::move(endpoints)),
      m_settings(std::move(settings)),
      m_tabs(new CMyWindowTab),
      m_viewManager(*m_tabs) {
    // Closing a result window hands its stopped workers to this joiner and returns at once; the
    // frame and its windows hold it, so it joins the last of them when the program ends.
    if (!m_settings.workerJoiner) m_settings.workerJoiner = std::make_shared<WorkerJoiner>();
    setWindowTitle(QStringLiteral("Kelvo"));
    setWindowIcon(art::AppIcon());
    // The order matters. BuildLayout makes m_topBars, m_toolbarPlace and m_address, which
    // BuildShell fills. BuildShell makes m_caption and m_shell, which BuildWatch connects to.
    // Placement comes last, once everything is built.
    BuildLayout();
    BuildShell();
    BuildWatch();
    BindShortcuts();
    PlaceOnScreen(0);
}

CMainFrame::~CMainFrame() {
    // This repeats closeEvent's steps, so a frame destroyed without being closed still stops its
    // rounds and ends every search. After a close, m_children is already empty and the loop does
    // nothing.
    m_watchRounds->Stop();
    m_tray->Remove();
    while (!m_children.empty()) CloseResultWindow(m_children.back());
}

QRect CMainFrame::FrameGeometry(const QRect& screen, int cascade) {
    // Worked example for a 1920×1080 screen at (0, 0): the frame is 1344×756, centred at (288,
    // 162). From the centre, min(1919 − 1631, 1079 − 917) / 30 = 5 steps fit. From the corner,
    // min(576, 324) / 30 + 1 = 11 steps fit.
    const int width = screen.width() * 70 / 100;
    const int height = screen.height() * 70 / 100;
    const QRect centred(screen.x() + screen.width() / 2 - width / 2,
                        screen.y() + screen.height() / 2 - height / 2, width, height);
    // Steps that fit from the centre, then from the top-left corner (at least one place each).
    const int fromCentre =
        std::min(screen.right() - centred.right(), screen.bottom() - centred.bottom()) /
        kCascadeStep;
    const int fromCorner =
        std::min(screen.width() - width, screen.height() - height) / kCascadeStep + 1;
    // Continuing that example, cascades 0 to 5 stay centred-and-shifted. Cascade 6 gives (6 − 5 −
    // 1) % 11 = 0, which is the screen's top-left corner. Cascades 6 to 16 then step down from
    // there, and cascade 17 wraps back to the corner.
    if (cascade <= fromCentre)
        return centred.translated(cascade * kCascadeStep, cascade * kCascadeStep);
    const int step = (cascade - fromCentre - 1) % fromCorner * kCascadeStep;
    return {screen.x() + step, screen.y() + step, width, height};
}

void CMainFrame::PlaceOnScreen(int cascade) {
    // With no primary screen the geometry is left untouched.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(FrameGeometry(screen->availableGeometry(), cascade));
}

void CMainFrame::BuildLayout() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // This layout holds the header bar, which is added by BuildShell.
    m_topBars = new QVBoxLayout;
    m_topBars->setSpacing(0);
    column->addLayout(m_topBars);

    // The rebar: the address row, then the tab row.
    auto* addressRow = new QWidget;
    SetBackground(addressRow, kRebarBackground);
    auto* row = new QHBoxLayout(addressRow);
    row->setContentsMargins(kRowMargin, 2, 2, 2);
    row->setSpacing(kRowMargin);
    auto* label = new QLabel(toQString(text::kAddressLabel));
    label->setFont(CGfxListView::ListFont());
    label->setFixedWidth(kAddressLeft - 2 * kRowMargin);  // the bar starts 50 px into its row
    QPalette black = label->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(black);
    m_address = new CXTFlatComboBox;
    m_address->setFont(CGfxListView::ListFont());
    m_address->setFixedHeight(kAddressHeight);
    row->addWidget(label);
    // Stretch 1 lets the address bar take all the row's width that the label and the toolbar
    // leave.
    row->addWidget(m_address, 1);
    m_toolbarPlace = new QHBoxLayout;
    row->addLayout(m_toolbarPlace);
    column->addWidget(addressRow);

    // The tab row keeps its own height; only the result area below grows with the window.
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_tabs);

    m_area = new QStackedWidget;
    // Stretch 1 gives the result area every pixel of height the other rows do not take.
    column->addWidget(m_area, 1);
    setCentralWidget(body);

    m_status = new QLabel(toQString(text::kReadyText));
    QPalette white = m_status->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_status->setPalette(white);
    m_status->setFont(CGfxListView::ListFont());
    statusBar()->addWidget(m_status, 1);
    statusBar()->setSizeGripEnabled(false);
    SetBackground(statusBar(), kStatusBackground);

    // Navigate's return value is dropped here; only the opened or raised window matters.
    connect(m_address, &CXTFlatComboBox::navigateRequested, this, [this] { Navigate(); });
    connect(m_tabs, &QTabBar::currentChanged, this, &CMainFrame::ActivateTab);
    connect(m_tabs, &CMyWindowTab::closeClicked, this,
            [this](int index) { CloseView(m_viewManager.ViewAt(index)); });
}

void CMainFrame::BuildShell() {
    // No title bar or sizing border of the desktop's: the caption strip lies over the top margin,
    // the borders are painted in the others, and the frame cannot be resized by its edges.
    setWindowFlag(Qt::FramelessWindowHint);
    // The caption strip is a plain child outside the layout. The top margin of kHeight keeps the
    // layout's widgets from sliding under it, and the other three margins leave room for the
    // painted border.
    setContentsMargins(CCaptionBar::kFrameBorder, CCaptionBar::kHeight, CCaptionBar::kFrameBorder,
                       CCaptionBar::kFrameBorder);
    m_caption = new CCaptionBar(m_endpoints, this);
    // width() here is the size before the first placement; resizeEvent keeps the strip as wide as
    // the frame afterwards.
    m_caption->setGeometry(0, 0, width(), CCaptionBar::kHeight);

    m_header = new CHeaderToolbar(m_endpoints);
    // Only the rectangle's height is used by the header; it sets the bar's height.
    m_header->SetBarRect(QRect(0, 0, 0, 60));
    m_header->SetGradient(1);
    // Both gradient ends get the same blue.
    m_header->SetColorA(kHeaderBlue);
    m_header->SetColorB(kHeaderBlue);
    m_topBars->addWidget(m_header);

    m_toolbar = new CTrueColorToolBar;
    m_toolbar->LoadTrueColorToolBar(res::kToolbarButtonWidth, res::IDB_TOOLBAR_NORMAL,
                                    res::IDB_TOOLBAR_HOT, res::IDB_TOOLBAR_DISABLED);
    m_toolbarPlace->addWidget(m_toolbar);
    // Toolbar clicks arrive as command numbers and go through the same OnCommand as the Ctrl+1–4
    // keys.
    connect(m_toolbar, &CTrueColorToolBar::commandTriggered, this, &CMainFrame::OnCommand);

    // The cart has no parent: it is a top-level window of its own, kept alive by the unique_ptr
    // until the frame is destroyed.
    m_floatWnd = std::make_unique<CFloatWnd>(m_endpoints);
    m_shell = new CShellCommands(this, m_floatWnd.get(), m_endpoints, this);
    m_shell->SetIntakeHandler([this](const QString& text) { Intake(text); });
    m_tray = std::make_unique<CTrayIcon>();
    // The tray menu and the cart's menu both come from the shell's CreateMenu, so the two list the
    // same commands.
    m_tray->SetMenu(m_shell->CreateMenu());
    m_tray->Create(CTrayIcon::TipText(), art::AppIcon());
    // The shell is told whether the tray icon could be created.
    m_shell->SetTrayIconShown(m_tray->IsEnabled());
    m_floatWnd->SetMenuMaker([this](QWidget* parent) { return m_shell->CreateMenu(parent); });
    // A link dropped on the cart takes the same road as one pasted into the address bar.
    connect(m_floatWnd.get(), &CFloatWnd::linkDropped, this, &CMainFrame::Intake);

    connect(m_caption, &CCaptionBar::closeClicked, this, &QWidget::close);
    connect(m_caption, &CCaptionBar::maximizeRestoreClicked, this, [this] {
        if (isMaximized())
            showNormal();
        else
            showMaximized();
    });
    // The minimise button goes through the shell, which is given the cart as well. The menu's
    // minimise request minimises the frame directly.
    connect(m_caption, &CCaptionBar::minimizeClicked, m_shell, &CShellCommands::MinimizeFrame);
    connect(m_caption, &CCaptionBar::minimizeRequested, this, &QWidget::showMinimized);
    connect(m_caption, &CCaptionBar::aboutRequested, this, [this] { OnCommand(kAppAbout); });
    // The cart comes up with the frame, before the frame itself is shown.
    m_floatWnd->show();
}

void CMainFrame::BuildWatch() {
    // The rounds share the settings' worker joiner, so a round's threads are joined with the
    // result windows' threads when the program ends.
    m_watchRounds =
        new CWatchRounds(m_endpoints, m_settings.dataDirectory, m_settings.workerJoiner, this);
    connect(m_watchRounds, &CWatchRounds::checked, this, &CMainFrame::WatchListChanged);
    connect(m_watchRounds, &CWatchRounds::roundFinished, this, &CMainFrame::RoundFinished);
    connect(m_caption, &CCaptionBar::watchListRequested, this, &CMainFrame::OpenWatchWindow);
    m_shell->SetWatchListHandler([this] { OpenWatchWindow(); });
    // Without a data directory there is no watch list to check.
    if (!m_settings.dataDirectory.empty()) m_watchRounds->Start();
}

// A dropped or pasted item link: into the address bar, then the same road as Enter.
void CMainFrame::Intake(const QString& text) {
    m_address->SetText(text);
    Navigate();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The caption lies outside the layout, so nothing else resizes it.
    m_caption->setGeometry(0, 0, width(), CCaptionBar::kHeight);
}

void CMainFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Only the border is painted here; the children cover the rest.
    CCaptionBar::PaintBorders(painter, size());
}

void CMainFrame::BindShortcuts() {
    auto bind = [this](QKeySequence keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        // WindowShortcut fires while focus is anywhere inside the frame, but not while the
        // floating cart, a separate window, is active.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { NewResultWindow(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        // A chosen file opens a new result window; its content is not read.
        if (!QFileDialog::getOpenFileName(this).isEmpty()) NewResultWindow();
    });
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
        if (CTestView* view = ActiveView()) view->ExportCsvAs();
    });
    bind(QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
        if (CTestView* view = ActiveView()) view->FilePrint();
    });
    bind(QKeySequence(Qt::CTRL | Qt::Key_W), [this] {
        // m_activation's last page is the visible one, whether it is a result window or the watch
        // window, so Ctrl+W closes whichever is shown.
        if (!m_activation.empty()) CloseView(ViewOf(m_activation.back()));
    });
    bind(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        // This does nothing while the watch window or no window is active.
        if (CChildFrame* child = ActiveChild()) child->FilterBar()->Open();
    });
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), [this] { OpenWatchWindow(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { FocusAddressBar(); });
    bind(QKeySequence(Qt::ALT | Qt::Key_D), [this] { FocusAddressBar(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { SwitchTab(1); });
    // Bound as Shift+Tab: X11 delivers Backtab, and the shortcut map tries it as Shift+Tab too.
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [this] { SwitchTab(-1); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { SwitchTab(1); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { SwitchTab(-1); });
    const int sorts[] = {kSortSmart, kSortPrice, kSortSales, kSortRebate};
    for (int i = 0; i < 4; ++i) {
        const int command = sorts[i];
        // Qt's key codes for 1 to 4 are consecutive, so i = 0 to 3 binds Ctrl+1 to smart, Ctrl+2
        // to price, Ctrl+3 to sales and Ctrl+4 to rebate sorting.
        bind(QKeySequence(Qt::CTRL | (Qt::Key_1 + i)), [this, command] { OnCommand(command); });
    }
    bind(QKeySequence(Qt::Key_F1), [this] { OnCommand(kAppAbout); });
}

void CMainFrame::FocusAddressBar() {
    m_address->setFocus(Qt::ShortcutFocusReason);
    m_address->lineEdit()->selectAll();
}

void CMainFrame::SwitchTab(int step) {
    const int count = m_tabs->count();
    if (count < 2) return;
    // Adding count keeps the left operand non-negative for a step of −1. With 3 tabs and the first
    // current, (0 − 1 + 3) % 3 = 2 wraps to the last tab. Fewer than two tabs leaves nothing to
    // switch to.
    m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + count) % count);
}

int CMainFrame::Navigate() {
    const QString text = m_address->Text();
    const SearchQuery query = ClassifyQuery(fromQString(text));
    // A listed key whose window is not among m_children falls through and opens a new window,
    // entering the key again.
    if (m_openQueries.Find(query.queryKey) >= 0) {
        for (CChildFrame* child : m_children) {
            const ResultSearch& search = child->View()->Search();
            if (search.HoldsQueryKey() && search.QueryKey() == query.queryKey) {
                Activate(child);
                child->View()->setFocus(Qt::OtherFocusReason);  // the search is done typing
                return 0;
            }
        }
    }
    m_openQueries.Navigate(query);
    // Only this path opens a window that owns its query key, so only these windows can be found
    // again by the loop above.
    OpenResultWindow(text, true)->View()->setFocus(Qt::OtherFocusReason);
    return 1;
}

CChildFrame* CMainFrame::NewResultWindow() { return OpenResultWindow(m_address->Text(), false); }

CChildFrame* CMainFrame::OpenResultWindow(const QString& text, bool ownsQueryKey) {
    // Each child gets the shared open-query list and settings, so its search can take part in the
    // key lookup above.
    auto* child = new CChildFrame(m_endpoints, m_openQueries, m_settings);
    CTestView* view = child->View();
    connect(view, &CTestView::tabTitleReady, this, [this](CTestView* v, const QString& title) {
        // The tab is selected only if this view is still the active one when its title arrives.
        m_viewManager.AddView(title, v, v == ActiveView());
    });
    connect(view, &CTestView::titleChanged, this, [this](CTestView* v) {
        if (v == ActiveView()) UpdateStatus();
    });
    connect(view, &CTestView::keywordForAddressBar, m_address, &CXTFlatComboBox::SetText);
    connect(view, &CTestView::watchListChanged, this, &CMainFrame::WatchListChanged);
    // The connections come before OnInitialUpdate so that any signal the initial update emits is
    // already caught. Activate runs first, so a tabTitleReady emitted inside OnInitialUpdate finds
    // this view active.
    m_area->addWidget(child);
    m_children.push_back(child);
    Activate(child);
    view->OnInitialUpdate(text, ownsQueryKey);
    return child;
}

void CMainFrame::Activate(QWidget* page) {
    if (!page) return;
    m_area->setCurrentWidget(page);
    // Removing before appending keeps each page listed once, with the last entry always being the
    // page now shown.
    m_activation.erase(std::remove(m_activation.begin(), m_activation.end(), page),
                       m_activation.end());
    m_activation.push_back(page);
    m_viewManager.OnActivateView(true, ViewOf(page));
    // Focus is left in the address bar while the user is typing there; otherwise the page takes
    // it.
    if (!m_address->hasFocus()) page->setFocus(Qt::OtherFocusReason);
    UpdateStatus();
}

void CMainFrame::ActivateTab(int index) {
    if (m_viewManager.IsUpdatingTabs()) return;  // the manager's own change, not the user's
    CGfxListView* view = m_viewManager.ViewAt(index);
    // Watch-window tabs are matched before ChildOf, which only searches result windows.
    if (view && view == m_watchView) {
        Activate(m_watchView);
    } else if (view) {
        Activate(ChildOf(view));
    }
}

CGfxListView* CMainFrame::ViewOf(QWidget* page) const {
    // The watch window is its own page and its own view, while a result window wraps its view.
    // qobject_cast returns null for any other widget.
    if (page && page == m_watchView) return m_watchView;
    auto* child = qobject_cast<CChildFrame*>(page);
    return child ? child->View() : nullptr;
}

void CMainFrame::CloseView(CGfxListView* view) {
    if (!view) return;
    if (view == m_watchView) {
        CloseWatchWindow();
    } else {
        CloseResultWindow(ChildOf(view));
    }
}

void CMainFrame::CloseResultWindow(CChildFrame* child) {
    if (!child) return;
    CTestView* view = child->View();
    // View->Close runs before the tab, list and page are dropped, so the search ends while
    // everything it could report to still exists.
    view->Close();  // first: no delivery reaches the window from now on
    m_viewManager.RemoveView(view);
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    ForgetPage(child);
}

void CMainFrame::CloseWatchWindow() {
    if (!m_watchView) return;
    // m_watchView is cleared before RemoveView and ForgetPage, so any tab change or activation
    // they trigger no longer treats the page as the watch window, and the next OpenWatchWindow
    // builds a new one.
    CWatchView* view = std::exchange(m_watchView, nullptr);
    m_viewManager.RemoveView(view);
    ForgetPage(view);
}

void CMainFrame::ForgetPage(QWidget* page) {
    // The page leaves m_activation first, so the Activate below brings forward the page that was
    // active before it.
    m_activation.erase(std::remove(m_activation.begin(), m_activation.end(), page),
                       m_activation.end());
    m_area->removeWidget(page);
    page->hide();
    page->deleteLater();  // this call may come from inside one of its own signals
    if (!m_activation.empty()) {
        Activate(m_activation.back());
    } else {
        UpdateStatus();
    }
}

CWatchView* CMainFrame::OpenWatchWindow() {
    if (!m_watchView) {
        m_watchView = new CWatchView(m_settings.dataDirectory);
        connect(m_watchView, &CWatchView::checkRequested, this, [this](const std::string& id) {
            // CheckNow returning false means the check was not started, and a beep is the only
            // feedback.
            if (!m_watchRounds->CheckNow(id)) QApplication::beep();  // a round is under way
        });
        m_area->addWidget(m_watchView);
        // The tab is added unselected; the Activate below selects it.
        m_viewManager.AddView(toQString(text::kWatchListTitle), m_watchView, false);
    }
    // Refresh runs on every call, so bringing forward a window that is already open also rereads
    // its rows.
    m_watchView->Refresh();
    Activate(m_watchView);
    m_watchView->setFocus(Qt::OtherFocusReason);  // asked for: the list, not the address bar
    return m_watchView;
}

void CMainFrame::WatchListChanged() {
    if (m_watchView) m_watchView->Refresh();
}

void CMainFrame::RoundFinished(const RoundReport& report) {
    WatchListChanged();
    // A round that was blocked adds one more notice after the per-item drops.
    std::vector<DropNotice> notices = DropNotices(report.checks);
    if (std::optional<DropNotice> blocked = BlockedRoundNotice(report))
        notices.push_back(std::move(*blocked));
    // An empty round shows nothing and does not create the notifier.
    if (notices.empty()) return;
    // Made when the first notice is told: a window that never has one never touches the bus.
    if (!m_notifier) {
        m_notifier = new CDropNotifier(QDBusConnection::sessionBus(), this);
        m_notifier->SetTray(m_tray.get());
    }
    for (const DropNotice& notice : notices) {
        // A notice of one item opens it; a grouped one has nothing single to open.
        const QString link = notice.itemIds.size() == 1
                                 ? toQString(m_endpoints.ItemPageUrl(notice.itemIds.front()))
                                 : QString();
        m_notifier->Show(toQString(notice.summary), toQString(notice.body), link);
    }
}

CChildFrame* CMainFrame::ActiveChild() const {
    // This is null when the watch window is the last active page, even if result windows are open.
    return m_activation.empty() ? nullptr : qobject_cast<CChildFrame*>(m_activation.back());
}

CTestView* CMainFrame::ActiveView() const {
    CChildFrame* child = ActiveChild();
    return child ? child->View() : nullptr;
}

CChildFrame* CMainFrame::ChildOf(const CGfxListView* view) const {
    for (CChildFrame* child : m_children) {
        if (child->View() == view) return child;
    }
    return nullptr;
}

void CMainFrame::UpdateStatus() {
    const CTestView* view = ActiveView();
    const QString text = view ? view->StatusText() : QString();
    // An empty status text, or no active result view, shows the "ready" text instead.
    m_status->setText(text.isEmpty() ? toQString(text::kReadyText) : text);
}

void CMainFrame::OnCommand(int command) {
    // The about box is handled before the view check, so it opens even with no result window. exec
    // blocks until the box is closed.
    if (command == kAppAbout) {
        CAboutDlg about(this);
        about.exec();
        return;
    }
    CTestView* view = ActiveView();
    if (!view) return;
    switch (command) {
        case kSortSmart:
            view->Sort(ResultOrder::Smart);
            break;
        case kSortPrice:
            view->Sort(ResultOrder::Price);
            break;
        case kSortSales:
            view->Sort(ResultOrder::Sales);
            break;
        case kSortRebate:
            // Rebate has no ResultOrder of its own; the view sorts by the rebate column's cell
            // text instead.
            view->SortByCell(kRebateText, false);
            break;
        // Unknown command numbers are ignored.
        default:
            break;
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Rounds are stopped before any window closes, so no round finishes into a frame that is being
    // torn down.
    m_watchRounds->Stop();  // a round under way ends soon, joined off this thread
    while (!m_children.empty()) CloseResultWindow(m_children.back());
    CloseWatchWindow();
    // Accepting the close and then quitting ends the event loop even while the cart is still
    // shown.
    event->accept();
    // Other top-level windows (the floating cart) never keep the program alive.
    QApplication::quit();
}

}  // namespace kelvo::app
