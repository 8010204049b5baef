// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's own caption strip: where its buttons are, what each point answers, the pictures it
// paints and under the mouse, what a press, a double-click and a drag do.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

#include "ResourceIds.h"
#include "ShellTestSupport.h"
#include "app/CaptionBar.h"
#include "art/KelvoArt.h"

namespace kelvo::app {
namespace {

using namespace test_support;  // the shell tests' helpers (ShellTestSupport.h)

namespace res = kelvo::res;

// A frameless frame 70 % of the 1600x1000 screen, centred, with the strip across its top.
class CaptionBarTest : public ::testing::Test {
protected:
    // Builds the frame as a frameless top-level window at 240,150, sized 1120x700, and lays the
    // strip across its full width. The strip is a child of the frame, so deleting the frame
    // through the unique_ptr also deletes the strip. The raw caption pointer is valid only while
    // frame lives.
    void SetUp() override {
        frame = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        frame->setWindowTitle(QStringLiteral("Kelvo"));
        frame->setGeometry(240, 150, 1120, 700);
        caption = new CCaptionBar(TestEndpoints(), frame.get());
        caption->setGeometry(0, 0, 1120, CCaptionBar::kHeight);
        frame->show();
        // Later steps map points to global coordinates and grab the widget, and both need a shown,
        // placed window. An ASSERT failure here in SetUp skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    // Sends a mouse event at a point of the strip, the global position following the window.
    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons buttons = Qt::LeftButton) {
        // The event carries both the strip-local point and its global equivalent, so the strip
        // gets consistent values whichever it reads. The default arguments describe a left press
        // with the left button held; moves and releases pass their own button values.
        QMouseEvent event(type, pos, caption->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(caption, &event);
    }
    // Counterpart of Mouse for drags, where the test works in screen coordinates. The local point
    // is derived from the global one. A move carries no triggering button, while presses and
    // releases report the left button; the held buttons are passed separately.
    void MouseAtGlobal(QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        const QPoint pos = caption->mapFromGlobal(global);
        QMouseEvent event(type, pos, global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(caption, &event);
    }
    // Centre of one part. For example, the close button at width 1120 is QRect(1096,5,16,16),
    // whose centre() is (1103,12).
    QPoint Centre(CCaptionBar::Part part) const { return caption->PartRect(part).center(); }

    // Owns the frame for the whole test; caption is a non-owning pointer to the frame's child.
    std::unique_ptr<QWidget> frame;
    CCaptionBar* caption = nullptr;
};

TEST_F(CaptionBarTest, ButtonRectanglesAndHitCodes) {
    // From the right: close 5 pixels inside the 3-pixel border, maximize and minimize 2 pixels
    // apart, the gear 30 and the question mark 48 pixels left of the maximize button; all 16x16,
    // centred in the 21-pixel caption band.
    for (const int width : {1120, 700}) {
        // PartRects is static and takes only a width, so the layout is checked at two widths
        // without resizing any widget. Each button keeps a fixed offset from the right edge, while
        // the icon stays at the left.
        const auto rects = CCaptionBar::PartRects(width);
        // At width 1120 the close button spans x 1096 to 1111 and the border starts at 1117, which
        // leaves the 5-pixel gap 1112 to 1116.
        EXPECT_EQ(rects[CCaptionBar::kClose], QRect(width - 24, 5, 16, 16)) << width;
        EXPECT_EQ(rects[CCaptionBar::kMaximize], QRect(width - 42, 5, 16, 16)) << width;
        // At width 1120, maximize spans 1078..1093 and minimize 1060..1075, so the 2-pixel gaps
        // are 1094..1095 and 1076..1077.
        EXPECT_EQ(rects[CCaptionBar::kMinimize], QRect(width - 60, 5, 16, 16)) << width;
        // The gear spans 1032..1047 at width 1120, leaving the wider gap 1048..1077 before
        // maximize. Help ends at 1029.
        EXPECT_EQ(rects[CCaptionBar::kSettings], QRect(width - 88, 5, 16, 16)) << width;
        EXPECT_EQ(rects[CCaptionBar::kHelp], QRect(width - 106, 5, 16, 16)) << width;
        // The icon is 21x21 at (3,3), just inside the 3-pixel border, which is why (10,10) answers
        // the system-menu code below.
        EXPECT_EQ(rects[CCaptionBar::kIcon], QRect(3, 3, 21, 21)) << width;
    }
    // Each point is paired with the code HitTest must return. The points probe the corners of the
    // rectangles and the pixels just outside them.
    const struct {
        QPoint point;
        int code;
    } points[] = {
        {{1103, 12}, CCaptionBar::kHitClose},    {{1096, 5}, CCaptionBar::kHitClose},
        {{1111, 20}, CCaptionBar::kHitClose},    {{1112, 12}, CCaptionBar::kHitCaption},
        {{1085, 12}, CCaptionBar::kHitMaximize}, {{1094, 12}, CCaptionBar::kHitCaption},
        {{1067, 12}, CCaptionBar::kHitMinimize}, {{1039, 12}, CCaptionBar::kHitSettings},
        {{1021, 12}, CCaptionBar::kHitHelp},     {{1040, 4}, CCaptionBar::kHitCaption},
        {{1050, 12}, CCaptionBar::kHitCaption},  {{10, 10}, CCaptionBar::kHitSysMenu},
        {{500, 12}, CCaptionBar::kHitCaption},   {{500, 1}, CCaptionBar::kHitBorder},
        {{1, 12}, CCaptionBar::kHitBorder},      {{1118, 12}, CCaptionBar::kHitBorder},
    };
    // Traced at width 1120: (1096,5) and (1111,20) are the top-left and bottom-right pixels of
    // close, so both count as close, while (1112,12) is one past it and falls back to the caption.
    // (1094,12) sits in the gap after maximize, (1050,12) lies between the gear and minimize, and
    // (1040,4) is above the row that starts at y 5. The points (500,1), (1,12) and (1118,12) lie
    // inside the 3-pixel border.
    for (const auto& p : points) EXPECT_EQ(caption->HitTest(p.point), p.code) << p.point.x();
}

// The pictures in the buttons' rectangles, normal and under the mouse, at 1x and 2x.
TEST_F(CaptionBarTest, PaintsItsPicturesAndHoverPictures) {
    // Compares the grabbed strip, inside one part's rectangle, with the resource picture rendered
    // at the grab's own pixel ratio and drawn at the rectangle's size. The same check therefore
    // holds in 1x and 2x runs.
    const auto expectButton = [&](const QImage& shot, CCaptionBar::Part part, int id) {
        const QRect rect = caption->PartRect(part);
        const qreal ratio = shot.devicePixelRatio();
        EXPECT_TRUE(SamePixels(shot, rect, Drawn(art::Bitmap(id, ratio), rect.size(), ratio)))
            << "picture " << id;
    };
    // This first grab is taken with nothing hovered, so every button must show its normal picture.
    QImage shot = Grab(caption, QStringLiteral("caption"));
    expectButton(shot, CCaptionBar::kClose, res::IDB_CAPTION_CLOSE);
    expectButton(shot, CCaptionBar::kMaximize, res::IDB_CAPTION_MAXIMIZE);
    expectButton(shot, CCaptionBar::kMinimize, res::IDB_CAPTION_MINIMIZE);
    expectButton(shot, CCaptionBar::kSettings, res::IDB_CAPTION_SETTINGS);
    expectButton(shot, CCaptionBar::kHelp, res::IDB_CAPTION_HELP);
    // The title bar's blue between the buttons, and the title next to the icon.
    EXPECT_EQ(QColor(shot.pixel(600, 12)), QColor(0x51, 0x80, 0xD2));

    // Ties each button to the code HoverCode must report while the mouse is over it, and to the
    // picture the button must then show.
    const struct {
        CCaptionBar::Part part;
        int code;
        int hover;
    } hovers[] = {
        {CCaptionBar::kClose, CCaptionBar::kHitClose, res::IDB_CAPTION_CLOSE_HOVER},
        {CCaptionBar::kMaximize, CCaptionBar::kHitMaximize, res::IDB_CAPTION_MAXIMIZE_HOVER},
        {CCaptionBar::kMinimize, CCaptionBar::kHitMinimize, res::IDB_CAPTION_MINIMIZE_HOVER},
        {CCaptionBar::kSettings, CCaptionBar::kHitSettings, res::IDB_CAPTION_SETTINGS_HOVER},
        {CCaptionBar::kHelp, CCaptionBar::kHitHelp, res::IDB_CAPTION_HELP_HOVER},
    };
    for (const auto& h : hovers) {
        // A move with no buttons sets the hover state. The shot is retaken on each iteration
        // because the strip repaints for each new hover.
        Mouse(QEvent::MouseMove, Centre(h.part), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(caption->HoverCode(), h.code);
        shot = caption->grab().toImage();
        // The 14x14 hover pictures of the gear and the question mark fill the 16x16 button.
        expectButton(shot, h.part, h.hover);
        // Close shows its hover picture only on the iteration that hovers close, so a previous
        // hover is cleared when another button takes it.
        expectButton(
            shot, CCaptionBar::kClose,
            h.part == CCaptionBar::kClose ? res::IDB_CAPTION_CLOSE_HOVER : res::IDB_CAPTION_CLOSE);
    }
    // The shot kept here is the one with help hovered, the last entry of the table.
    Save(shot, QStringLiteral("caption-hover-help"));
    // Moving onto plain caption area makes HoverCode report 0, so leaving every button clears the
    // hover.
    Mouse(QEvent::MouseMove, QPoint(500, 12), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(caption->HoverCode(), 0);

    // Maximized, the middle button shows the restore pictures.
    frame->showMaximized();
    // The maximized state may arrive later, so QTRY_VERIFY spins the event loop until it is set.
    QTRY_VERIFY(frame->isMaximized());
    // Nothing in this test lays out the strip, so it is resized by hand to the maximized width.
    // PartRect follows the new width because the buttons are anchored to the right.
    caption->setGeometry(0, 0, frame->width(), CCaptionBar::kHeight);
    shot = Grab(caption, QStringLiteral("caption-maximized"));
    expectButton(shot, CCaptionBar::kMaximize, res::IDB_CAPTION_RESTORE);
    Mouse(QEvent::MouseMove, Centre(CCaptionBar::kMaximize), Qt::NoButton, Qt::NoButton);
    // Under the mouse, the restore picture becomes its own hover picture.
    expectButton(caption->grab().toImage(), CCaptionBar::kMaximize, res::IDB_CAPTION_RESTORE_HOVER);
}

// The pictures come from renderings at the screen's pixel ratio (the HiDPI run uses a 2x screen),
// never from 1x pictures scaled up.
TEST_F(CaptionBarTest, PicturesAtTheScreenPixelRatio) {
    const QImage shot = Grab(caption, QStringLiteral("caption-dpr"));
    // The expected pictures are rendered at the widget's own ratio, and the grab must carry that
    // same ratio, so a 1x picture scaled up would differ in its pixels.
    const qreal ratio = caption->devicePixelRatioF();
    EXPECT_EQ(shot.devicePixelRatio(), ratio);
    // Only two of the buttons are checked here. Each pair of part and resource id is unpacked with
    // structured bindings.
    for (const auto& [part, id] : {std::pair{CCaptionBar::kClose, res::IDB_CAPTION_CLOSE},
                                   std::pair{CCaptionBar::kSettings, res::IDB_CAPTION_SETTINGS}}) {
        const QRect rect = caption->PartRect(part);
        EXPECT_TRUE(SamePixels(shot, rect, Drawn(art::Bitmap(id, ratio), rect.size(), ratio)))
            << "picture " << id;
    }
}

TEST_F(CaptionBarTest, ButtonsActOnThePress) {
    // The test reads back, through Urls(), the links opened while this object is in scope.
    OpenedLinks links;
    QSignalSpy close(caption, &CCaptionBar::closeClicked);
    QSignalSpy maximize(caption, &CCaptionBar::maximizeRestoreClicked);
    QSignalSpy minimize(caption, &CCaptionBar::minimizeClicked);
    // Kept to show that a drag begun on a button leaves the frame where it was.
    const QPoint origin = frame->pos();

    // The gear acts on the press itself, before any release. The page on the test endpoints'
    // service host is requested at once.
    Mouse(QEvent::MouseButtonPress, Centre(CCaptionBar::kSettings));
    EXPECT_EQ(links.Urls(), QStringList{QStringLiteral("http://service.test/setting.php")});
    Mouse(QEvent::MouseButtonRelease, Centre(CCaptionBar::kSettings), Qt::LeftButton, {});
    Mouse(QEvent::MouseButtonPress, Centre(CCaptionBar::kHelp));
    // last() checks the newest link, because the gear's link is already recorded.
    EXPECT_EQ(links.Urls().last(), QStringLiteral("http://service.test/ask.htm"));
    Mouse(QEvent::MouseButtonRelease, Centre(CCaptionBar::kHelp), Qt::LeftButton, {});
    // A drag that starts on a button moves nothing.
    Mouse(QEvent::MouseButtonPress, Centre(CCaptionBar::kHelp));
    // Moves 40 pixels right and down with the button still held after a press on help. The frame
    // must stay at origin.
    MouseAtGlobal(QEvent::MouseMove,
                  caption->mapToGlobal(Centre(CCaptionBar::kHelp)) + QPoint(40, 40),
                  Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Centre(CCaptionBar::kHelp), Qt::LeftButton, {});
    EXPECT_EQ(frame->pos(), origin);

    // Neither the gear press nor the help presses emit any of the window signals.
    EXPECT_EQ(close.count() + maximize.count() + minimize.count(), 0);
    // Close, maximize and minimize each emit their signal on the press, once each, with no release
    // sent between them.
    Mouse(QEvent::MouseButtonPress, Centre(CCaptionBar::kClose));
    EXPECT_EQ(close.count(), 1);
    Mouse(QEvent::MouseButtonPress, Centre(CCaptionBar::kMaximize));
    EXPECT_EQ(maximize.count(), 1);
    Mouse(QEvent::MouseButtonPress, Centre(CCaptionBar::kMinimize));
    EXPECT_EQ(minimize.count(), 1);
    Mouse(QEvent::MouseButtonRelease, Centre(CCaptionBar::kMinimize), Qt::LeftButton, {});
    // Three links: the settings page once and the help page twice, because the press that started
    // the drag also opened help.
    EXPECT_EQ(links.Urls().size(), 3);
    // The later presses and the release do not emit close again.
    EXPECT_EQ(close.count(), 1);

    // Without a service host no page opens.
    auto noService = std::make_unique<CCaptionBar>(Endpoints{}, frame.get());
    // A second strip built with empty Endpoints, parented to the same frame and owned by its
    // unique_ptr.
    noService->setGeometry(0, 0, 1120, CCaptionBar::kHeight);
    // Centre reads the rectangles of the main strip. They are valid here because both strips are
    // 1120 wide.
    QMouseEvent press(QEvent::MouseButtonPress, Centre(CCaptionBar::kSettings),
                      noService->mapToGlobal(Centre(CCaptionBar::kSettings)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(noService.get(), &press);
    EXPECT_EQ(links.Urls().size(), 3);
}

TEST_F(CaptionBarTest, AScreenReaderFindsAndPressesEveryButtonByName) {
    OpenedLinks links;
    QSignalSpy close(caption, &CCaptionBar::closeClicked);
    QSignalSpy minimize(caption, &CCaptionBar::minimizeClicked);
    // The accessibility interface Qt builds for the strip must expose one child per part.
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(caption);
    ASSERT_NE(strip, nullptr);
    struct Expected {
        const char* name;  // UTF-8
        CCaptionBar::Part part;
    };
    // The expected children, in order from left to right across the strip: icon, help, gear,
    // minimize, maximize, close.
    const Expected buttons[] = {
        {"窗口菜单", CCaptionBar::kIcon},   {"帮助", CCaptionBar::kHelp},
        {"设置", CCaptionBar::kSettings},   {"最小化", CCaptionBar::kMinimize},
        {"最大化", CCaptionBar::kMaximize}, {"关闭", CCaptionBar::kClose}};
    // The child count must match the table exactly before the table is indexed by child position.
    ASSERT_EQ(strip->childCount(), static_cast<int>(std::size(buttons)));
    for (int i = 0; i < strip->childCount(); ++i) {
        QAccessibleInterface* button = strip->child(i);
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(buttons[i].name);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Name), QString::fromUtf8(buttons[i].name));
        const QRect part = caption->PartRect(buttons[i].part);
        // Accessible rectangles are in screen coordinates, so the part's local rectangle is moved
        // by the global position of its top-left corner.
        EXPECT_EQ(button->rect(), QRect(caption->mapToGlobal(part.topLeft()), part.size()));
        // Round-trips: the index back from the interface, the same pointer on a second child(i),
        // and childAt at the button's centre returning that very button.
        EXPECT_EQ(strip->indexOfChild(button), i);
        EXPECT_EQ(strip->child(i), button) << "the same interface each time";
        EXPECT_EQ(strip->childAt(button->rect().center().x(), button->rect().center().y()), button);
    }
    // Pressed through the accessibility layer, a button does what a click does.
    auto press = [&](int i) {
        // Runs the press action through the action interface, the path a screen reader uses.
        strip->child(i)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    // Index 2 is the gear, 3 is minimize and 5 is close, following the table above.
    press(2);
    EXPECT_EQ(links.Urls(), QStringList{QStringLiteral("http://service.test/setting.php")});
    press(3);
    EXPECT_EQ(minimize.count(), 1);
    press(5);
    EXPECT_EQ(close.count(), 1);
    // A maximized window's button restores it.
    frame->showMaximized();
    QTRY_VERIFY(frame->isMaximized());
    // Child 4 changes its name once the window is maximized, so the name follows the window state.
    EXPECT_EQ(strip->child(4)->text(QAccessible::Name), QStringLiteral("还原"));
}

TEST_F(CaptionBarTest, DoubleClickOnTheCaptionOnly) {
    OpenedLinks links;
    QSignalSpy maximize(caption, &CCaptionBar::maximizeRestoreClicked);
    // A point of plain caption, away from every button and from the border.
    const QPoint at(500, 12);
    // Qt's sequence for a double-click is press, release, double-click event, release. The count
    // of 1 shows that only the double-click event emits maximizeRestoreClicked.
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, {});
    Mouse(QEvent::MouseButtonDblClick, at);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, {});
    EXPECT_EQ(maximize.count(), 1);
    // After the final release the strip holds no press, so a later move would not drag.
    EXPECT_FALSE(caption->IsPressed());

    // On the gear, the first press opens the page and the double-click adds nothing.
    const QPoint gear = Centre(CCaptionBar::kSettings);
    // On the gear, the same sequence opens one link from the first press. The double-click event
    // neither opens a second link nor maximizes.
    Mouse(QEvent::MouseButtonPress, gear);
    Mouse(QEvent::MouseButtonRelease, gear, Qt::LeftButton, {});
    Mouse(QEvent::MouseButtonDblClick, gear);
    Mouse(QEvent::MouseButtonRelease, gear, Qt::LeftButton, {});
    EXPECT_EQ(links.Urls().size(), 1);
    EXPECT_EQ(maximize.count(), 1);
}

// Offscreen, as under X11 without a window manager, the desktop cannot move the window, so the
// strip moves it: from the first move after the press until the release.
TEST_F(CaptionBarTest, DraggingTheCaptionMovesTheFrame) {
    const QPoint origin = frame->pos();
    const QPoint start = caption->mapToGlobal(QPoint(500, 12));
    // The press alone does not move the frame; it only arms the drag.
    MouseAtGlobal(QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_TRUE(caption->IsPressed());
    EXPECT_EQ(frame->pos(), origin);
    // The final position depends only on the pointer's offset from the press point. After moves to
    // start+(10,5) and then start+(-50,30), the frame sits at origin+(-50,30).
    MouseAtGlobal(QEvent::MouseMove, start + QPoint(10, 5), Qt::LeftButton);
    MouseAtGlobal(QEvent::MouseMove, start + QPoint(-50, 30), Qt::LeftButton);
    EXPECT_EQ(frame->pos(), origin + QPoint(-50, 30));
    // The release ends the drag and clears the pressed state.
    MouseAtGlobal(QEvent::MouseButtonRelease, start + QPoint(-50, 30), {});
    EXPECT_FALSE(caption->IsPressed());
    // After the release the pointer moves alone.
    MouseAtGlobal(QEvent::MouseMove, start + QPoint(100, 100), Qt::NoButton);
    EXPECT_EQ(frame->pos(), origin + QPoint(-50, 30));

    // A maximized frame stays where it is.
    frame->showMaximized();
    QTRY_VERIFY(frame->isMaximized());
    // A press followed by a held-button move of (100,88) must leave the maximized frame where it
    // is.
    const QPoint maximized = frame->pos();
    MouseAtGlobal(QEvent::MouseButtonPress, caption->mapToGlobal(QPoint(500, 12)), Qt::LeftButton);
    MouseAtGlobal(QEvent::MouseMove, caption->mapToGlobal(QPoint(600, 100)), Qt::LeftButton);
    EXPECT_EQ(frame->pos(), maximized);
}

// The application icon opens the window menu; its items raise the window signals.
TEST_F(CaptionBarTest, IconOpensTheWindowMenu) {
    // This spy watches minimizeRequested, the menu's signal, which is distinct from the
    // minimizeClicked signal of the caption button.
    QSignalSpy close(caption, &CCaptionBar::closeClicked);
    QSignalSpy minimize(caption, &CCaptionBar::minimizeRequested);
    QSignalSpy about(caption, &CCaptionBar::aboutRequested);
    QStringList texts;
    QList<bool> enabled;
    QString bold;
    // choose schedules a zero-delay timer before the press. The timer then fires inside the event
    // loop of the menu that the press opens, records the menu and picks the item at index with
    // Return. The checks right after the press already see the recorded texts, so the menu has
    // closed by the time Mouse returns.
    const auto choose = [&](int index) {
        // index is captured by value because the lambda runs after choose has returned. The other
        // captures are the test's locals, which outlive it.
        QTimer::singleShot(0, [&, index] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // With no popup active when the timer fires, nothing is recorded and nothing is
            // chosen.
            if (!menu) return;
            texts.clear();
            enabled.clear();
            for (QAction* action : menu->actions()) {
                texts.append(action->text());
                enabled.append(action->isEnabled());
            }
            // The menu's default action is the one whose text is stored in bold. An empty string
            // means the menu has none.
            bold = menu->defaultAction() ? menu->defaultAction()->text() : QString();
            Save(menu->grab().toImage(), QStringLiteral("caption-window-menu"));
            // Indexes count the separators, which show as empty texts: 4 is the close item, 1
            // minimize, 6 the watch list and 7 about.
            menu->setActiveAction(menu->actions().at(index));
            QTest::keyClick(menu, Qt::Key_Return);
        });
    };
    choose(4);
    Mouse(QEvent::MouseButtonPress, Centre(CCaptionBar::kIcon));
    // Eight actions including two separators, with restore first.
    EXPECT_EQ(texts, (QStringList{U8("还原(&R)"), U8("最小化(&N)"), U8("最大化(&X)"), QString(),
                                  U8("关闭(&C)"), QString(), U8("降价提醒列表"), U8("关于")}));
    // Only restore is disabled, because the frame is not maximized.
    EXPECT_EQ(enabled, (QList<bool>{false, true, true, true, true, true, true, true}));
    EXPECT_EQ(bold, U8("关闭(&C)"));
    EXPECT_EQ(close.count(), 1);
    choose(1);
    Mouse(QEvent::MouseButtonPress, Centre(CCaptionBar::kIcon));
    EXPECT_EQ(minimize.count(), 1);
    // Created just before choosing the item that emits watchListRequested.
    QSignalSpy watchList(caption, &CCaptionBar::watchListRequested);
    choose(6);
    Mouse(QEvent::MouseButtonPress, Centre(CCaptionBar::kIcon));
    EXPECT_EQ(watchList.count(), 1);
    choose(7);
    Mouse(QEvent::MouseButtonPress, Centre(CCaptionBar::kIcon));
    EXPECT_EQ(about.count(), 1);
}

}  // namespace
}  // namespace kelvo::app
