// kelvo-cli's commands as a user runs them: `parse` refuses what is not a regular file of a
// download's size with a clear error, and the row table never hands page text's control
// characters to the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test_support::ProcessResult;
using test_support::RunProcess;

ProcessResult Cli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), KELVO_CLI_PATH);
    return RunProcess(arguments, {}, 60s);
}

class ParseInputTest : public ::testing::Test {
protected:
    test_support::TempDir m_temp;
    const std::filesystem::path& m_dir = m_temp.Path();
};

TEST_F(ParseInputTest, WhatIsNotARegularFileOfADownloadsSizeIsAClearError) {
    const std::filesystem::path fifo = m_dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path large = m_dir / "large.html";
    std::ofstream(large).close();
    std::filesystem::resize_file(large, (64u << 20) + 1);  // sparse: costs no disk
    const std::pair<std::string, const char*> cases[] = {
        {m_dir.string(), "is a directory"},
        {"/dev/zero", "not a regular file"},    // would be read until memory runs out
        {fifo.string(), "not a regular file"},  // would wait for a writer
        {large.string(), "larger than 64 MiB"},
        {(m_dir / "missing.html").string(), "No such file"},
    };
    for (const auto& [path, reason] : cases) {
        const ProcessResult r = Cli({"parse", path});
        EXPECT_EQ(r.exitCode, 1) << path << "\n" << r.err;
        // One line: what could not be read, and why.
        EXPECT_TRUE(r.err.starts_with("kelvo-cli: cannot read " + path + ": " + reason)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "") << path;
    }
}

TEST_F(ParseInputTest, AFileOfExactlyTheBoundIsRead) {
    const std::filesystem::path page = m_dir / "page.html";
    std::ofstream(page).close();
    std::filesystem::resize_file(page, 64u << 20);
    const ProcessResult r = Cli({"parse", page.string(), "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"rows\": []}\n");
}

// A listing whose title holds an escape sequence, a lone carriage return, a tab and a DEL, whose
// seller's nick decodes to line breaks (a fake row), and whose sales text has two lines.
std::string HostilePage() {
    return "<h3 class=\"summary\"><a href=\"http://item/item.htm?id=12345678\" target=\"_blank\">"
           "<a target=\"_blank\" class=\"EventCanSelect\" title=\"a\x1b[2Jb\rc\td\x7f\">x</a>"
           "<li class=\"sale\">" +
           Utf8ToGbk("最近成交25笔 <a href=\"r\">12条评价</a>") +
           "</li><span class=\"J_WangWang\" data-encode=\"true\" "
           "data-nick=\"nick%0A999%0D%1B[31m\" data-display=\"inline\"></span>"
           "<i data-icon=\"x\"></i>";
}

TEST_F(ParseInputTest, TableShowsControlCharactersAsPlaceholders) {
    const std::filesystem::path page = m_dir / "page.html";
    std::ofstream(page, std::ios::binary) << HostilePage();

    const ProcessResult table = Cli({"parse", page.string()});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 2) << table.out;  // one row
    for (const char c : table.out) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "control byte " << int(b);
    }
    EXPECT_NE(table.out.find("a?[2Jb?c?d?"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("nick?999??[31m"), std::string::npos) << table.out;
    // A cell's own two lines still read side by side.
    EXPECT_NE(table.out.find("25笔 / 12"), std::string::npos) << table.out;

    // The JSON output keeps every character, escaped.
    const ProcessResult json = Cli({"parse", page.string(), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"a\\u001b[2Jb\\rc\\td\x7f\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"nick\\n999\\r\\u001b[31m\""), std::string::npos) << json.out;
}

}  // namespace
}  // namespace kelvo
