// Tests of the kelvo-market program itself: the settings it prints, that it listens on loopback
// only, that it serves what it printed, and that it stops cleanly on SIGTERM; bad options are
// refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MarketTestSupport.h"
#include "net/Endpoints.h"
#include "net/HttpSession.h"

extern char** environ;

namespace kelvo::market {
namespace {

using testing::TempDir;

// A running kelvo-market whose standard output the test reads.
class MarketProcess {
public:
    explicit MarketProcess(std::vector<std::string> args) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        args.insert(args.begin(), KELVO_MARKET_BINARY);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
    }
    ~MarketProcess() {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }

    int Pid() const { return m_pid; }

    // The next line of its output, waiting at most `timeout`; nullopt at the end of the output.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::size_t eol = m_buffer.find('\n');
            if (eol != std::string::npos) {
                std::string line = m_buffer.substr(0, eol);
                m_buffer.erase(0, eol + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{m_out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[512];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Its exit status (as waitpid reports it) once it has ended.
    int Wait() {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_exited = true;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_exited = false;
    std::string m_buffer;
};

TEST(MarketProgram, PrintsItsSettingsServesThemOnLoopbackAndStopsOnSigterm) {
    TempDir state;
    MarketProcess market({"--state", (state.Path() / "sub").string(), "--data-stamp",
                          "202001010000", "--fault", "search=slow"});
    ASSERT_GT(market.Pid(), 0);
    const char* names[] = {"KELVO_SEARCH_HOST", "KELVO_ITEM_HOST",    "KELVO_MALL_ITEM_HOST",
                           "KELVO_STATUS_HOST", "KELVO_SERVICE_HOST", "KELVO_MARKET_DOMAIN",
                           "KELVO_MALL_DOMAIN"};
    std::map<std::string, std::string> settings;
    for (const char* name : names) {
        const auto line = market.ReadLine(std::chrono::seconds(30));
        ASSERT_TRUE(line) << "no line for " << name;
        const std::size_t eq = line->find('=');
        ASSERT_EQ(line->substr(0, eq), name);
        ASSERT_TRUE(line->substr(eq + 1).starts_with("127.0.0.1:")) << *line;
        settings[name] = line->substr(eq + 1);
    }
    EXPECT_EQ(settings["KELVO_MARKET_DOMAIN"], settings["KELVO_ITEM_HOST"]);
    EXPECT_EQ(settings["KELVO_MALL_DOMAIN"], settings["KELVO_MALL_ITEM_HOST"]);

    // Kelvo's own reading of these settings reaches the service.
    const Endpoints endpoints = Endpoints::FromSources(
        [&](std::string_view name) -> std::optional<std::string> {
            auto it = settings.find(std::string(name));
            return it == settings.end() ? std::nullopt : std::optional(it->second);
        },
        "");
    HttpOptions loopback;
    loopback.proxy = "";
    EXPECT_EQ(HttpSession::PostForm(" ", endpoints.serviceHost, Endpoints::kVersionPath, loopback),
              "202001010000");
    EXPECT_TRUE(std::filesystem::exists(state.Path() / "sub"));

    std::vector<std::string> listening = testing::ListeningSockets(market.Pid());
    EXPECT_EQ(listening.size(), 5u);
    for (const std::string& socket : listening)
        EXPECT_TRUE(socket.starts_with("127.0.0.1:")) << socket;

    ASSERT_EQ(::kill(market.Pid(), SIGTERM), 0);
    const int status = market.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(MarketProgram, RefusesBadOptions) {
    TempDir state;
    const std::string dir = state.Path().string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--port-base", "8000"},
        {"--state", dir, "--fault", "search=sometimes"},
        {"--state", dir, "--fault", "shop=slow"},
        {"--state", dir, "--port-base", "80x"},
        {"--state", dir, "--bogus", "1"},
        {"--state"},
    };
    for (const auto& args : cases) {
        MarketProcess market(args);
        ASSERT_GT(market.Pid(), 0);
        EXPECT_EQ(market.ReadLine(std::chrono::seconds(30)), std::nullopt);
        const int status = market.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    }
    MarketProcess badStamp({"--state", dir, "--data-stamp", "2012"});
    const int status = badStamp.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

}  // namespace
}  // namespace kelvo::market
