// SPDX-License-Identifier: GPL-3.0-or-later
// WorkerJoiner: one thread that joins the workers handed over to it.
#include "net/WorkerJoiner.h"

#include <chrono>

namespace kelvo {

WorkerJoiner::WorkerJoiner() {
    try {
        // When the thread cannot be started, m_thread stays unjoinable, and Adopt then joins each
        // worker on its caller's thread.
        m_thread = std::thread([this] { Run(); });
    } catch (...) {
        // No thread: Adopt joins on the caller's thread instead.
    }
}

WorkerJoiner::~WorkerJoiner() {
    {
        std::lock_guard lock(m_mutex);
        // Run sees m_closing but still drains the queue, so the join below waits for every adopted
        // worker.
        m_closing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void WorkerJoiner::Adopt(std::thread worker) {
    if (!worker.joinable()) return;
    if (!m_thread.joinable()) {
        worker.join();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(worker));
    }
    m_changed.notify_all();
}

std::size_t WorkerJoiner::Pending() const {
    std::lock_guard lock(m_mutex);
    // m_joining counts the worker that Run has taken off the queue, so it never drops out of the
    // count before its join ends.
    return m_queue.size() + m_joining;
}

bool WorkerJoiner::WaitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_queue.empty() && m_joining == 0; });
}

void WorkerJoiner::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_closing || !m_queue.empty(); });
        // This exits only when closing and the queue is empty; while closing with workers queued,
        // the loop keeps joining.
        if (m_queue.empty()) return;  // closing, and every worker joined
        std::thread worker = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_joining;
        // The lock is released during the join so that Adopt, Pending and WaitIdle are not held up
        // by a slow worker.
        lock.unlock();
        worker.join();
        lock.lock();
        --m_joining;
        // This wakes WaitIdle, whose condition is checked against the lowered count.
        m_changed.notify_all();
    }
}

}  // namespace kelvo
