// SPDX-License-Identifier: GPL-3.0-or-later
// UiChannel: the synchronous bridge from a download worker to the thread that owns the window.
//
// A worker calls Call(fn): fn runs on the owner's thread, the worker waits, and gets fn's result.
// Advisory messages (progress) go through Notify(fn) instead: fn is queued for the owner's thread
// and the worker goes on at once.
// Once the owner has closed the channel (its window is going away) Call returns 0 without running
// anything, and every worker that is waiting at that moment is released with 0 at once, except
// one whose fn is running right now: fn may itself close the channel, and the worker stays put
// until fn returns, so that nothing fn was shown goes away under it. So a handler never runs
// after its window is gone, and the owner never waits on a worker that waits on it: the owner
// closes the channel first and only then stops its workers (a worker whose handler is still on
// the owner's stack ends after that handler returned). Nothing is posted once Close has returned,
// so a worker that outlives its window (handed to a WorkerJoiner) never posts to a dead owner.
//
// An implementation only says how to get a task onto the owner's thread (Post). The desktop
// program's QtUiChannel (app/QtUiChannel.h) queues it on the Qt event loop, never with
// Qt::BlockingQueuedConnection: Call does the waiting, and Close can release it.
// kelvo-cli and the tests use MessageLoopChannel, a queue that the owner's thread pumps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kelvo {

class UiChannel {
public:
    virtual ~UiChannel();
    UiChannel(const UiChannel&) = delete;
    UiChannel& operator=(const UiChannel&) = delete;

    // Any thread. Runs `fn` on the owner's thread and returns its result; returns 0 without
    // running it when the channel is closed or closes before fn starts. Once fn has started, the
    // call returns fn's result when fn returns, even when fn closed the channel. On the owner's
    // thread itself, fn runs at once (when the channel is open).
    long Call(std::function<long()> fn);

    // Any thread. Queues `fn` for the owner's thread and returns at once; fn runs there unless the
    // channel is closed by then. False when the channel is closed or the task could not be
    // queued.
    bool Notify(std::function<void()> fn);

    // Owner's thread. Closes the channel for good: waiting calls return 0 at once, later calls
    // return 0, and tasks posted but not yet run do nothing when they run.
    void Close();

    bool IsOpen() const;
    bool IsOwnerThread() const { return std::this_thread::get_id() == m_owner; }

protected:
    // The owner is the thread that creates the channel.
    UiChannel();

    // Hands `task` to the owner's thread, to run there once, soon. Called from any thread, with
    // the channel's lock held (so that Close waits for a Post in progress): must not run the task
    // on the calling thread nor call back into the channel. A task may be dropped only when the
    // channel is (or is about to be) closed.
    virtual void Post(std::function<void()> task) = 0;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread::id m_owner;
};

// The message loop of kelvo-cli and the tests: tasks wait in a queue until the owner pumps.
class MessageLoopChannel final : public UiChannel {
public:
    MessageLoopChannel() = default;

    // Owner's thread: runs the tasks waiting now; returns how many ran.
    std::size_t Pump();
    // Owner's thread: runs tasks as they arrive until done() is true (asked after every task and
    // at least every millisecond) or the time-out passes; returns done().
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Owner's thread: runs tasks as they arrive for the given time.
    void PumpFor(std::chrono::milliseconds duration);
    // Any thread: waits until a task is queued, without running it; false after the time-out.
    // (A worker's Call is then known to be waiting.)
    bool WaitForTask(std::chrono::milliseconds timeout);

protected:
    void Post(std::function<void()> task) override;

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_tasks;
};

}  // namespace kelvo
