// SPDX-License-Identifier: GPL-3.0-or-later
// WorkerJoiner: joins the workers a closing window leaves behind, on a thread of its own, so that
// the window's thread never waits for a worker to notice that it was stopped.
//
// A window hands over the threads of its stopped workers (Adopt) and returns at once; the
// joiner's thread joins them one after the other. Whoever owns the joiner must outlive every
// window that hands it workers (the main frame does): destroying the joiner joins every worker
// still handed over, so that no worker outlives the program's clean exit. A handed-over worker
// must therefore own (or share) everything it still touches; it reaches its window only through
// its closed UiChannel, which runs nothing any more.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace kelvo {

class WorkerJoiner {
public:
    WorkerJoiner();
    // Joins every worker handed over, then its own thread.
    ~WorkerJoiner();
    WorkerJoiner(const WorkerJoiner&) = delete;
    WorkerJoiner& operator=(const WorkerJoiner&) = delete;

    // Any thread except a handed-over worker's own. Takes `worker` to be joined soon; a thread
    // that is not joinable is dropped. Joins it on the calling thread when the joiner's own
    // thread could not be started (so a worker is never left unjoined).
    void Adopt(std::thread worker);

    // Any thread. How many handed-over workers have not been joined yet.
    std::size_t Pending() const;
    // Any thread. Waits until every worker handed over so far has been joined; false when that
    // took longer than `timeout`.
    bool WaitIdle(std::chrono::milliseconds timeout) const;

private:
    void Run();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<std::thread> m_queue;
    std::size_t m_joining = 0;  // taken from the queue, being joined
    bool m_closing = false;
    std::thread m_thread;
};

}  // namespace kelvo
