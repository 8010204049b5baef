// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the Kelvo web service's browser pages on a running marketplace: the payout account and
// the orders (kept in the state directory across restarts), the form token, escaping, and the
// page rebate links lead to.
#include "market/ServicePages.h"

#include <gtest/gtest.h>

#include <string>

#include "MarketTestSupport.h"
#include "market/MarketReplies.h"
#include "market/MarketServer.h"
#include "net/HttpSession.h"

namespace kelvo::market {
namespace {

using test_support::Exchange;
using test_support::TempDir;
using test_support::WireReply;

// Percent-encodes every byte except ASCII letters and digits, with uppercase hex, so each test can
// put any text into a form field. A space becomes "%20", never "+", and each byte of a multi-byte
// UTF-8 character becomes its own triple. For example, "<b>" becomes "%3Cb%3E".
std::string FormEscaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits come first, then the low four. For '<' (0x3C), c >> 4 is 3 and c
            // & 15 is 12, which gives "%3C".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Each test gets its own temporary state directory and a service started on it. Restart can
// therefore stop the server and start a new one that reads what the earlier run stored.
class ServicePagesTest : public ::testing::Test {
protected:
    void SetUp() override { Restart(); }

    void Restart() {
        // The old server is destroyed before the new one is made, so two servers never share the
        // state directory at once.
        m_server.reset();
        MarketOptions options;
        options.stateDir = m_state.Path();
        m_server = std::make_unique<MarketServer>(options);
        // Error() gives the reason in the failure message when the server cannot start on the
        // state directory.
        ASSERT_TRUE(m_server->Start()) << m_server->Error();
    }

    // The port is read anew on every call, because Restart replaces the server and its ports can
    // change.
    WireReply Get(const std::string& target) {
        return test_support::Get(m_server->Port(Role::Service), target);
    }
    WireReply Post(const std::string& target, const std::string& form) {
        // The Host line names the service's own port, so the role does not refuse the request as
        // misdirected. Content-Length is the exact byte count of the form, and Connection: close
        // ends each exchange after one reply.
        return Exchange(m_server->Port(Role::Service),
                        "POST " + target + " HTTP/1.1\r\n" +
                            test_support::HostLine(m_server->Port(Role::Service)) +
                            "Content-Type: "
                            "application/x-www-form-urlencoded\r\nContent-Length: " +
                            std::to_string(form.size()) + "\r\nConnection: close\r\n\r\n" + form);
    }
    // The form token of a page.
    std::string Token(const std::string& target) {
        // Loads the page and takes the token out of its form. The tests then check it has 32
        // characters before using it.
        return test_support::FormToken(Get(target).body);
    }

