// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the shell's widget tests: the service endpoints they use, a recorder that takes
// the place of the desktop's link opener, pictures drawn the way the widgets draw them, and PNG
// grabs written for a look when KELVO_TEST_GRABS names a directory.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include "net/Endpoints.h"

class QWidget;

namespace kelvo::test_support {

// The default marketplace domains and a service host that is never contacted (the opener is
// replaced in every test that clicks a link).
Endpoints TestEndpoints();
inline constexpr char kServiceBase[] = "http://service.test";

// Records the links that would open instead of opening them; restores the opener when it ends.
class OpenedLinks {
public:
    OpenedLinks();
    ~OpenedLinks();
    const QStringList& Urls() const { return m_urls; }

private:
    QStringList m_urls;
};

// `picture` drawn over `size` (stretched as the widgets stretch) at pixel ratio `ratio`.
QImage Drawn(const QImage& picture, QSize size, qreal ratio = 1.0);
// Whether the pixels of `image` inside `rect` (logical pixels) are those of `expected`.
bool SamePixels(const QImage& image, const QRect& rect, const QImage& expected);
// The widget as it paints itself, at the screen's pixel ratio; also saved (Save).
QImage Grab(QWidget* widget, const QString& name);
// Saves an image to $KELVO_TEST_GRABS/<name>.png when that variable is set.
void Save(const QImage& image, const QString& name);

// UTF-8 text of a test as a QString (tests write their Chinese in UTF-8).
inline QString U8(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace kelvo::test_support
