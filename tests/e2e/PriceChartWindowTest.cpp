// SPDX-License-Identifier: GPL-3.0-or-later
// The price chart as the user opens it in the window on the bundled marketplace, offscreen: the
// row menu from the keyboard and its "价格走势", or Ctrl+H on the focused row, each key sent to
// the window that has it, as the window system sends it; the chart window is titled with the
// row's title, shows the history the searches recorded, and Esc closes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/PriceChart.h"
#include "app/PriceChartDlg.h"
#include "app/TestApp.h"
#include "app/TestView.h"
#include "app/UrlOpener.h"
#include "art/QtText.h"
#include "data/PriceHistory.h"
#include "kelvo/Texts.h"
#include "market/Catalog.h"
#include "support/MarketProcess.h"
#include "support/OffscreenApplication.h"
#include "support/PriceDays.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"

namespace kelvo::app {
namespace {

using namespace std::chrono_literals;

const bool kApplication = test_support::UseOffscreenApplication();

// The price chart windows open over `frame`.
QList<CPriceChartDlg*> Charts(CMainFrame& frame) {
    return frame.findChildren<CPriceChartDlg*>(Qt::FindDirectChildrenOnly);
}

class PriceChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ClearProxyEnvironment();
        ::setenv("no_proxy", "*", 1);
        CTestApp::SetSettingsNames();
        SetUrlOpener([](const QString&) {});
        ASSERT_TRUE(market.Ready());
        std::filesystem::create_directories(dataDir);
        SearchSettings settings;
        settings.dataDirectory = dataDir;
        settings.history = PriceHistory::ForDataDirectory(dataDir);
        frame = std::make_unique<CMainFrame>(market.GetEndpoints(), std::move(settings));
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        // A search from the address bar, Enter through the window: the rows are recorded today.
        frame->AddressBar()->setFocus(Qt::MouseFocusReason);
        frame->AddressBar()->SetText(
            QString::fromStdString(market::DefaultCatalog().Categories()[0].wordUtf8));
        QTest::keyClick(frame->windowHandle(), Qt::Key_Return);
        view = frame->ActiveView();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->IsLoading(); }, 60000));
        ASSERT_GE(view->GetItemCount(), 2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, 5000));
    }
    void TearDown() override {
        frame.reset();
        SetUrlOpener({});
    }

    // Makes `row` the list's focused row, as a click on it would.
    void FocusRow(int row) {
        view->SetItemState(row, GLIS_SELECTED | GLIS_FOCUSED, GLIS_SELECTED | GLIS_FOCUSED);
    }

    test_support::TempDir root;
    std::filesystem::path dataDir = root.Path() / "data";
    test_support::MarketProcess market{KELVO_MARKET_PATH, root.Path() / "state"};
    std::unique_ptr<CMainFrame> frame;
    CTestView* view = nullptr;
};

TEST_F(PriceChartWindowTest, TheRowMenuOpensTheChartAndEscClosesIt) {
    const std::string item(view->GetItemText(0, kItemId));
    // Thirty earlier days of the first row's item, beside today's record of the search.
    ASSERT_TRUE(PriceHistory(dataDir / kPriceHistoryFileName)
                    .RecordDays(test_support::DailySightings(item, 2026y / 1 / 1, 30, [](int i) {
                        PriceSighting s;
                        s.priceCents = 10000 + 100 * i;
                        return s;
                    })));
    FocusRow(0);
    // The menu key opens the focused row's menu; the arrow keys and Enter go to the menu's own
    // window, as the window system sends them to the popup that grabbed the keyboard.
    bool chosen = false;
    QTimer::singleShot(0, view, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (int i = 0; i < 10 && !chosen; ++i) {
            QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
            chosen = menu->activeAction() &&
                     menu->activeAction()->text() == toQString(text::kMenuPriceChart);
        }
        QTest::keyClick(menu->windowHandle(), chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    QTest::keyClick(frame->windowHandle(), Qt::Key_Menu);
    ASSERT_TRUE(chosen);
    ASSERT_EQ(Charts(*frame).size(), 1);
    QPointer<CPriceChartDlg> chart = Charts(*frame).front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart));
    EXPECT_TRUE(chart->isWindow());
    EXPECT_EQ(chart->windowTitle(), toQString(view->GetItemText(0, kTitle)));
    EXPECT_EQ(chart->ItemId(), item);
    EXPECT_EQ(chart->Chart()->Series().points.size(), 31u);  // and today
    EXPECT_FALSE(chart->Note()->isVisible());
    if (const char* dir = std::getenv("KELVO_TEST_GRABS"))
        chart->grab().save(
            QString::fromStdString((std::filesystem::path(dir) / "chart-window.png").string()));

    chart->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(chart));
    QTest::keyClick(chart->windowHandle(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(chart);
    EXPECT_TRUE(Charts(*frame).isEmpty());
}

TEST_F(PriceChartWindowTest, CtrlHInTheListOpensTheFocusedRowsChart) {
    FocusRow(1);
    QTest::keyClick(frame->windowHandle(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_EQ(Charts(*frame).size(), 1);
    CPriceChartDlg* chart = Charts(*frame).front();
    EXPECT_EQ(chart->ItemId(), view->GetItemText(1, kItemId));
    // The search's own record alone: one day, and the window says so.
    ASSERT_EQ(chart->Chart()->Series().points.size(), 1u);
    EXPECT_EQ(chart->Note()->text(),
              toQString(text::kChartOneDayFormat)
                  .arg(QString::fromStdString(chart->Chart()->Series().points[0].record.day)));
    // Again: the same window comes forward.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame->windowHandle(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(Charts(*frame).size(), 1);
}

}  // namespace
}  // namespace kelvo::app