    // Members are destroyed in reverse order, so m_server goes before m_state. The server is gone
    // before its state directory is removed.
    TempDir m_state;
    std::unique_ptr<MarketServer> m_server;
};

TEST_F(ServicePagesTest, TheSettingsPageBindsThePayoutAccountOnlyWithTheFormToken) {
    const std::string token = Token("/setting.php");
    ASSERT_EQ(token.size(), 32u);
    // This name carries markup, a single quote and semicolons. The page must store it as given and
    // show it back only escaped.
    const std::string name = "<b>x');DROP TABLE t;--";
    const std::string form = "account=buyer%40example.com&name=" + FormEscaped(name);

    // Without the token (a page elsewhere posting to the service) nothing changes.
    EXPECT_EQ(Post("/setting.php", form).status, 403);
    // The forged token differs from the real one in its last character only. An 'a' becomes 'b'
    // and anything else becomes 'a', so it differs whatever the last character is.
    std::string forged = token;
    forged.back() = forged.back() == 'a' ? 'b' : 'a';
    EXPECT_EQ(Post("/setting.php", form + "&token=" + forged).status, 403);
    // Neither refused post may have stored the account.
    EXPECT_EQ(Get("/setting.php").body.find("buyer@example.com"), std::string::npos);

    // Invalid input is shown again, escaped, and not stored.
    struct Bad {
        const char* account;
        const char* name;
    } bad[] = {{"not-an-account", "Li"},
               {"a@b", "Li"},
               {"1380013800", "Li"},
               {"buyer@example.com", ""},
               {"buyer@example.com", "%01x"}};
    for (const Bad& b : bad) {
        const WireReply r =
            Post("/setting.php", "token=" + token + "&account=" + b.account + "&name=" + b.name);
        EXPECT_EQ(r.status, 400) << b.account << " / " << b.name;
    }
    // The account holds escaped markup. It is invalid and is echoed back, so the page must show it
    // as entities and never as raw tags.
    const WireReply echoed =
        Post("/setting.php", "token=" + token + "&account=%3Cscript%3E&name=Li");
    EXPECT_NE(echoed.body.find("&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(echoed.body.find("<script>"), std::string::npos);

    // The token comes last here, after the other fields, so field order does not matter.
    const WireReply saved = Post("/setting.php", form + "&token=" + token);
    EXPECT_EQ(saved.status, 303);
    EXPECT_EQ(saved.Header("Location"), "/setting.php?saved=1");
    std::string page = Get("/setting.php?saved=1").body;
    EXPECT_NE(page.find("buyer@example.com"), std::string::npos);
    // Both angle brackets and the single quote are written as entities (&lt;, &gt;, &#39;), and no
    // raw "<b>x" is left.
    EXPECT_NE(page.find("&lt;b&gt;x&#39;);DROP TABLE t;--"), std::string::npos);
    EXPECT_EQ(page.find("<b>x"), std::string::npos);

    // Binding again replaces the account; a mobile number is an account too.
    EXPECT_EQ(
        Post("/setting.php", "token=" + token + "&account=13800138000&name=" + FormEscaped("李四"))
            .status,
        303);
    // The second bind replaced the first account. Its name was sent per UTF-8 byte and is shown
    // back as plain UTF-8.
    page = Get("/setting.php").body;
    EXPECT_NE(page.find("13800138000"), std::string::npos);
    EXPECT_NE(page.find("李四"), std::string::npos);
    EXPECT_EQ(page.find("buyer@example.com"), std::string::npos);
}

TEST_F(ServicePagesTest, OrdersAreListedNewestFirstAndKeptAcrossRestarts) {
    std::string token = Token("/addorder.htm");
    // The same order number posted twice gives 409 the second time and is listed once.
    EXPECT_EQ(Post("/addorder.htm", "token=" + token + "&order=1234567890123").status, 303);
    EXPECT_EQ(Post("/addorder.htm", "token=" + token + "&order=2234567890123").status, 303);
    EXPECT_EQ(Post("/addorder.htm", "token=" + token + "&order=1234567890123").status, 409);
    // Rejected here are a number too short, one too long, one holding letters, and digits followed
    // by a quote and more words. None is stored.
    for (const char* order :
         {"123", "12345678901234567890123", "12345678ab", "1234567890%27%20OR%201%3D1"})
        EXPECT_EQ(Post("/addorder.htm", "token=" + token + "&order=" + order).status, 400) << order;
    // Without the token the order is refused, so 3234567890123 must never appear in the list.
    EXPECT_EQ(Post("/addorder.htm", "order=3234567890123").status, 403);

    // Passes when both orders are listed with the later one above the earlier (b < a, newest
    // first) and the refused one is absent.
    auto listed = [&] {
        const std::string page = Get("/addorder.htm").body;
        const std::size_t a = page.find("<td>1234567890123</td>");
        const std::size_t b = page.find("<td>2234567890123</td>");
        return a != std::string::npos && b != std::string::npos && b < a &&
               page.find("3234567890123") == std::string::npos;
    };
    EXPECT_TRUE(listed());
    // A token read from the order page is accepted by the settings page too.
    EXPECT_EQ(Post("/setting.php", "token=" + token + "&account=13800138000&name=Li").status, 303);

    // Restart starts a new server on the same state directory. The orders and the account must
    // come back from there.
    Restart();
    EXPECT_TRUE(listed());
    EXPECT_NE(Get("/setting.php").body.find("13800138000"), std::string::npos);
    // A new run makes a new token; the old one no longer submits anything.
    EXPECT_EQ(Post("/addorder.htm", "token=" + token + "&order=4234567890123").status, 403);
    EXPECT_NE(Token("/addorder.htm"), token);
}

TEST_F(ServicePagesTest, PagesExplainAndRebateLinksLeadOnToTheItem) {
    const WireReply home = Get("/");
    ASSERT_EQ(home.status, 200);
    EXPECT_EQ(home.Header("Content-Type"), "text/html; charset=utf-8");
    for (const char* link : {"/setting.php", "/addorder.htm", "/ask.htm"})
        EXPECT_NE(home.body.find(std::string("href=\"") + link + "\""), std::string::npos) << link;
    EXPECT_EQ(Get("/ask.htm").status, 200);
    EXPECT_EQ(Get("/nothing.php").status, 404);

    // The link of an item rebate, as the service hands it out.
    const Catalog& catalog = m_server->GetCatalog();
    // Picks the first catalog item whose rebate permille is above zero. An item without a rebate
    // would give no link to follow.
    const CatalogItem* paying = nullptr;
    for (const CatalogItem& item : catalog.Items())
        if (!paying && ItemRebatePermille(item) > 0) paying = &item;
    ASSERT_NE(paying, nullptr);
    // An empty proxy sends the request straight to the loopback service.
    HttpOptions loopback;
    loopback.proxy = "";
    const std::string reply = HttpSession::PostForm(
        "ids=" + paying->id, m_server->Host(Role::Service), "/app/searchg.php", loopback);
    const std::string prefix = paying->id + "*http://" + m_server->Host(Role::Service);
    ASSERT_EQ(reply.rfind(prefix, 0), 0u) << reply;
    // If no '*' follows, find gives npos and substr takes the rest of the reply.
    const std::string target =
        reply.substr(prefix.size(), reply.find('*', prefix.size()) - prefix.size());
    const WireReply go = Get(target);
    ASSERT_EQ(go.status, 200);
    // Items of a mall seller lead to the MallItem role's host and all other items to the Item
    // role's host.
    const std::string host = catalog.SellerOf(*paying).mall ? m_server->Host(Role::MallItem)
                                                            : m_server->Host(Role::Item);
    // The rebate page forwards to the item through a "url=" value holding the item page's full
    // address.
    EXPECT_NE(go.body.find("url=http://" + host + "/item.htm?id=" + paying->id), std::string::npos);

    const Seller& seller = catalog.SellerOf(*paying);
    const WireReply shop = Get("/go.php?shop=" + seller.shopId);
    ASSERT_EQ(shop.status, 200);
    EXPECT_NE(shop.body.find("/item.htm?id="), std::string::npos);
    // An unknown item id and a shop id made of escaped markup both give 404 rather than a page.
    EXPECT_EQ(Get("/go.php?id=12345678").status, 404);
    EXPECT_EQ(Get("/go.php?shop=%3Cx%3E").status, 404);
}

}  // namespace
}  // namespace kelvo::market
