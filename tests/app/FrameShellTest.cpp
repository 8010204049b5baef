// SPDX-License-Identifier: GPL-3.0-or-later
// The shell wired into the main frame: the caption over the frame's top, the header bar and the
// toolbar in their rows, the cart beside the frame, drops and the clipboard through Navigate,
// the caption's buttons acting on the frame, and the end of the program with the cart shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <memory>

#include "ShellTestSupport.h"
#include "app/CaptionBar.h"
#include "app/FloatWnd.h"
#include "app/HeaderToolbar.h"
#include "app/MainFrame.h"
#include "app/ShellCommands.h"
#include "app/TestApp.h"
#include "app/TrayIcon.h"
#include "app/TrueColorToolBar.h"
#include "app/XTFlatComboBox.h"
#include "support/RawHttpServer.h"

namespace kelvo::app {
namespace {

using namespace test_support;  // the shell tests' helpers (ShellTestSupport.h)

using namespace std::chrono_literals;

class FrameShellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kelvo::test_support::ClearProxyEnvironment(); }

    void SetUp() override {
        CTestApp::SetSettingsNames();
        // Every page the frame asks for comes from this loopback server, which answers 404; the
        // item-link markers name it too.
        endpoints.searchHost = endpoints.itemHost = endpoints.mallItemHost = endpoints.statusHost =
            endpoints.marketDomain = server.HostPort();
        endpoints.serviceHost = "service.test";  // opened through the recorder only, never fetched
        SearchSettings settings;
        settings.dataDirectory = data.path().toStdString();
        frame = std::make_unique<CMainFrame>(endpoints, std::move(settings));
        frame->NewResultWindow();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    void Press(QPoint pos, QEvent::Type type = QEvent::MouseButtonPress) {
        CCaptionBar* caption = frame->Caption();
        QMouseEvent event(type, pos, caption->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(caption, &event);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, caption->mapToGlobal(pos),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(caption, &release);
    }
    QPoint Centre(CCaptionBar::Part part) const {
        return frame->Caption()->PartRect(part).center();
    }
    // The targets the item-page requests asked for, in order.
    std::vector<std::string> Targets() const {
        std::vector<std::string> targets;
        for (const auto& request : server.Requests()) targets.push_back(request.target);
        return targets;
    }

    kelvo::test_support::RawHttpServer server{kelvo::test_support::RawReply::Http(404, "")};
    QTemporaryDir data;
    Endpoints endpoints = TestEndpoints();
    std::unique_ptr<CMainFrame> frame;
};

TEST(AddressBar, BorderIsRaisedUnderThePointerAndWithFocusAndPressedWhileHeld) {
    QWidget window;
    window.resize(400, 60);
    auto* other = new QLineEdit(&window);
    other->setGeometry(0, 30, 100, 22);
    auto* bar = new CXTFlatComboBox(&window);
    bar->setGeometry(0, 0, 300, 22);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 5000));
    QEvent leave(QEvent::Leave);  // wherever the platform put the pointer at first
    QApplication::sendEvent(bar, &leave);
    EXPECT_EQ(bar->BorderState(), CXTFlatComboBox::kFlat);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(bar, &enter);
    EXPECT_EQ(bar->BorderState(), CXTFlatComboBox::kRaised);
    const QPoint arrow(bar->width() - 5, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(bar->BorderState(), CXTFlatComboBox::kPressed);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(bar->BorderState(), CXTFlatComboBox::kRaised);
    QApplication::sendEvent(bar, &leave);
    other->setFocus();
    EXPECT_EQ(bar->BorderState(), CXTFlatComboBox::kFlat);

    bar->lineEdit()->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->lineEdit()->hasFocus(); }, 5000));
    EXPECT_EQ(bar->BorderState(), CXTFlatComboBox::kRaised);  // focused, pointer elsewhere
}

