// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: its texts with this build's version, and the two ways to it (F1 on the frame and
// "关于" in the caption icon's menu).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/AboutDlg.h"
#include "app/CaptionBar.h"
#include "app/MainFrame.h"
#include "kelvo/Version.h"
#include "support/RawHttpServer.h"

namespace kelvo::app {
namespace {

TEST(AboutDlgTest, ShowsTheProductLinesTheBuildsVersionAndOk) {
    CAboutDlg about;
    EXPECT_TRUE(about.isModal());
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("关于 Kelvo"));
    EXPECT_FALSE(QString::fromLatin1(kVersion).isEmpty());
    EXPECT_EQ(about.ProductLine()->text(),
              QString::fromUtf8("Kelvo %1 版").arg(QString::fromLatin1(kVersion)));
    EXPECT_TRUE(about.CopyrightLine()->text().contains(QStringLiteral("GPL-3.0-or-later")));
    EXPECT_EQ(about.OkButton()->text(), QString::fromUtf8("确定"));
    EXPECT_FALSE(about.windowIcon().isNull());
    about.show();
    QTest::mouseClick(about.OkButton(), Qt::LeftButton);
    // Clicking OK must accept the dialog and hide it.
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

// Builds a main frame whose four endpoint hosts all point at the local server, which is built with
// a 404 reply, and whose data directory is a fresh temporary one. Members are destroyed in reverse
// order, so the frame goes before the server and the directory it uses.
class AboutFromFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Endpoints endpoints;
        endpoints.searchHost = endpoints.itemHost = endpoints.mallItemHost = endpoints.statusHost =
            server.HostPort();
        SearchSettings settings;
        settings.dataDirectory = data.path().toStdString();
        frame = std::make_unique<CMainFrame>(endpoints, std::move(settings));
        frame->show();
        // A fatal failure here skips the test body, so the tests never run against a frame that
        // was not exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    // Runs `open` and returns the title of the modal box it opened (closing it), or "".
    template <typename Open>
    QString OpenedBox(Open open) {
        QString title;
        // The zero-delay timer runs only once an event loop turns, which is the modal box's loop
        // started by open(). It records the box's title and clicks OK so that loop returns. If no
        // CAboutDlg is the active modal widget, title stays empty.
        QTimer::singleShot(0, [&title] {
            if (auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                box->OkButton()->click();
            }
        });
        open();
        return title;
    }

    kelvo::test_support::RawHttpServer server{kelvo::test_support::RawReply::Http(404, "")};
    QTemporaryDir data;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(AboutFromFrameTest, F1AndTheCaptionMenuOpenIt) {
    const QString caption = QString::fromUtf8("关于 Kelvo");
    QShortcut* f1 = nullptr;
    // When several F1 shortcuts exist, the last one found is used.
    for (QShortcut* shortcut : frame->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::Key_F1)) f1 = shortcut;
    ASSERT_NE(f1, nullptr);
    // Each of the three calls must open the same box: emitting the shortcut's signal directly,
    // then the caption menu's request, then the command id.
    EXPECT_EQ(OpenedBox([f1] { emit f1->activated(); }), caption);
    EXPECT_EQ(OpenedBox([this] { emit frame->Caption()->aboutRequested(); }), caption);
    EXPECT_EQ(OpenedBox([this] { frame->OnCommand(CMainFrame::kAppAbout); }), caption);
}

}  // namespace
}  // namespace kelvo::app
