// SPDX-License-Identifier: GPL-3.0-or-later
// The watch list in the window, offscreen on the bundled marketplace: a result row's menu watches
// its item (and then offers to stop), the watch window opens by its key and lists the item, its
// row menu checks it now along the marketplace's road and takes it off the list; the rounds run
// on a worker and a stopped round never reaches the window. Input goes to the frame's QWindow
// (and to the menu's own), as the window system delivers it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/TestApp.h"
#include "app/TestView.h"
#include "app/WatchRounds.h"
#include "app/WatchView.h"
#include "art/QtText.h"
#include "data/WatchList.h"
#include "kelvo/Texts.h"
#include "market/Catalog.h"
#include "search/PaidPrice.h"
#include "support/MarketProcess.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"
#include "text/TextCodec.h"

namespace kelvo::app {
namespace {

using namespace std::chrono_literals;

// (The offscreen application is WindowEndToEndTest.cpp's, in the same program.)

// The watch window's cells (WatchView.cpp): title, item id, paid price, lowest seen, target,
// last check.
constexpr int kWatchTitle = 0;
constexpr int kWatchPaid = 2;
constexpr int kWatchChecked = 5;

class WatchWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test_support::ClearProxyEnvironment();
        ::setenv("no_proxy", "*", 1);
        s_root = std::make_unique<test_support::TempDir>();
        s_market = std::make_unique<test_support::MarketProcess>(
            KELVO_MARKET_PATH, s_root->Path() / "state", std::vector<std::string>{});
        CTestApp::SetSettingsNames();
    }
    static void TearDownTestSuite() {
        s_market.reset();
        s_root.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(s_market->Ready());
        m_data = std::make_unique<test_support::TempDir>();
    }
    void TearDown() override { frame.reset(); }

