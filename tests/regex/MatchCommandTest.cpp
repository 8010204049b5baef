// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli match, the engine's probe, run as a user runs it: a search cut by the engine's bound
// or a replacement over the output bound is said on stderr with its own exit status, never passed
// off as "no match", and input it cannot read is a clear error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test_support::ProcessResult;

class MatchCommandTest : public ::testing::Test {
protected:
    // kelvo-cli match with `arguments`, reading `input` (a path) as standard input.
    ProcessResult Match(const std::string& input, const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"/bin/sh", "-c",           "exec \"$@\" < \"$0\"",
                                         input,     KELVO_CLI_PATH, "match"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test_support::RunProcess(argv, {}, 120s);
    }

    std::string Write(const std::string& name, const std::string& content) {
        const std::filesystem::path path = m_temp.Path() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    test_support::TempDir m_temp;
};

TEST_F(MatchCommandTest, PrintsEveryMatchAndExitsZero) {
    const std::string text = Write("text", "xay");
    const ProcessResult found = Match(text, {"--pattern", "(a)|y"});
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(found.out, "1,2 1,2\n2,3 -1,-1\n");
    const ProcessResult none = Match(text, {"--pattern", "z"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "");
    const ProcessResult replaced = Match(text, {"--pattern", "a", "--replace", "[$&]"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(replaced.out, "x[a]y");
}

// "(a|aa)*c" explores every way of splitting the run of a's before it gives up, so the bound
// cuts the search before it reaches the "b" that matches.
TEST_F(MatchCommandTest, ABoundThatCutTheSearchIsSaidWithItsOwnStatus) {
    const std::string runOfAs = Write("as", std::string(5000, 'a') + "b");
    // Each of the 10,001 matches of the empty pattern inserts the whole text: 100 MB.
    const std::string tenThousand = Write("10k", std::string(10000, 'x'));
    struct Case {
        std::string input;
        std::vector<std::string> arguments;
        const char* said;
    };
    const Case cases[] = {
        {runOfAs,
         {"--pattern", "(a|aa)*c|b"},
         "before the end of the text; later matches were not"},
        {runOfAs, {"--pattern", "(a|aa)*c|b", "--replace", "x"}, "nothing was replaced"},
        {tenThousand, {"--pattern", "", "--replace", "$_"}, "larger than 64 MiB; nothing was"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Match(c.input, c.arguments);
        EXPECT_EQ(r.exitCode, 3) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty()) << c.said << ": " << r.out.size() << " bytes out";
    }
}

TEST_F(MatchCommandTest, InputThatCannotBeReadIsAClearError) {
    const std::pair<std::string, const char*> cases[] = {
        {m_temp.Path().string(), "Is a directory"},
        {"/dev/zero", "larger than 64 MiB"},  // would be read until memory runs out
    };
    for (const auto& [path, reason] : cases) {
        const ProcessResult r = Match(path, {"--pattern", "a"});
        EXPECT_EQ(r.exitCode, 1) << path << "\n" << r.err;
        EXPECT_EQ(r.err, std::string("kelvo-cli: cannot read standard input: ") + reason + "\n");
        EXPECT_EQ(r.out, "") << path;
    }
}

}  // namespace
}  // namespace kelvo
