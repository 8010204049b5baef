// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the shell's widget tests (see ShellTestSupport.h), and the test program's
// application: Qt offscreen on a fixed 1600x1000 screen, the size the frame's geometry is worked
// out for, which KELVO_TEST_DPR=2 makes a HiDPI screen of the same logical size.
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "app/UrlOpener.h"
#include "support/OffscreenApplication.h"

namespace kelvo::test_support {

namespace {

const int kRatio = qEnvironmentVariableIntValue("KELVO_TEST_DPR") == 2 ? 2 : 1;
[[maybe_unused]] const bool kApplication = UseOffscreenApplication(
    {1600 * kRatio, 1000 * kRatio, kRatio, /*synchronousWindowSystemEvents=*/true,
     /*windowFrameMargins=*/false});

}  // namespace

Endpoints TestEndpoints() {
    Endpoints endpoints;
    endpoints.serviceHost = "service.test";
    return endpoints;
}

OpenedLinks::OpenedLinks() {
    app::SetUrlOpener([this](const QString& url) { m_urls.append(url); });
}

OpenedLinks::~OpenedLinks() { app::SetUrlOpener({}); }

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
    const QString dir = qEnvironmentVariable("KELVO_TEST_GRABS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    image.save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
}

QImage Grab(QWidget* widget, const QString& name) {
    const QImage image = widget->grab().toImage();
    Save(image, name);
    return image;
}

}  // namespace kelvo::test_support
