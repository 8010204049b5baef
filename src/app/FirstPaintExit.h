// SPDX-License-Identifier: GPL-3.0-or-later
// ExitAfterFirstPaint: for timing a start. Once the first complete paint of a window is done, print
// "painted" and quit. The first paint event of any of the window's widgets comes from the one
// dispatch that paints the whole window; the queued call runs after that dispatch, when
// everything has been painted. Header-only and Qt-only: `kelvo` (KELVO_EXIT_AFTER_FIRST_PAINT=1)
// and the start benchmark's stock yardstick use the same watch, so both stop at the same moment.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <utility>

namespace kelvo::app {

class ExitAfterFirstPaint : public QObject {
public:
    // `window` gives the watched window, or null while there is none yet.
    explicit ExitAfterFirstPaint(std::function<QWidget*()> window) : m_window(std::move(window)) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        QWidget* window = m_window();
        if (!window || static_cast<QWidget*>(watched)->window() != window) return false;
        qApp->removeEventFilter(this);
        QMetaObject::invokeMethod(
            qApp,
            [] {
                std::puts("painted");
                std::fflush(stdout);
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::function<QWidget*()> m_window;
};

}  // namespace kelvo::app
