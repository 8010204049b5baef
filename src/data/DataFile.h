// The rules data file "kelvo.dat": Kelvo's title rules, one per line (the kind digit, the rule
// scrambled byte by byte, CR LF). It lives in the current directory, which Kelvo's programs set
// to their data directory; a copy is built into the program and written out when the file is
// missing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

inline constexpr const char* kDataFileName = "kelvo.dat";
inline constexpr const char* kDataTempFileName = "kelvo.tmp";

// The built-in copy, byte for byte.
std::string_view BuiltInDataFile();

// Writes `bytes` to `path` through a temporary file in the same directory renamed over it, so a
// failure never leaves half a file. False when it could not be written.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

// The lines of "kelvo.dat" in the current directory, each without its line feed (a carriage
// return stays). When the file cannot be opened the built-in copy is written there first. Empty
// when neither works.
std::vector<std::string> ReadDataFileLines();

// The plain text of a scrambled rule: the descrambling constant added to every byte.
std::string DescrambleWord(std::string_view word);

}  // namespace kelvo
