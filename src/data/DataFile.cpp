#include "data/DataFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace kelvo {

namespace data_detail {
extern const unsigned char kDescrambleConstant;
extern const std::size_t kBuiltInDataSize;
extern const char kBuiltInData[];
}  // namespace data_detail

std::string_view BuiltInDataFile() {
    return {data_detail::kBuiltInData, data_detail::kBuiltInDataSize};
}

bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
    std::string temp = (path.parent_path() / (path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0644) == 0;  // an ordinary file, not mkstemp's private one
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

std::vector<std::string> ReadDataFileLines() {
    std::ifstream in(kDataFileName, std::ios::binary);
    if (!in) {
        if (!ReplaceFileContents(kDataFileName, BuiltInDataFile())) return {};
        in.open(kDataFileName, std::ios::binary);
        if (!in) return {};
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
    return lines;
}

std::string DescrambleWord(std::string_view word) {
    std::string plain(word);
    for (char& c : plain)
        c = static_cast<char>(static_cast<unsigned char>(c) + data_detail::kDescrambleConstant);
    return plain;
}

}  // namespace kelvo
