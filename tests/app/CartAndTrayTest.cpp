// SPDX-License-Identifier: GPL-3.0-or-later
// The floating cart, the tray icon, menu 150 and the shell commands behind it: what each item
// does, the no-tray reachability rule, drops and the clipboard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "ResourceIds.h"
#include "ShellTestSupport.h"
#include "app/FloatWnd.h"
#include "app/ShellCommands.h"
#include "app/TrayIcon.h"
#include "art/KelvoArt.h"

namespace kelvo::app {
namespace {

using namespace test_support;  // the shell tests' helpers (ShellTestSupport.h)

// An item link with its scheme and an id. It serves as clipboard text, as drop text and as a
// dropped URL.
const QString kLink = QStringLiteral("http://item.taobao.com/item.htm?id=12345678");

// Collects action texts in menu order. Separators contribute empty strings, which match the
// QString() entries of kMenu150.
QStringList Texts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) texts.append(action->text());
    return texts;
}

// Menu 150 as eight actions. The empty strings stand for the separators at positions 2 and 6, and
// quit is last.
const QStringList kMenu150 = {
    U8("显示/隐藏主窗体"), U8("显示/隐藏悬浮窗"), QString(), U8("新建搜索"),
    U8("降价提醒列表"),    U8("系统设置"),        QString(), U8("退出程序")};

// Menu 150's items each do their own thing, from the event loop once the menu has closed.
TEST(ShellMenu, Menu150ItemsDoWhatTheySay) {
    QWidget frame;
    CFloatWnd cart(TestEndpoints());
    CShellCommands commands(&frame, &cart, TestEndpoints());
    // With the tray icon reported as shown, hiding both the frame and the cart is allowed, which
    // the checks below rely on.
    commands.SetTrayIconShown(true);
    int watchLists = 0;
    // The watch-list item calls this handler, and the counter shows when the queued items have
    // run.
    commands.SetWatchListHandler([&] { ++watchLists; });
    QStringList intake;
    // New search hands its text to this handler. The clipboard set below supplies that text.
    commands.SetIntakeHandler([&](const QString& text) { intake.append(text); });
    frame.show();
    cart.show();
    // The menu is owned here and deleted at the end of the test.
    const std::unique_ptr<QMenu> menu(commands.CreateMenu());
    EXPECT_EQ(Texts(menu.get()), kMenu150);
    OpenedLinks links;
    QGuiApplication::clipboard()->setText(kLink);
    const QList<QAction*> items = menu->actions();
    // Triggers every item except the separators at 2 and 6 and quit at 7, which would hide the
    // frame this part still checks.
    for (const int index : {0, 1, 3, 4, 5}) items[index]->trigger();
    EXPECT_TRUE(frame.isVisible());  // nothing yet: the items run from the event loop
    // Waiting on the watch-list count spins the event loop until the queued work of the items
    // runs.
    QTRY_COMPARE(watchLists, 1);
    // Item 0 toggled the shown frame to hidden, and item 1 hid the cart.
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(cart.isVisible());  // the tray icon still reaches both
    // Item 3, new search, took the link from the clipboard, and item 5 opened the settings page.
    EXPECT_EQ(intake, QStringList{kLink});
    EXPECT_EQ(links.Urls(), QStringList{QStringLiteral("http://service.test/setting.php")});
    // The frame is shown again so that quit has something visible to close.
    frame.show();
    items[7]->trigger();
    QTRY_VERIFY(!frame.isVisible());  // "退出程序" closes the frame
}

TEST(TrayIcon, TipMenuAndActivations) {
    // TipText is static, so the tooltip is checked without any tray icon.
    EXPECT_EQ(CTrayIcon::TipText(), U8("Kelvo,找最抵！"));
    QWidget frame;
    // No cart is given here, and the menu is built from the commands alone.
    CShellCommands commands(&frame, nullptr, TestEndpoints());
    CTrayIcon tray;
    tray.SetMenu(commands.CreateMenu());
    EXPECT_EQ(Texts(tray.Menu()), kMenu150);
    // The default action is the first item, the frame toggle.
    ASSERT_NE(tray.Menu()->defaultAction(), nullptr);
    EXPECT_EQ(tray.Menu()->defaultAction(), tray.Menu()->actions().first());
    tray.Menu()->adjustSize();
    Save(tray.Menu()->grab().toImage(), QStringLiteral("tray-menu"));

    using R = QSystemTrayIcon::ActivationReason;
    // A double-click picks the default whatever the flag is, a Trigger only when the flag is true,
    // and Context or MiddleClick does not pick it in the cases checked.
    EXPECT_TRUE(CTrayIcon::ChoosesDefault(R::DoubleClick, false));
    EXPECT_TRUE(CTrayIcon::ChoosesDefault(R::DoubleClick, true));
    EXPECT_FALSE(CTrayIcon::ChoosesDefault(R::Trigger, false));
    EXPECT_TRUE(CTrayIcon::ChoosesDefault(R::Trigger, true));
    EXPECT_FALSE(CTrayIcon::ChoosesDefault(R::Context, true));
    EXPECT_FALSE(CTrayIcon::ChoosesDefault(R::MiddleClick, false));
    // A double-click chooses "显示/隐藏主窗体": the frame comes up.
    tray.Activate(R::DoubleClick);
    // The frame was never shown, so the default toggle brings it up. QTRY waits because the item
    // runs from the event loop.
    QTRY_VERIFY(frame.isVisible());

    // The offscreen desktop has no notification area: no icon, and nothing to remove.
    EXPECT_FALSE(tray.Create(CTrayIcon::TipText(), art::AppIcon()));
    EXPECT_FALSE(tray.IsEnabled());
    // Create failed and IsEnabled is false, so Remove must be harmless, even when called twice.
    tray.Remove();
    tray.Remove();
}

