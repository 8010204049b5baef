// SPDX-License-Identifier: GPL-3.0-or-later
// The rules data file "kelvo.dat": Kelvo's title rules, one per line (the kind digit, the rule
// scrambled byte by byte, CR LF). It lives in Kelvo's data directory, which every caller names;
// a copy is built into the program and written out when the file is missing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

inline constexpr const char* kDataFileName = "kelvo.dat";
inline constexpr const char* kDataTempFileName = "kelvo.tmp";

// The data file in `dataDir`; an empty `dataDir` is the current directory.
std::filesystem::path DataFilePath(const std::filesystem::path& dataDir);

// The built-in copy, byte for byte.
std::string_view BuiltInDataFile();

// The lines of "kelvo.dat" in `dataDir`, each without its line feed (a carriage return stays).
// When the file cannot be opened the built-in copy is written there first. Empty when neither
// works.
std::vector<std::string> ReadDataFileLines(const std::filesystem::path& dataDir);

// The plain text of a scrambled rule: the descrambling constant added to every byte.
std::string DescrambleWord(std::string_view word);

// Temporary copies in the data directory ("kelvo.dat.XXXXXX" while the built-in copy is
// written, "kelvo.tmp.XXXXXX" while an update downloads) are written under a shared lock of the
// directory; the update removes the copies an earlier, interrupted run left behind only when it
// holds the lock alone, so it never removes a copy that another run is still writing. The lock is
// advisory (flock on the directory) and goes with the process, however it ends.
class DataDirectoryLock {
public:
    enum class Mode { Shared, Exclusive };
    // Shared waits for the lock; Exclusive only tries. An empty `dataDir` is the current
    // directory.
    DataDirectoryLock(const std::filesystem::path& dataDir, Mode mode);
    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;
    bool Held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// True for the name of a temporary copy that writing the built-in copy (base::AtomicFile) or the
// update's download makes in the data directory: "kelvo.dat." or "kelvo.tmp." and six letters or
// digits.
bool IsDataTempCopyName(std::string_view name);

}  // namespace kelvo
