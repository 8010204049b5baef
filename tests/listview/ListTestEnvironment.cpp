// One QApplication for the list's tests, on the offscreen platform with one fixed 1600x1000 screen
// (Qt's own offscreen screen is 800x800), and the per-user settings in a temporary directory.
// Built with KELVO_LIST_TEST_DPR=2, the screen is a 3200x2000 one at device pixel ratio 2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>

#include <memory>

#include "support/TempDir.h"

namespace {

class ListTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_dir = std::make_unique<kelvo::testing::TempDir>();
        const QString dir = QString::fromStdString(m_dir->Path().string());
        const QString config = dir + QStringLiteral("/screen.json");
        QFile file(config);
#ifndef KELVO_LIST_TEST_DPR
#define KELVO_LIST_TEST_DPR 1
#endif
        const int dpr = KELVO_LIST_TEST_DPR;
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral(R"({"screens": [{"name": "kelvo-test", "x": 0, "y": 0,
                "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": %3}]})")
                           .arg(1600 * dpr)
                           .arg(1000 * dpr)
                           .arg(dpr)
                           .toUtf8());
            file.close();
        }
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty() || platform == "offscreen")
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir + QStringLiteral("/config"));
        static int argc = 1;
        static char arg0[] = "listview_tests";
        static char* argv[] = {arg0, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        m_app.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<kelvo::testing::TempDir> m_dir;
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ListTestEnvironment);

}  // namespace
