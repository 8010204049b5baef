// SPDX-License-Identifier: GPL-3.0-or-later
// CMainFrame: Kelvo's one main window. From top to bottom: the place of the shell's bars, the
// rebar's two rows ("地址:" with the address bar and the toolbar's place, then the tab bar), the
// result area where one result window is visible at a time, and the status bar, which shows the
// active result window's title ("就绪" while it has none).
//
// Navigate turns the address bar's text into a search: it brings forward the window that holds
// the same query, or opens a new result window. Windows, tabs and open queries are matched by
// the view, never by position. Whatever closes a result window (its tab's close picture, Ctrl+W,
// the end of the program) goes through CloseResultWindow, which ends its search first.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/MyWindowTab.h"
#include "app/ViewManager.h"
#include "app/XTFlatComboBox.h"
#include "net/Endpoints.h"
#include "search/CheckRound.h"
#include "search/ResultSearch.h"

namespace kelvo::app {

class CCaptionBar;
class CChildFrame;
class CDropNotifier;
class CFloatWnd;
class CHeaderToolbar;
class CShellCommands;
class CTestView;
class CTrayIcon;
class CTrueColorToolBar;
class CWatchRounds;
class CWatchView;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    // The frame's toolbar commands.
    enum Command : int {
        kSortSmart = 32771,
        kSortPrice = 32774,
        kSortSales = 32775,
        kSortRebate = 32776,
        kAppAbout = 57664,  // the about box (F1)
    };

    CMainFrame(Endpoints endpoints, SearchSettings settings, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The address bar's text as a search: 1 when a new result window opened, 0 when the window
    // of the same query came forward. Either way the focus moves to that window's list.
    int Navigate();
    // A new result window for the address bar's text (Ctrl+N); its query key is not entered.
    CChildFrame* NewResultWindow();
    // Ends a result window's search, drops its key and tab, and brings the window that was active
    // before it forward.
    void CloseResultWindow(CChildFrame* child);
    // The watch window "降价提醒列表" (Ctrl+Shift+W, the caption icon's menu, menu 150): opens it,
    // or brings forward the one that is open, with its rows read anew.
    CWatchView* OpenWatchWindow();
    // Closes the watch window (its tab's close picture, Ctrl+W while it is active).
    void CloseWatchWindow();
    CWatchView* WatchWindow() const { return m_watchView; }
    // The watch list's timed rounds and "check now", while the frame lives.
    CWatchRounds* WatchRounds() const { return m_watchRounds; }
    CDropNotifier* DropNotifier() const { return m_notifier; }

    // Runs one of the toolbar's sort commands on the active result view (nothing without one), or
    // opens the about box.
    void OnCommand(int command);

    CXTFlatComboBox* AddressBar() const { return m_address; }
    CMyWindowTab* TabBar() const { return m_tabs; }
    CViewManager& ViewManager() { return m_viewManager; }
    OpenQueryList& OpenQueries() { return m_openQueries; }
    QString StatusText() const { return m_status->text(); }
    // The active result window and its view (null when there is none, or the watch window is
    // the active one).
    CChildFrame* ActiveChild() const;
    CTestView* ActiveView() const;
    const std::vector<CChildFrame*>& Children() const { return m_children; }
    // The shell: the caption strip, the header bar, the sort toolbar, the tray icon, the floating
    // cart (owned by the frame, a window of its own) and the commands of their menus.
    CCaptionBar* Caption() const { return m_caption; }
    CHeaderToolbar* HeaderBar() const { return m_header; }
    CTrueColorToolBar* ToolBar() const { return m_toolbar; }
    CTrayIcon* TrayIcon() const { return m_tray.get(); }
    CFloatWnd* FloatWnd() const { return m_floatWnd.get(); }
    CShellCommands* ShellCommands() const { return m_shell; }

    // Frame size at 70 % of `screen`, centred, then moved `cascade` steps of kCascadeStep pixels
    // right and down. A step that would leave the screen starts again from its top-left corner,
    // so the frame always lies wholly on the screen.
    static QRect FrameGeometry(const QRect& screen, int cascade = 0);
    static constexpr int kCascadeStep = 30;
    // Places the frame on the primary screen at FrameGeometry(..., cascade).
    void PlaceOnScreen(int cascade);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildLayout();
    void BuildShell();
    void Intake(const QString& text);
    void BindShortcuts();
    CChildFrame* OpenResultWindow(const QString& text, bool ownsQueryKey);
    // Shows a page of the result area (a result window or the watch window) and selects its tab.
    void Activate(QWidget* page);
    void ActivateTab(int index);
    // Closes the window of a tab's view, whichever kind it is.
    void CloseView(CGfxListView* view);
    // The view a page of the result area shows.
    CGfxListView* ViewOf(QWidget* page) const;
    void ForgetPage(QWidget* page);
    CChildFrame* ChildOf(const CGfxListView* view) const;
    // The watch list changed: the watch window (when open) shows it anew.
    void WatchListChanged();
    // A round ended: its drops go to the desktop as notifications.
    void RoundFinished(const RoundReport& report);
    void BuildWatch();
    void UpdateStatus();
    void SwitchTab(int step);
    void FocusAddressBar();

    Endpoints m_endpoints;
    SearchSettings m_settings;
    OpenQueryList m_openQueries;

    QVBoxLayout* m_topBars = nullptr;
    QHBoxLayout* m_toolbarPlace = nullptr;
    CXTFlatComboBox* m_address = nullptr;
    CMyWindowTab* m_tabs = nullptr;
    QStackedWidget* m_area = nullptr;
    QLabel* m_status = nullptr;
    CViewManager m_viewManager;

    std::vector<CChildFrame*> m_children;  // in opening order
    std::vector<QWidget*> m_activation;    // pages, least recently active first
    CWatchView* m_watchView = nullptr;     // the one watch window, while open

    CCaptionBar* m_caption = nullptr;
    CHeaderToolbar* m_header = nullptr;
    CTrueColorToolBar* m_toolbar = nullptr;
    std::unique_ptr<CTrayIcon> m_tray;
    std::unique_ptr<CFloatWnd> m_floatWnd;
    CShellCommands* m_shell = nullptr;
    CWatchRounds* m_watchRounds = nullptr;
    CDropNotifier* m_notifier = nullptr;
};

}  // namespace kelvo::app
