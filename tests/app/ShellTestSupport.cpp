// Shared pieces of the shell's widget tests (see ShellTestSupport.h), and the test program's main:
// Qt offscreen on a fixed 1600x1000 screen, the size the frame's geometry is worked out for.
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include "app/UrlOpener.h"

namespace kelvo::app::test {

Endpoints TestEndpoints() {
    Endpoints endpoints;
    endpoints.serviceHost = "service.test";
    return endpoints;
}

OpenedLinks::OpenedLinks() {
    SetUrlOpener([this](const QString& url) { m_urls.append(url); });
}

OpenedLinks::~OpenedLinks() { SetUrlOpener({}); }

QImage Drawn(const QImage& picture, QSize size, qreal ratio) {
    QImage out(size * ratio, QImage::Format_RGB32);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.drawImage(QRect(QPoint(0, 0), size), picture);
    return out;
}

bool SamePixels(const QImage& image, const QRect& rect, const QImage& expected) {
    const qreal ratio = image.devicePixelRatio();
    const QRect pixels(rect.topLeft() * ratio, rect.size() * ratio);
    if (expected.size() != pixels.size()) return false;
    const QImage part = image.copy(pixels).convertToFormat(QImage::Format_RGB32);
    const QImage want = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            if (part.pixel(x, y) != want.pixel(x, y)) return false;
        }
    }
    return true;
}

void Save(const QImage& image, const QString& name) {
    QDir().mkpath(QStringLiteral("grabs"));
    image.save(QStringLiteral("grabs/") + name + QStringLiteral(".png"));
}

QImage Grab(QWidget* widget, const QString& name) {
    const QImage image = widget->grab().toImage();
    Save(image, name);
    return image;
}

}  // namespace kelvo::app::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Qt's default offscreen screen is 800x800; the shell is laid out for a 1600x1000 one, which
    // KELVO_TEST_DPR=2 makes a HiDPI screen of the same logical size.
    const int dpr = qEnvironmentVariableIntValue("KELVO_TEST_DPR") == 2 ? 2 : 1;
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 2;
    file.write(
        QStringLiteral(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false,
        "screens": [{"name": "shell", "x": 0, "y": 0, "width": %1, "height": %2,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": %3}]})")
            .arg(1600 * dpr)
            .arg(1000 * dpr)
            .arg(dpr)
            .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    // Whatever the frame's list remembers goes to a temporary directory, not the user's.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       dir.filePath(QStringLiteral("config")));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
