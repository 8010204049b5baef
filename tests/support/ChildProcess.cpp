// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/Deadline.h"

// The test's own environment, copied into each child's before `extraEnv`.
extern char** environ;

namespace kelvo::test_support {

namespace {

using Clock = std::chrono::steady_clock;

// Reads what is there from `fd` into `buffer`; false at the end of the output.
bool ReadSome(int& fd, std::string& buffer) {
    // Takes `fd` by reference because it closes the descriptor and sets it to -1 at end of output
    // or on an error other than EINTR. Callers treat -1 as "this output is done".
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    // An interrupted read counts as "more may come", so the caller's loop simply polls again.
    if (n < 0 && errno == EINTR) return true;
    close(fd);
    fd = -1;
    return false;
}

}  // namespace

// If a pipe cannot be made, the object keeps pid and descriptors at -1, so Started() is false and
// Finish returns at once.
ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnv) {
    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends out of the child's exec; only the dup2 copies on 1 and 2
    // survive, so the child's exit ends the output.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    // The test's environment, less the variables that `extraEnv` sets anew.
    auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const bool replaced =
            std::any_of(extraEnv.begin(), extraEnv.end(),
                        [&](const std::string& x) { return nameOf(x) == nameOf(*e); });
        if (!replaced) env.emplace_back(*e);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // These pointers point into `env` and `argCopy`, which must outlive posix_spawn; argv is
    // copied because the spawn wants non-const char*.
    std::vector<char*> envp, args;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (std::string& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // posix_spawn takes args[0] as a path and does not search PATH. On failure the pipes stay, and
    // since their write ends are closed below, reads end at once.
    if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends; otherwise reads would never see the end of output.
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
}

// The moved-from object is left with -1 everywhere, so its destructor neither stops nor closes
// anything.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)),
      m_out(std::exchange(other.m_out, -1)),
      m_err(std::exchange(other.m_err, -1)),
      m_outBuffer(std::move(other.m_outBuffer)),
      m_errBuffer(std::move(other.m_errBuffer)) {}

ChildProcess::~ChildProcess() {
    if (m_pid > 0) Stop(std::chrono::seconds(10));
    if (m_out >= 0) close(m_out);
    if (m_err >= 0) close(m_err);
}

// Buffered lines come first. The deadline spans every poll, not each one. A last piece without a
// line feed is never returned here; it stays in the buffer for Finish.
std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const std::size_t lf = m_outBuffer.find('\n');
        if (lf != std::string::npos) {
            std::string line = m_outBuffer.substr(0, lf);
            m_outBuffer.erase(0, lf + 1);
            return line;
        }
        if (m_out < 0) return std::nullopt;
        pollfd p{m_out, POLLIN, 0};
        const int ready = poll(&p, 1, base::PollTimeout(deadline));
        if (ready == 0) return std::nullopt;
        if (ready > 0) ReadSome(m_out, m_outBuffer);
    }
}

// Drains both pipes until both end or the deadline passes, then gives the exit whatever time is
// left. A child still running is killed and reaped with exit code -1; one ended by a signal also
// keeps -1. Clearing m_pid makes a second Finish or the destructor skip the wait.
ProcessResult ChildProcess::Finish(std::chrono::milliseconds timeout) {
    ProcessResult result;
    const auto deadline = Clock::now() + timeout;
    while (m_out >= 0 || m_err >= 0) {
        pollfd fds[2];
        int n = 0;
        if (m_out >= 0) fds[n++] = {m_out, POLLIN, 0};
        if (m_err >= 0) fds[n++] = {m_err, POLLIN, 0};
        const int ready = poll(fds, n, base::PollTimeout(deadline));
        if (ready == 0) break;  // out of time
        if (ready < 0) continue;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            // ReadSome may have set m_out to -1 earlier in this loop; the stderr entry then still
            // falls to the else branch.
            if (fds[i].fd == m_out) {
                ReadSome(m_out, m_outBuffer);
            } else {
                ReadSome(m_err, m_errBuffer);
            }
        }
    }
    if (m_pid > 0) {
        // The outputs have ended (or time ran out): wait for the exit itself.
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, base::PollTimeout(deadline));
            close(pidfd);
        }
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            result.exitCode = -1;
        } else if (WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
        }
        m_pid = -1;
    }
    result.out = std::move(m_outBuffer);
    result.err = std::move(m_errBuffer);
    return result;
}

ProcessResult ChildProcess::Stop(std::chrono::milliseconds timeout) {
    if (m_pid > 0) kill(m_pid, SIGTERM);
    return Finish(timeout);
}

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv,
                         std::chrono::milliseconds timeout) {
    ChildProcess child(argv, extraEnv);
    return child.Finish(timeout);
}

}  // namespace kelvo::test_support
