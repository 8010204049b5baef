// SPDX-License-Identifier: GPL-3.0-or-later
// OffscreenApplication: the GoogleTest environment that owns a GUI test program's QApplication.
#include "support/OffscreenApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>

#include <memory>

#include "support/TempDir.h"

namespace kelvo::test_support {

// Writes the offscreen platform's screen file and points the platform at it. Settings and XDG
// configuration go under `dir`, so the user's own configuration is not touched. It must run before
// QApplication is built, because the platform plugin reads QT_QPA_PLATFORM then.
void UseOffscreenScreen(const std::filesystem::path& dir, OffscreenScreen screen) {
    const QString root = QString::fromStdString(dir.string());
    const QString config = root + QStringLiteral("/screen.json");
    QFile file(config);
    if (file.open(QIODevice::WriteOnly)) {
        // QString::arg fills the lowest-numbered placeholder first, so the calls below go to %1 to
        // %5 in order, wherever those stand in the text.
        file.write(QStringLiteral(R"({"synchronousWindowSystemEvents": %4,
            "windowFrameMargins": %5, "screens": [{"name": "kelvo-test", "x": 0, "y": 0,
            "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": %3}]})")
                       .arg(screen.width)
                       .arg(screen.height)
                       .arg(screen.dpr)
                       .arg(QLatin1String(screen.synchronousWindowSystemEvents ? "true" : "false"))
                       .arg(QLatin1String(screen.windowFrameMargins ? "true" : "false"))
                       .toUtf8());
        file.close();
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A platform other than offscreen chosen in the environment is kept as it is.
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       root + QStringLiteral("/config"));
}

namespace {

class OffscreenEnvironment : public ::testing::Environment {
public:
    explicit OffscreenEnvironment(OffscreenScreen screen) : m_screen(screen) {}

    void SetUp() override {
        m_dir = std::make_unique<TempDir>();
        UseOffscreenScreen(m_dir->Path(), m_screen);
        // Static, because QApplication keeps references to argc and argv for as long as it lives.
        static int argc = 1;
        static char arg0[] = "kelvo-test";
        static char* argv[] = {arg0, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override {
        // The application goes before the directory that holds its screen and settings files.
        m_app.reset();
        m_dir.reset();
    }

private:
    OffscreenScreen m_screen;
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<QApplication> m_app;
};

}  // namespace

bool UseOffscreenApplication(OffscreenScreen screen) {
    ::testing::AddGlobalTestEnvironment(new OffscreenEnvironment(screen));
    return true;
}

}  // namespace kelvo::test_support
