// SPDX-License-Identifier: GPL-3.0-or-later
// UiChannel: synchronous calls from workers onto the owner's thread, released when it closes.
#include "net/UiChannel.h"

#include <algorithm>

namespace kelvo {

// Shared with every posted task, so a task that runs late (after the channel object is gone)
// still finds the closed flag.
struct UiChannel::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
};

namespace {

struct CallSlot {
    bool running = false;  // the task is running on the owner's thread
    bool done = false;
    long result = 0;
};

}  // namespace

UiChannel::UiChannel() : m_state(std::make_shared<State>()), m_owner(std::this_thread::get_id()) {}

UiChannel::~UiChannel() { Close(); }

bool UiChannel::IsOpen() const {
    std::lock_guard lock(m_state->mutex);
    return !m_state->closed;
}

void UiChannel::Close() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
    }
    m_state->changed.notify_all();
}

long UiChannel::Call(std::function<long()> fn) {
    if (IsOwnerThread()) return IsOpen() ? fn() : 0;

    std::shared_ptr<State> state = m_state;
    auto slot = std::make_shared<CallSlot>();
    {
        // Posted under the lock: once Close has taken it, nothing more reaches the owner.
        std::lock_guard lock(state->mutex);
        if (state->closed) return 0;
        try {
            Post([state, slot, fn = std::move(fn)] {
                {
                    std::lock_guard lock(state->mutex);
                    if (state->closed) return;
                    slot->running = true;
                }
                // fn may close the channel itself (a handler that stops every download). The
                // waiting caller stays blocked until fn returns all the same, so whatever it
                // showed fn (its locals, its buffers) stays valid for as long as fn runs.
                long result = fn();
                {
                    std::lock_guard lock(state->mutex);
                    slot->done = true;
                    slot->result = result;
                }
                state->changed.notify_all();
            });
        } catch (...) {
            return 0;  // the task could not be queued: as if the window were gone
        }
    }
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return slot->done || (state->closed && !slot->running); });
    return slot->done ? slot->result : 0;
}

bool UiChannel::Notify(std::function<void()> fn) {
    std::shared_ptr<State> state = m_state;
    std::lock_guard lock(state->mutex);
    if (state->closed) return false;
    try {
        Post([state, fn = std::move(fn)] {
            {
                std::lock_guard lock(state->mutex);
                if (state->closed) return;
            }
            // Closing happens on this thread too: the channel stays open while fn runs, unless
            // fn closes it itself.
            fn();
        });
    } catch (...) {
        return false;
    }
    return true;
}

void MessageLoopChannel::Post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_arrived.notify_all();
}

std::size_t MessageLoopChannel::Pump() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks) task();
    return tasks.size();
}

bool MessageLoopChannel::PumpUntil(const std::function<bool()>& done,
                                   std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        std::function<void()> task;
        {
            // done() may turn true without a task (a worker ending right after its last call):
            // look again every millisecond. Every wait this adds to a search is time the whole
            // search takes longer (kelvo-cli's search ends when its last worker has).
            std::unique_lock lock(m_mutex);
            auto until = std::min(deadline, now + std::chrono::milliseconds(1));
            if (!m_arrived.wait_until(lock, until, [&] { return !m_tasks.empty(); })) continue;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

bool MessageLoopChannel::WaitForTask(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return !m_tasks.empty(); });
}

void MessageLoopChannel::PumpFor(std::chrono::milliseconds duration) {
    PumpUntil([] { return false; }, duration);
}

}  // namespace kelvo