    // A frame on the marketplace whose rounds come every `watchHours` (0: none).
    void Open(int watchHours) {
        Endpoints endpoints = s_market->GetEndpoints();
        endpoints.watchHours = watchHours;
        SearchSettings settings;
        settings.dataDirectory = m_data->Path();
        frame = std::make_unique<CMainFrame>(endpoints, std::move(settings));
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));  // the frame's keys need it
    }

    CTestView* Search(const QString& keyword) {
        frame->AddressBar()->setFocus(Qt::MouseFocusReason);
        frame->AddressBar()->SetText(keyword);
        QTest::keyClick(frame->windowHandle(), Qt::Key_Return);
        CTestView* view = frame->ActiveView();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view && !view->IsLoading(); }, 60000));
        return view;
    }

    // Right-clicks `row` of `list` in the frame's window; the menu that opens shows its items
    // (`shown`) and, when `caption` is among them, that item is chosen with the keyboard (keys to
    // the frame's window, which the application hands to the open menu). True when it was.
    bool RightClickAndChoose(CGfxListView* list, int row, const QString& caption,
                             QStringList* shown = nullptr) {
        // The first shown column: the result list's title (its id column has no width).
        QRect cell;
        if (!list->GetCellRect(row, 4, &cell) && !list->GetCellRect(row, 0, &cell)) return false;
        bool chosen = false;
        // Looks for the menu until it is there (the press reaches the list through the event
        // loop); the timer goes with this function.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, list, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            poll.stop();
            QStringList texts;
            for (const QAction* action : menu->actions()) texts.append(action->text());
            if (shown) *shown = texts;
            QWindow* window = frame->windowHandle();
            for (QAction* action : menu->actions()) {
                if (!caption.isEmpty() && action->text() == caption) {
                    menu->setActiveAction(action);
                    QTest::keyClick(window, Qt::Key_Return);
                    chosen = true;
                    return;
                }
            }
            menu->close();
        });
        poll.start();
        const QPoint at = list->viewport()->mapTo(frame.get(), cell.center());
        QTest::mousePress(frame->windowHandle(), Qt::RightButton, {}, at);
        QTest::mouseRelease(frame->windowHandle(), Qt::RightButton, {}, at);
        // The offscreen platform gives the activation back to no window when a popup closes
        // (a window manager gives it to the frame): the frame's keys need it.
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        return chosen;
    }

    // The rounds' reports from now on.
    std::shared_ptr<std::vector<RoundReport>> Reports() {
        auto reports = std::make_shared<std::vector<RoundReport>>();
        QObject::connect(frame->WatchRounds(), &CWatchRounds::roundFinished,
                         [reports](const RoundReport& report) { reports->push_back(report); });
        return reports;
    }
    static bool WaitForReport(const std::vector<RoundReport>& reports) {
        return QTest::qWaitFor([&] { return !reports.empty(); }, 60000);
    }

    std::vector<WatchEntry> Entries() {
        WatchList list(m_data->Path());
        return list.Entries().value_or(std::vector<WatchEntry>{});
    }

    static QString Keyword() {
        return QString::fromStdString(market::DefaultCatalog().Categories()[0].wordUtf8);
    }

    static inline std::unique_ptr<test_support::TempDir> s_root;
    static inline std::unique_ptr<test_support::MarketProcess> s_market;
    std::unique_ptr<test_support::TempDir> m_data;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(WatchWindowTest, WatchFromTheRowMenuThenListCheckAndRemoveInTheWatchWindow) {
    Open(0);
    CTestView* view = Search(Keyword());
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->GetItemCount(), 0);
    const std::string itemId(view->GetItemText(0, kItemId));
    const std::string title(view->GetItemText(0, kTitle));
    const std::string paid(view->GetItemText(0, kPaidPrice));
    ASSERT_FALSE(paid.empty());

    // 降价提醒 on the row: the item is watched, with its title and the paid price shown.
    const QString watch = toQString(text::kMenuWatchAdd);
    const QString unwatch = toQString(text::kMenuWatchRemove);
    QStringList shown;
    ASSERT_TRUE(RightClickAndChoose(view, 0, watch, &shown));
    EXPECT_FALSE(shown.contains(unwatch));
    std::vector<WatchEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].itemId, itemId);
    EXPECT_EQ(entries[0].title, title);
    EXPECT_EQ(entries[0].lastPaidCents, ParseCents(paid));
    EXPECT_FALSE(entries[0].targetCents);
    EXPECT_EQ(entries[0].checkedAt, 0);  // seen, not checked

    // The next time the same row offers 取消提醒 instead; another row still offers 降价提醒.
    EXPECT_FALSE(RightClickAndChoose(view, 0, QString(), &shown));
    EXPECT_TRUE(shown.contains(unwatch));
    EXPECT_FALSE(shown.contains(watch));
    EXPECT_FALSE(RightClickAndChoose(view, 1, QString(), &shown));
    EXPECT_TRUE(shown.contains(watch));

    // Ctrl+Shift+W opens the watch window as a tab of its own, with the item's row.
    const int tabs = frame->TabBar()->count();
    QTest::keyClick(frame->windowHandle(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    CWatchView* watchView = frame->WatchWindow();
    ASSERT_NE(watchView, nullptr);
    EXPECT_EQ(frame->ActiveView(), nullptr);  // the sort and export keys have nothing to act on
    EXPECT_TRUE(watchView->isVisible());
    EXPECT_EQ(frame->TabBar()->count(), tabs + 1);
    EXPECT_EQ(frame->TabBar()->tabText(frame->TabBar()->currentIndex()),
              toQString(text::kWatchListTitle));
    ASSERT_EQ(watchView->GetItemCount(), 1);
    EXPECT_EQ(watchView->GetItemText(0, kWatchTitle), title);
    EXPECT_EQ(watchView->GetItemText(0, kWatchPaid), FormatCents(*ParseCents(paid)));
    EXPECT_EQ(watchView->GetItemText(0, kWatchChecked), "");  // never checked
    if (const char* dir = std::getenv("KELVO_TEST_GRABS"))
        frame->grab().save(
            QString::fromStdString((std::filesystem::path(dir) / "watch-window.png").string()));

    // The key again, from the address bar too, brings the same window forward.
    frame->AddressBar()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(frame->windowHandle(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(frame->WatchWindow(), watchView);
    EXPECT_EQ(frame->TabBar()->count(), tabs + 1);

    // 立即检查: one item's round on a worker; the window shows its check when it is stored.
    const auto reports = Reports();
    ASSERT_TRUE(RightClickAndChoose(watchView, 0, toQString(text::kMenuWatchCheckNow)));
    ASSERT_TRUE(WaitForReport(*reports));
    EXPECT_EQ(reports->front().checks.size(), 1u);
    const std::string checked(watchView->GetItemText(0, kWatchChecked));
    EXPECT_NE(checked.find(text::kWatchOutcomeOk), std::string::npos) << GbkToUtf8(checked);
    entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].outcome, WatchOutcome::Ok);

    // 取消提醒 in the watch window takes it off the list and out of the window.
    ASSERT_TRUE(RightClickAndChoose(watchView, 0, unwatch));
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(watchView->GetItemCount(), 0);

    // Ctrl+W closes the watch window like any result window.
    QTest::keyClick(frame->windowHandle(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(frame->WatchWindow(), nullptr);
    EXPECT_EQ(frame->TabBar()->count(), tabs);
    EXPECT_EQ(frame->ActiveView(), view);
}

// With rounds on, a round runs at start when the last one is older than the interval, and not
// otherwise; closing the window while a round runs never waits for it.
TEST_F(WatchWindowTest, ARoundRunsAtStartWhenDueAndStopsWithTheWindow) {
    {
        WatchList list(m_data->Path());
        ASSERT_EQ(list.Add("12345678", "", "2026-01-01", std::nullopt), WatchAddResult::Added);
    }
    Endpoints endpoints = s_market->GetEndpoints();
    endpoints.watchHours = 6;
    const auto joiner = std::make_shared<WorkerJoiner>();
    // At start, rounds every 6 h; the list was never checked: one round now.
    const auto startRound = [&] {
        CWatchRounds rounds(endpoints, m_data->Path(), joiner);
        std::vector<RoundReport> reports;
        QObject::connect(&rounds, &CWatchRounds::roundFinished,
                         [&](const RoundReport& report) { reports.push_back(report); });
        rounds.Start();
        EXPECT_TRUE(WaitForReport(reports));
        return reports.empty() ? RoundReport{} : reports.front();
    };
    EXPECT_EQ(startRound().checks.size(), 1u);
    std::vector<WatchEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_GT(entries[0].checkedAt, 0);  // checked (the catalog may or may not hold the item)
    const std::int64_t checkedAt = entries[0].checkedAt;
    // Checked just now: the next start waits for the interval.
    const RoundReport notDue = startRound();
    EXPECT_TRUE(notDue.checks.empty());
    EXPECT_GT(notDue.nextRound, std::chrono::hours(5));
    EXPECT_EQ(Entries()[0].checkedAt, checkedAt);

    // A round under way: closing the frame returns at once and nothing of it arrives later.
    Open(0);
    ASSERT_TRUE(frame->WatchRounds()->CheckNow("12345678"));
    const auto late = Reports();
    frame->close();
    EXPECT_FALSE(frame->WatchRounds()->IsRunning());
    QCoreApplication::processEvents();
    EXPECT_TRUE(late->empty());
}

}  // namespace
}  // namespace kelvo::app
