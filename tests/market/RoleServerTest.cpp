// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of what every role of the running marketplace guards: it answers only its own address,
// slow or many clients cannot hold it, and request bodies may be as long as the server allows.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MarketTestSupport.h"
#include "base/Deadline.h"
#include "market/MarketReplies.h"
#include "market/MarketServer.h"
#include "net/HttpSession.h"

namespace kelvo::market {
namespace {

using namespace std::chrono_literals;
using test_support::Exchange;
using test_support::FormToken;
using test_support::Get;
using test_support::HostLine;
using test_support::LoopbackOptions;
using test_support::StartServer;
using test_support::TempDir;
using test_support::WireReply;

// A client connection that the test writes to piece by piece.
class RawConnection {
public:
    explicit RawConnection(int port) : m_sock(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected =
            m_sock >= 0 && ::connect(m_sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawConnection() {
        if (m_sock >= 0) ::close(m_sock);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return m_connected; }
    bool Send(std::string_view bytes) {
        return ::send(m_sock, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // True when the server has sent something or closed the connection.
    bool ServerActed() const {
        pollfd p{m_sock, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // What the server sent until it closed the connection, waiting at most `timeout`.
    std::string ReadToEnd(std::chrono::milliseconds timeout) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        char buffer[4096];
        for (;;) {
            const int left = base::PollTimeout(deadline);
            pollfd p{m_sock, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0) return got;
            const ssize_t n = ::recv(m_sock, buffer, sizeof buffer, 0);
            if (n <= 0) return got;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int m_sock;
    bool m_connected = false;
};

// A form value of `n` letters.
std::string Padding(std::size_t n) { return std::string(n, 'p'); }

class RoleServerTest : public ::testing::Test {
protected:
    std::unique_ptr<MarketServer> Start(MarketOptions options = {}) {
        return StartServer(m_state, std::move(options));
    }

    // The form token of the service's settings page.
    static std::string Token(const MarketServer& server) {
        return FormToken(Get(server.Port(Role::Service), "/setting.php").body);
    }

    // A form post; `close` asks the server to close the connection after it.
    static std::string PostRequest(std::string_view target, std::string_view hostLine,
                                   std::string_view form, bool close = true) {
        return "POST " + std::string(target) + " HTTP/1.1\r\n" + std::string(hostLine) +
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(form.size()) + "\r\n" + (close ? "Connection: close\r\n" : "") +
               "\r\n" + std::string(form);
    }

    TempDir m_state;
};

TEST_F(RoleServerTest, EveryRoleAnswersOnlyRequestsForItsOwnAddress) {
    auto server = Start();
    for (int r = 0; r < kRoleCount; ++r) {
        const Role role = static_cast<Role>(r);
        const int port = server->Port(role);
        const std::string p = std::to_string(port);
        const int other = server->Port(role == Role::Item ? Role::Search : Role::Item);
        SCOPED_TRACE(std::string(RoleName(role)));
        // What the role's home path gives a request for its own address.
        const int home = Get(port, "/").status;
        ASSERT_NE(home, 0);
        ASSERT_NE(home, 421);

        struct Case {
            std::string hostLines;  // the request's Host header lines
            bool accepted;
        } cases[] = {
            {"Host: 127.0.0.1:" + p + "\r\n", true},
            {"Host: localhost:" + p + "\r\n", true},
            {"Host: attacker.example:" + p + "\r\n", false},
            {"Host: attacker.example\r\n", false},
            {"Host: 127.0.0.1\r\n", false},
            {"Host: localhost\r\n", false},
            {"Host: 127.0.0.1:" + std::to_string(other) + "\r\n", false},  // another role's
            {"Host: 127.0.0.1:" + p + ".attacker.example\r\n", false},
            {"Host: localhost.:" + p + "\r\n", false},
            {"Host: \r\n", false},
            {"", false},
            {"Host: 127.0.0.1:" + p + "\r\nHost: attacker.example:" + p + "\r\n", false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.hostLines);
            const WireReply reply =
                Exchange(port, "GET / HTTP/1.1\r\n" + c.hostLines + "Connection: close\r\n\r\n");
            if (c.accepted) {
                EXPECT_EQ(reply.status, home);
            } else {
                EXPECT_EQ(reply.status, 421);
                EXPECT_EQ(reply.Header("Connection"), "close");
            }
        }
        // A request of HTTP/1.0, which may leave the Host out.
        EXPECT_EQ(Exchange(port, "GET / HTTP/1.0\r\n\r\n").status, 421);
    }
}

TEST_F(RoleServerTest, AMisdirectedRequestNeitherReadsNorChangesThePayoutAccount) {
    auto server = Start();
    const int port = server->Port(Role::Service);
    const std::string token = Token(*server);
    ASSERT_EQ(token.size(), 32u);
    const std::string rebound = "attacker.example:" + std::to_string(port);

    // The page that carries the token is not shown to a page of another name.
    const WireReply page = Exchange(
        port, "GET /setting.php HTTP/1.1\r\nHost: " + rebound + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(page.status, 421);
    EXPECT_EQ(page.body.find(token), std::string::npos);

    // Nor does a post with the right token change anything. The connection ends with the 421,
    // its body unread, so nothing sent after it is answered either.
    const std::string form = "token=" + token + "&account=thief%40example.com&name=Thief";
    const std::string next = "GET /setting.php HTTP/1.1\r\n" + HostLine(port) + "\r\n";
    const WireReply post = Exchange(
        port, PostRequest("/setting.php", "Host: " + rebound + "\r\n", form, false) + next);
    EXPECT_EQ(post.status, 421);
    EXPECT_EQ(post.raw.find("HTTP/1.1", 1), std::string::npos) << "a second reply";
    EXPECT_EQ(Get(port, "/setting.php").body.find("thief@example.com"), std::string::npos);

    // The same post for the service's own address binds the account.
    EXPECT_EQ(Exchange(port, PostRequest("/setting.php", HostLine(port), form)).status, 303);
    EXPECT_NE(Get(port, "/setting.php").body.find("thief@example.com"), std::string::npos);
}

TEST_F(RoleServerTest, ARequestThatTricklesInIsCutOffAndTheRoleAnswersOthers) {
    MarketOptions options;
    options.requestTimeout = 500ms;
    auto server = Start(options);
    const int port = server->Port(Role::Search);
    struct Case {
        const char* name;
        std::string start;  // sent at once
        std::string piece;  // then sent again and again
    } cases[] = {
        {"head", "GET / HTTP/1.1\r\n" + HostLine(port), "X-Slow: 1\r\n"},
        {"body", "POST / HTTP/1.1\r\n" + HostLine(port) + "Content-Length: 100000\r\n\r\n", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection slow(port);
        ASSERT_TRUE(slow.Connected());
        ASSERT_TRUE(slow.Send(c.start));
        // Keeps the request coming, far longer than the bound, until the server acts; a server
        // without the bound never does, and the loop ends at its own limit.
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (!slow.ServerActed() && std::chrono::steady_clock::now() < giveUp) {
            if (!slow.Send(c.piece)) break;
            std::this_thread::sleep_for(20ms);  // the trickle's pace, not a wait for the server
        }
        const std::string reply = slow.ReadToEnd(30s);
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 408 ")) << reply;
        EXPECT_EQ(Get(port, "/").status, 200);
    }
}

TEST_F(RoleServerTest, ManySlowClientsDoNotKeepARoleFromAnswering) {
    // The bound on a request's time is far away: only enough workers can answer here.
    MarketOptions options;
    options.requestTimeout = 10min;
    auto server = Start(options);
    const int port = server->Port(Role::Service);

    constexpr int kSlowClients = 24;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kSlowClients; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(slow.back()->Connected());
        ASSERT_TRUE(slow.back()->Send("GET / HTTP/1.1\r\n" + HostLine(port)));
    }
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        while (!done) {
            for (auto& connection : slow) connection->Send("X-Slow: 1\r\n");
            std::this_thread::sleep_for(200ms);  // the trickle's pace
        }
    });

    // Kelvo's own client gets its answer while every slow client is still sending.
    const std::string stamp = HttpSession::PostForm(" ", server->Host(Role::Service),
                                                    "/down/version.php", LoopbackOptions());
    EXPECT_EQ(stamp, "201203150000");
    EXPECT_EQ(Get(port, "/").status, 200);
    int cut = 0;
    for (const auto& connection : slow) cut += connection->ServerActed();
    done = true;
    trickle.join();
    EXPECT_EQ(cut, 0) << "slow clients were cut off instead of being waited for";

    // Stopping does not wait for the slow clients' requests to end.
    server->Stop();
    for (const auto& connection : slow) EXPECT_EQ(connection->ReadToEnd(30s), "");
}

TEST_F(RoleServerTest, PostBodiesMayHoldAMebibyte) {
    auto server = Start();
    const int port = server->Port(Role::Service);
    const Catalog& catalog = server->GetCatalog();

    // The rebate query of a long result page, from Kelvo's own client.
    std::string ids;
    for (std::size_t i = 0; i < 1000; ++i) ids += (i ? "," : "") + catalog.Items()[i * 3].id;
    const std::string body = "ids=" + ids;
    ASSERT_GT(body.size(), 8192u);
    const std::string expected = ItemRebateReply(catalog, body, server->Host(Role::Service));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(HttpSession::PostForm(body, server->Host(Role::Service), "/app/searchg.php",
                                    LoopbackOptions()),
              expected);

    // A form of exactly the longest body is read whole, its last field included; one byte more
    // is refused.
    const std::string token = Token(*server);
    ASSERT_EQ(token.size(), 32u);
    const std::string fields = "&token=" + token + "&account=big%40example.com&name=Big";
    const std::string longest =
        "pad=" + Padding(MarketServer::kMaxPostBodyBytes - 4 - fields.size()) + fields;
    ASSERT_EQ(longest.size(), MarketServer::kMaxPostBodyBytes);
    EXPECT_EQ(Exchange(port, PostRequest("/setting.php", HostLine(port), longest)).status, 303);
    EXPECT_NE(Get(port, "/setting.php").body.find("big@example.com"), std::string::npos);

    const std::string over = "pad=p" + longest.substr(4);
    EXPECT_EQ(Exchange(port, PostRequest("/setting.php", HostLine(port), over)).status, 413);
}

}  // namespace
}  // namespace kelvo::market
