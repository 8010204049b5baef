// SPDX-License-Identifier: GPL-3.0-or-later
// QtUiChannel: the UiChannel of the desktop program. A worker's call becomes a task posted to
// the owner object's thread through Qt's event loop (a queued invocation, never a blocking one:
// UiChannel::Call does the waiting, so that closing the channel can release a waiting worker).
#pragma once

#include <QMetaObject>
#include <QObject>

#include "net/UiChannel.h"

namespace kelvo::app {

class QtUiChannel final : public UiChannel {
public:
    // Tasks run on `owner`'s thread. The owner closes the channel before it goes, and nothing is
    // posted once Close has returned, so no task is posted to a dead owner even by a worker that
    // outlives it; a task still queued then is dropped by Qt with its owner.
    explicit QtUiChannel(QObject* owner) : m_owner(owner) {}

protected:
    void Post(std::function<void()> task) override {
        QMetaObject::invokeMethod(m_owner, std::move(task), Qt::QueuedConnection);
    }

private:
    QObject* m_owner;
};

}  // namespace kelvo::app
