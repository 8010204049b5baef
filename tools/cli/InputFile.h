// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli's input: a named regular file or standard input, read whole but never more than a
// download may be (64 MiB), so that a device, a directory or an endless pipe gives a clear
// error instead of an abort or a process that reads until memory runs out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kelvo::cli {

inline constexpr std::size_t kMaxInputBytes = 64u << 20;

// The content of the regular file at `path`; nothing when it is not a regular readable file or
// holds more than kMaxInputBytes, and then `error` says why in a few words ("is a directory",
// "not a regular file", "larger than 64 MiB", or the system's reason).
std::optional<std::string> ReadInputFile(const char* path, std::string& error);

// Standard input to its end (a file, a pipe or a terminal); nothing when reading fails or more
// than kMaxInputBytes come, and then `error` says why.
std::optional<std::string> ReadStandardInput(std::string& error);

}  // namespace kelvo::cli