TEST(ShellCommands, ReachabilityRule) {
    // Hiding is refused only when both arguments are false; either argument being true allows it.
    EXPECT_TRUE(MayHideWindow(true, false));
    EXPECT_TRUE(MayHideWindow(true, true));
    EXPECT_TRUE(MayHideWindow(false, true));
    EXPECT_FALSE(MayHideWindow(false, false));
}

class ShellCommandsTest : public ::testing::Test {
protected:
    // Both windows start visible, the frame at 240,150 with a size of 1120x700.
    void SetUp() override {
        frame = std::make_unique<QWidget>();
        frame->setGeometry(240, 150, 1120, 700);
        cart = std::make_unique<CFloatWnd>(TestEndpoints());
        commands = std::make_unique<CShellCommands>(frame.get(), cart.get(), TestEndpoints());
        // Each accepted text becomes one entry in the fixture's intake list.
        commands->SetIntakeHandler([this](const QString& text) { intake.append(text); });
        cart->show();
        frame->show();
    }

    std::unique_ptr<QWidget> frame;
    std::unique_ptr<CFloatWnd> cart;
    std::unique_ptr<CShellCommands> commands;
    QStringList intake;
};

TEST_F(ShellCommandsTest, ShowHideWithATrayIcon) {
    // With a tray icon shown, the toggles hide and show each window on its own, even when both end
    // up hidden.
    commands->SetTrayIconShown(true);
    commands->ToggleFrame();
    EXPECT_FALSE(frame->isVisible());
    commands->ToggleCart();
    EXPECT_FALSE(cart->isVisible());  // the tray icon still reaches both
    commands->ToggleFrame();
    EXPECT_TRUE(frame->isVisible());
    commands->ToggleCart();
    EXPECT_TRUE(cart->isVisible());
}

TEST_F(ShellCommandsTest, WithoutATrayTheLastVisibleWindowStays) {
    // With no tray icon, a toggle that would leave neither window visible is ignored, and every
    // other toggle goes through.
    commands->SetTrayIconShown(false);
    commands->ToggleFrame();  // the cart stays visible: the frame may go
    EXPECT_FALSE(frame->isVisible());
    commands->ToggleCart();  // the cart is all that is left
    EXPECT_TRUE(cart->isVisible());
    commands->ToggleFrame();
    EXPECT_TRUE(frame->isVisible());
    // With the frame back, the cart may hide.
    commands->ToggleCart();
    EXPECT_FALSE(cart->isVisible());
    commands->ToggleFrame();  // the cart is hidden: the frame stays
    EXPECT_TRUE(frame->isVisible());
    commands->ToggleCart();
    EXPECT_TRUE(cart->isVisible());
}

TEST_F(ShellCommandsTest, CaptionMinimizeShowsTheCart) {
    // The cart is hidden first, so the check shows that minimizing the frame brings it back.
    commands->SetTrayIconShown(true);
    commands->ToggleCart();
    ASSERT_FALSE(cart->isVisible());
    // MinimizeFrame both minimizes the frame and shows the cart.
    commands->MinimizeFrame();
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_TRUE(cart->isVisible());
}

TEST_F(ShellCommandsTest, SettingsQuitAndClipboard) {
    OpenedLinks links;
    // The same settings page that the gear and the menu item open.
    commands->OpenSettings();
    EXPECT_EQ(links.Urls(), QStringList{QStringLiteral("http://service.test/setting.php")});

    QClipboard* clipboard = QGuiApplication::clipboard();
    // Text with a word before the link is accepted and passed on whole, prefix included.
    clipboard->setText(U8("推荐 ") + kLink);
    commands->ClipboardIntake();
    EXPECT_EQ(intake, QStringList{U8("推荐 ") + kLink});
    // A link without its scheme. Its result is not checked here, but the intake count below shows
    // it was not taken.
    clipboard->setText(QStringLiteral("taobao.com/item.htm?id=12345678"));
    commands->ClipboardIntake();
    // A link with a query but no id is refused.
    clipboard->setText(QStringLiteral("http://item.taobao.com/item.htm?spm=3"));
    EXPECT_FALSE(commands->ClipboardIntake());
    // Image-only clipboard data offers no text to take. setMimeData hands ownership of the
    // QMimeData to the clipboard, so it is not deleted here.
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    clipboard->setMimeData(image);
    EXPECT_FALSE(commands->ClipboardIntake());
    // Only the first text was taken.
    EXPECT_EQ(intake.size(), 1);

    EXPECT_TRUE(frame->isVisible());
    // Called directly, Quit hides the frame at once, without waiting for the event loop.
    commands->Quit();
    EXPECT_FALSE(frame->isVisible());
}

