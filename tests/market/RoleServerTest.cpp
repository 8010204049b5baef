// Tests of what every role of the running marketplace guards: it answers only its own address.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MarketTestSupport.h"
#include "market/MarketServer.h"

namespace kelvo::market {
namespace {

using testing::Exchange;
using testing::Get;
using testing::HostLine;
using testing::TempDir;
using testing::WireReply;

class RoleServerTest : public ::testing::Test {
protected:
    std::unique_ptr<MarketServer> Start(MarketOptions options = {}) {
        options.stateDir = m_state.Path();
        auto server = std::make_unique<MarketServer>(std::move(options));
        EXPECT_TRUE(server->Start()) << server->Error();
        return server;
    }

    // The form token of the service's settings page.
    static std::string Token(const MarketServer& server) {
        const std::string page = Get(server.Port(Role::Service), "/setting.php").body;
        const std::string marker = "name=\"token\" value=\"";
        const std::size_t at = page.find(marker);
        if (at == std::string::npos) return {};
        const std::size_t from = at + marker.size();
        return page.substr(from, page.find('"', from) - from);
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

}  // namespace
}  // namespace kelvo::market
