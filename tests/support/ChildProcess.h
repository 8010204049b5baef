// SPDX-License-Identifier: GPL-3.0-or-later
// ChildProcess: runs one of Kelvo's programs from a test, with extra environment variables, and
// reads what it prints. Every wait has a bound; a child still running when it is dropped is
// stopped with SIGTERM (then SIGKILL).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::test_support {

struct ProcessResult {
    int exitCode = -1;  // -1 when it had to be killed or could not start
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // Starts argv[0] with the environment of the test plus `extraEnv` ("NAME=value" each).
    // Standard input is empty; standard output and error are pipes.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // The next line of standard output (without its line feed), or nothing when none came
    // within `timeout` or the output ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Reads both outputs to their end and waits for the exit, at most `timeout`; kills the child
    // when it does not end in time.
    ProcessResult Finish(std::chrono::milliseconds timeout);
    // Sends SIGTERM and finishes.
    ProcessResult Stop(std::chrono::milliseconds timeout);

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_outBuffer;
    std::string m_errBuffer;
};

// Runs a program to its end (at most `timeout`).
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv,
                         std::chrono::milliseconds timeout);

}  // namespace kelvo::test_support