TEST_F(FrameShellTest, CaptionBarsAndCartInTheirPlaces) {
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(frame->geometry(), QRect(240, 150, 1120, 700));
    EXPECT_EQ(frame->Caption()->geometry(), QRect(0, 0, 1120, CCaptionBar::kHeight));
    const QRect header(frame->HeaderBar()->mapTo(frame.get(), QPoint(0, 0)),
                       frame->HeaderBar()->size());
    EXPECT_EQ(header, QRect(3, CCaptionBar::kHeight, 1114, 62));
    CTrueColorToolBar* toolbar = frame->ToolBar();
    EXPECT_EQ(toolbar->iconSize(), QSize(24, 24));
    // The toolbar sits in the address row, right of the address bar.
    EXPECT_GT(toolbar->mapTo(frame.get(), QPoint(0, 0)).x(),
              frame->AddressBar()->mapTo(frame.get(), QPoint(0, 0)).x());
    EXPECT_TRUE(toolbar->isVisible());

    CFloatWnd* cart = frame->FloatWnd();
    ASSERT_NE(cart, nullptr);
    EXPECT_TRUE(cart->isVisible());
    EXPECT_EQ(cart->geometry(), QRect(1450, 20, 64, 64));
    EXPECT_EQ(cart->parent(), nullptr);
    EXPECT_FALSE(frame->TrayIcon()->IsEnabled());  // no notification area offscreen

    const QImage shot = Grab(frame.get(), QStringLiteral("frame"));
    // The borders left, right and below are the caption's blue.
    for (const QPoint p : {QPoint(1, 300), QPoint(1118, 300), QPoint(500, 698)})
        EXPECT_EQ(QColor(shot.pixel(p)), QColor(0x51, 0x80, 0xD2)) << p.x() << "," << p.y();
    // Sorting without a result list does nothing.
    QTest::mouseClick(toolbar->CommandButton(32774), Qt::LeftButton);
}

TEST_F(FrameShellTest, DropsAndTheClipboardNavigate) {
    const QString link = QString::fromStdString(server.Url("/item.htm?id=12345678"));
    QMimeData dropped;
    dropped.setText(U8("看看 ") + link);
    CFloatWnd* cart = frame->FloatWnd();
    QDragEnterEvent enter(QPoint(32, 32), Qt::CopyAction, &dropped, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(cart, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(32, 32), Qt::CopyAction, &dropped, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(cart, &drop);
    EXPECT_EQ(frame->AddressBar()->Text(), U8("看看 ") + link);
    EXPECT_EQ(frame->Children().size(), 2u);
    ASSERT_TRUE(server.WaitForRequests(1, 20s));
    EXPECT_EQ(Targets().front(), "/item.htm?id=12345678");

    // "新建搜索" of the cart's menu: the clipboard's text, the same road.
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(server.Url("/item.htm?id=87654321")));
    frame->ShellCommands()->ClipboardIntake();
    EXPECT_EQ(frame->Children().size(), 3u);
    ASSERT_TRUE(server.WaitForRequests(2, 20s));
    EXPECT_EQ(Targets().back(), "/item.htm?id=87654321");
    // A text that begins with the marker stays out of the address bar.
    QGuiApplication::clipboard()->setText(QString::fromStdString(endpoints.marketDomain) +
                                          QStringLiteral("/item.htm?id=11112222"));
    frame->ShellCommands()->ClipboardIntake();
    EXPECT_EQ(frame->Children().size(), 3u);
}

TEST_F(FrameShellTest, CaptionButtonsDriveTheFrame) {
    OpenedLinks links;
    Press(Centre(CCaptionBar::kSettings));
    Press(Centre(CCaptionBar::kHelp));
    EXPECT_EQ(links.Urls(), (QStringList{QStringLiteral("http://service.test/setting.php"),
                                         QStringLiteral("http://service.test/ask.htm")}));
    EXPECT_EQ(frame->pos(), QPoint(240, 150));

    Press(Centre(CCaptionBar::kMaximize));
    QTRY_VERIFY(frame->isMaximized());
    EXPECT_EQ(frame->Caption()->width(), 1600);  // the strip follows the frame
    Press(QPoint(600, 12), QEvent::MouseButtonDblClick);
    QTRY_VERIFY(!frame->isMaximized());

    frame->ShellCommands()->ToggleCart();  // the cart goes (the frame is still visible)
    ASSERT_FALSE(frame->FloatWnd()->isVisible());
    Press(Centre(CCaptionBar::kMinimize));
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_TRUE(frame->FloatWnd()->isVisible());
}

// Closing the frame ends the program although the cart is still on the screen.
TEST_F(FrameShellTest, ClosingTheFrameQuitsWithTheCartShown) {
    ASSERT_TRUE(frame->FloatWnd()->isVisible());
    QTimer::singleShot(0, frame.get(), [this] { Press(Centre(CCaptionBar::kClose)); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(30s);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(frame->isVisible());
}

}  // namespace
}  // namespace kelvo::app