TEST(FloatWnd, SmallTopMostTranslucentCart) {
    CFloatWnd cart(TestEndpoints());
    cart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cart));
    // On the 1600-pixel-wide screen the cart is 64x64 at x 1450, 150 pixels in from the right
    // edge, and 20 pixels down.
    EXPECT_EQ(cart.geometry(), QRect(1600 - 150, 20, 64, 64));
    const Qt::WindowFlags flags = cart.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    // A top-level window without a parent, so it shows and hides apart from the frame.
    EXPECT_EQ(cart.parent(), nullptr);
    // The opacity is compared as a fraction of 255.
    EXPECT_DOUBLE_EQ(cart.windowOpacity(), 90 / 255.0);
    const QImage shot = Grab(&cart, QStringLiteral("cart"));
    // The grab over the cart's whole rectangle must equal the cart picture.
    EXPECT_TRUE(SamePixels(shot, cart.rect(), art::Bitmap(res::IDB_FLOAT_CART)));

    // Escape and Enter never close it.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&cart, key);
        EXPECT_TRUE(cart.isVisible()) << key;
    }
}

TEST(FloatWnd, RightClickShowsMenu150) {
    CFloatWnd cart(TestEndpoints());
    cart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cart));
    QWidget frame;
    CShellCommands commands(&frame, &cart, TestEndpoints());
    QStringList intake;
    commands.SetIntakeHandler([&](const QString& text) { intake.append(text); });
    // The maker receives a parent widget and returns a new menu 150 built by the commands.
    cart.SetMenuMaker([&](QWidget* parent) { return commands.CreateMenu(parent); });
    QGuiApplication::clipboard()->setText(kLink);
    QStringList texts;
    QPoint menuAt;
    // Queued before the click: the zero-delay timer fires inside the menu's own loop, records the
    // menu and chooses item 3, new search.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        texts = Texts(menu);
        menuAt = menu->pos();
        menu->setActiveAction(menu->actions().at(3));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint at(30, 40);
    // A right-button release, not a press, opens the menu, and no button is left held.
    QMouseEvent release(QEvent::MouseButtonRelease, at, cart.mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&cart, &release);
    EXPECT_EQ(texts, kMenu150);
    // Its top at the click (the screen's edge pushes it left of the cart).
    EXPECT_EQ(menuAt.y(), cart.mapToGlobal(at).y());
    // "新建搜索" runs from the event loop, after the menu is gone.
    EXPECT_TRUE(intake.isEmpty());
    QTRY_COMPARE(intake, QStringList{kLink});
}

TEST(FloatWnd, DropsFollowTheIntakeRule) {
    CFloatWnd cart(TestEndpoints());
    cart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cart));
    QSignalSpy dropped(&cart, &CFloatWnd::linkDropped);
    // drag sends an enter and then a drop with the same data and actions. It checks that the drop
    // is accepted exactly when the enter was accepted as a copy, and returns whether the drop was
    // accepted as a copy.
    const auto drag = [&](QMimeData* data,
                          Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        QDragEnterEvent enter(QPoint(32, 32), actions, data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&cart, &enter);
        const bool entered = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        QDropEvent drop(QPointF(32, 32), actions, data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&cart, &drop);
        EXPECT_EQ(entered, drop.isAccepted());
        return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    };

    QMimeData text;
    text.setText(U8("快看 ") + kLink);
    // Text with a word before the link is accepted and reported whole through linkDropped.
    EXPECT_TRUE(drag(&text));
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped[0][0].toString(), U8("快看 ") + kLink);

    QMimeData atStart;
    atStart.setText(QStringLiteral("taobao.com/item.htm?id=12345678"));
    // A link without its scheme is refused.
    EXPECT_FALSE(drag(&atStart));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/item.taobao.com/item.htm?id=1"))});
    // A local file URL is refused even though its path looks like an item link.
    EXPECT_FALSE(drag(&file));
    QMimeData link;
    link.setUrls({QUrl(kLink)});
    EXPECT_FALSE(drag(&link, Qt::MoveAction));  // a drag that cannot be copied
    // The same link offered for copying is accepted, and the signal carries the URL's string form,
    // which equals kLink.
    EXPECT_TRUE(drag(&link));
    ASSERT_EQ(dropped.count(), 2);
    EXPECT_EQ(dropped[1][0].toString(), kLink);
}

}  // namespace
}  // namespace kelvo::app
