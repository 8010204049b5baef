// OffscreenApplication: the GoogleTest environment that owns a GUI test program's QApplication.
#include "support/OffscreenApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>

#include <memory>

#include "support/TempDir.h"

namespace kelvo::test_support {

namespace {

class OffscreenEnvironment : public ::testing::Environment {
public:
    explicit OffscreenEnvironment(OffscreenScreen screen) : m_screen(screen) {}

    void SetUp() override {
        m_dir = std::make_unique<TempDir>();
        const QString dir = QString::fromStdString(m_dir->Path().string());
        const QString config = dir + QStringLiteral("/screen.json");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral(R"({"screens": [{"name": "kelvo-test", "x": 0, "y": 0,
                "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": %3}]})")
                           .arg(m_screen.width)
                           .arg(m_screen.height)
                           .arg(m_screen.dpr)
                           .toUtf8());
            file.close();
        }
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty() || platform == "offscreen")
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir + QStringLiteral("/config")).toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir + QStringLiteral("/config"));
        static int argc = 1;
        static char arg0[] = "kelvo-test";
        static char* argv[] = {arg0, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override {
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
