// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of HttpSession against raw loopback servers that record the exact bytes.
#include "net/HttpSession.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "support/RawHttpServer.h"
#include "support/ScopedEnvironment.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test_support::RawHttpServer;
using test_support::RawReply;
using test_support::RawRequest;

using Headers = std::vector<std::pair<std::string, std::string>>;

// These options set one-second connect and stall limits so that failing calls end quickly. Every
// other field keeps its HttpOptions default.
HttpOptions Quick() {
    HttpOptions o;
    o.connectTimeout = 1000ms;
    o.stallTimeout = 1000ms;
    return o;
}

class HttpSessionTest : public ::testing::Test {
protected:
    // Proxy variables are cleared before each test so that requests reach the loopback servers
    // directly. The proxy test sets its own variables.
    void SetUp() override { test_support::ClearProxyEnvironment(); }
};

// Measures the wall time of f on the steady clock, which system clock changes cannot move.
template <typename F>
std::chrono::milliseconds Timed(F f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

TEST_F(HttpSessionTest, PostFormSendsExactlyThePartsRequest) {
    RawHttpServer server(RawReply::Http(200, "123*http://r*1.00*2.00"));
    // PostForm takes the body, host:port and path, and returns only the reply body.
    std::string reply = HttpSession::PostForm("ids=1,2,3", server.HostPort(), "/app/searchg.php");
    EXPECT_EQ(reply, "123*http://r*1.00*2.00");
    ASSERT_EQ(server.RequestCount(), 1u);
    RawRequest r = server.Requests()[0];
    EXPECT_EQ(r.requestLine, "POST /app/searchg.php HTTP/1.1");
    // The exact headers and their order are checked. A Content-Length of 9 is the byte count of
    // "ids=1,2,3".
    EXPECT_EQ(r.headers, (Headers{{"Host", server.HostPort()},
                                  {"User-Agent", "Clients"},
                                  {"Accept", "text*/*"},
                                  {"Content-Type", "application/x-www-form-urlencoded"},
                                  {"Content-Length", "9"}}))
        << r.head;
    EXPECT_EQ(r.body, "ids=1,2,3");
}

TEST_F(HttpSessionTest, GetWithBodySendsExactlyThePartsRequest) {
    RawHttpServer server(RawReply::Http(200, "a1;b0"));
    std::string path = "/muliuserstatus.aw?beginnum=0&site=cntaobao&charset=utf-8&uids=%61;%62";
    // GetWithBody sends a body even with GET. Here the body is one space, so Content-Length is 1.
    EXPECT_EQ(HttpSession::GetWithBody(" ", server.HostPort(), path), "a1;b0");
    ASSERT_EQ(server.RequestCount(), 1u);
    RawRequest r = server.Requests()[0];
    EXPECT_EQ(r.requestLine, "GET " + path + " HTTP/1.1");
    EXPECT_EQ(r.headers,
              (Headers{{"Host", server.HostPort()},
                       {"User-Agent", "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)"},
                       {"Accept-Encoding", "gzip, deflate"},
                       {"Content-Length", "1"}}))
        << r.head;
    EXPECT_EQ(r.body, " ");
    // The last five raw bytes are the CRLF pair that ends the head, followed by the one-byte body.
    EXPECT_EQ(r.raw.substr(r.raw.size() - 5), "\r\n\r\n ");
}

TEST_F(HttpSessionTest, LongBodyIsSentWithoutExpect) {
    RawHttpServer server(RawReply::Http(200, "ok"));
    // The body is 5000 digits plus "ids=", which gives the Content-Length of 5004. It is sent with
    // no Expect header, directly after the head.
    std::string body = "ids=" + std::string(5000, '7');
    EXPECT_EQ(HttpSession::PostForm(body, server.HostPort(), "/app/searchs.php"), "ok");
    ASSERT_EQ(server.RequestCount(), 1u);
    RawRequest r = server.Requests()[0];
    EXPECT_FALSE(r.Header("Expect")) << r.head;
    EXPECT_EQ(r.Header("Content-Length"), "5004");
    EXPECT_EQ(r.body, body);
}

TEST_F(HttpSessionTest, EmptyPostBodyDeclaresLengthZero) {
    RawHttpServer server(RawReply::Http(200, "x"));
    EXPECT_EQ(HttpSession::PostForm("", server.HostPort(), "/down/version.php"), "x");
    ASSERT_EQ(server.RequestCount(), 1u);
    RawRequest r = server.Requests()[0];
    EXPECT_EQ(r.Header("Content-Length"), "0");
    EXPECT_EQ(r.body, "");
    // With a length of zero, the raw request ends right after the header block.
    EXPECT_EQ(r.raw.substr(r.raw.size() - 4), "\r\n\r\n");
}

TEST_F(HttpSessionTest, BodyIsSentUpToItsFirstZeroByte) {
    RawHttpServer server(RawReply::Http(200, "x"));
    // The s-suffixed literal keeps the zero byte, so the string is 5 bytes long. Only the 2 bytes
    // before the zero byte are declared and sent.
    EXPECT_EQ(HttpSession::PostForm("ab\0cd"s, server.HostPort(), "/p"), "x");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].Header("Content-Length"), "2");
    EXPECT_EQ(server.Requests()[0].body, "ab");
}

TEST_F(HttpSessionTest, GetPathIsCutTo2048Bytes) {
    RawHttpServer server(RawReply::Http(200, "x"));
    // The prefix "/muliuserstatus.aw?uids=" is 24 bytes, so the path is exactly 3000 bytes, and
    // only its first 2048 bytes reach the server.
    std::string path = "/muliuserstatus.aw?uids=" + std::string(3000 - 24, 'n');
    ASSERT_EQ(path.size(), 3000u);
    EXPECT_EQ(HttpSession::GetWithBody(" ", server.HostPort(), path), "x");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].target, path.substr(0, 2048));
}

TEST_F(HttpSessionTest, HashInPathGoesOnTheWireEscaped) {
    RawHttpServer server(RawReply::Http(200, "x"));
    // '#' goes out as %23 instead of starting a fragment that would cut the target. An existing
    // escape such as %61 is left alone.
    EXPECT_EQ(HttpSession::GetWithBody(" ", server.HostPort(), "/s?uids=%61#b;c"), "x");
    EXPECT_EQ(HttpSession::PostForm("", server.HostPort(), "/a#b"), "x");
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(server.Requests()[0].target, "/s?uids=%61%23b;c");
    EXPECT_EQ(server.Requests()[1].target, "/a%23b");
}

TEST_F(HttpSessionTest, NotFoundWithErrorPageGivesEmpty) {
    // A status other than 200 gives an empty result even when the reply has a body.
    RawHttpServer server(RawReply::Http(404, "<html><body>Not Found</body></html>"));
    EXPECT_EQ(HttpSession::PostForm("ids=1", server.HostPort(), "/app/searchg.php"), "");
    EXPECT_EQ(HttpSession::GetWithBody(" ", server.HostPort(), "/x"), "");
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(HttpSessionTest, OnlyStatus200Counts) {
    for (int status : {201, 204, 302, 500}) {
        std::vector<std::string> headers;
        // The 302 carries a Location header, yet only one request arrives, so the redirect is not
        // followed.
        if (status == 302) headers.push_back("Location: /elsewhere");
        RawHttpServer server(RawReply::Http(status, "body", headers));
        EXPECT_EQ(HttpSession::PostForm("a", server.HostPort(), "/p"), "") << status;
        EXPECT_EQ(server.RequestCount(), 1u) << status;  // a redirect is not followed
    }
}

TEST_F(HttpSessionTest, RefusedConnectionGivesEmptyAtOnce) {
    test_support::RefusingPort refusing;
    HttpOptions patient = Quick();
    // The chained assignment sets both the connect timeout and the deadline to 60 s. Finishing
    // well under 20 s shows that a refusal fails at once.
    patient.connectTimeout = patient.deadline = 60s;  // a refusal must not wait for these
    auto elapsed = Timed(
        [&] { EXPECT_EQ(HttpSession::PostForm("a", refusing.HostPort(), "/p", patient), ""); });
    EXPECT_LT(elapsed, 20s);
}

TEST_F(HttpSessionTest, ConnectionThatIsNeverAcceptedEndsWithinTheConnectTimeOut) {
    test_support::FullBacklogListener listener;
    // Checking that the listener is full first means the timing measures a connection that is
    // never accepted.
    ASSERT_TRUE(listener.IsFull());
    auto elapsed = Timed(
        [&] { EXPECT_EQ(HttpSession::GetWithBody(" ", listener.HostPort(), "/p", Quick()), ""); });
    // Taking at least 900 ms shows that the call waits out the 1000 ms connect timeout, minus a
    // margin. Taking under 5000 ms shows it does not wait much longer.
    EXPECT_GE(elapsed, 900ms);
    EXPECT_LT(elapsed, 5000ms);
}

TEST_F(HttpSessionTest, StalledServerEndsWithinTheStallTimeOut) {
    RawHttpServer silent(RawReply::Stall());
    auto elapsed =
        Timed([&] { EXPECT_EQ(HttpSession::PostForm("a", silent.HostPort(), "/p", Quick()), ""); });
    EXPECT_LT(elapsed, 5000ms);

    // Headers and half of the body, then silence.
    RawReply half;
    // The head announces 100 body bytes, but only 10 arrive before silence. The partial body is
    // not returned.
    half.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789";
    half.after = RawReply::After::Stall;
    RawHttpServer stalling(half);
    elapsed = Timed(
        [&] { EXPECT_EQ(HttpSession::GetWithBody(" ", stalling.HostPort(), "/p", Quick()), ""); });
    EXPECT_LT(elapsed, 5000ms);
}

TEST_F(HttpSessionTest, TricklingServerEndsAtTheDeadlineAndSaysWhy) {
    // A byte every 100 ms never stalls, but would take minutes; so would interim replies
    // without end.
    RawReply trickle = RawReply::Http(200, std::string(3000, 'x'));
    trickle.pieceSize = 1;
    trickle.pieceDelay = 100ms;
    std::string continues;
    for (int i = 0; i < 3000; ++i) continues += "HTTP/1.1 100 Continue\r\n\r\n";
    RawReply endless;
    endless.bytes = continues;
    endless.pieceSize = 25;
    endless.pieceDelay = 100ms;
    for (const RawReply& reply : {trickle, endless}) {
        RawHttpServer server(reply);
        HttpOptions options = Quick();
        options.deadline = 1500ms;
        // Because failure starts as None, a TimedOut found afterwards must have been written by
        // the call.
        FetchFailure failure = FetchFailure::None;
        auto elapsed = Timed([&] {
            EXPECT_EQ(HttpSession::GetWithBody(" ", server.HostPort(), "/p", options, &failure),
                      "");
        });
        EXPECT_EQ(failure, FetchFailure::TimedOut);
        EXPECT_LT(elapsed, 30s);
    }
}

TEST_F(HttpSessionTest, FailureKindsSayWhyNothingCameBack) {
    test_support::RefusingPort refusing;
    RawHttpServer missing(RawReply::Http(404, "no"));
    RawHttpServer large(RawReply::Http(200, std::string(5000, 'x')));
    RawHttpServer fine(RawReply::Http(200, "ok"));
    HttpOptions options = Quick();
    // A 4000-byte limit against the 5000-byte reply gives TooLarge.
    options.maxReplyBytes = 4000;
    struct Case {
        std::string host;
        FetchFailure failure;
    } cases[] = {
        {refusing.HostPort(), FetchFailure::Unreachable},
        {missing.HostPort(), FetchFailure::HttpStatus},
        {large.HostPort(), FetchFailure::TooLarge},
        {"", FetchFailure::Refused},
        {"http://x/", FetchFailure::Refused},
        {fine.HostPort(), FetchFailure::None},
    };
    for (const Case& test : cases) {
        // Starting from Local shows that the call overwrites failure in every case, including
        // success.
        FetchFailure failure = FetchFailure::Local;
        HttpSession::PostForm("a", test.host, "/p", options, &failure);
        EXPECT_EQ(failure, test.failure) << test.host;
    }
    // A caller that gives up stops the call.
    RawHttpServer silent(RawReply::Stall());
    options.stallTimeout = 60s;
    options.deadline = 60s;
    // stopRequested answers true at once, so neither 60 s limit is reached and the failure is
    // Stopped.
    options.stopRequested = [] { return true; };
    FetchFailure failure = FetchFailure::None;
    EXPECT_EQ(HttpSession::PostForm("a", silent.HostPort(), "/p", options, &failure), "");
    EXPECT_EQ(failure, FetchFailure::Stopped);
}

TEST_F(HttpSessionTest, ServerThatClosesGivesEmpty) {
    RawHttpServer closing(RawReply::CloseNow());
    EXPECT_EQ(HttpSession::PostForm("a", closing.HostPort(), "/p", Quick()), "");

    RawReply cut;  // fewer bytes than announced
    // The server announces 100 bytes, sends 5 and closes, so the short reply gives empty.
    cut.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort";
    RawHttpServer cutting(cut);
    EXPECT_EQ(HttpSession::PostForm("a", cutting.HostPort(), "/p", Quick()), "");
}

TEST_F(HttpSessionTest, ReplyInManySmallPiecesComesBackWhole) {
    std::string body;
    for (int i = 0; i < 300; ++i) body += "piece" + std::to_string(i) + ";";
    RawReply reply = RawReply::Http(200, body);
    // Seven-byte pieces split the head and the body at arbitrary points, yet the reply comes back
    // whole.
    reply.pieceSize = 7;
    reply.pieceDelay = 1ms;
    RawHttpServer server(reply);
    EXPECT_EQ(HttpSession::GetWithBody(" ", server.HostPort(), "/p"), body);

    RawReply chunked = RawReply::Http(200, "", {"Transfer-Encoding: chunked"}, false);
    // The chunks of 5, 1 and 5 bytes join to "hello world", and the zero-size chunk ends the body.
    chunked.bytes += "5\r\nhello\r\n1\r\n \r\n5\r\nworld\r\n0\r\n\r\n";
    chunked.pieceSize = 3;
    RawHttpServer chunkedServer(chunked);
    EXPECT_EQ(HttpSession::PostForm("a", chunkedServer.HostPort(), "/p"), "hello world");
}

TEST_F(HttpSessionTest, ReplyEndedByCloseComesBackWhole) {
    // The reply has no length header, so its body ends when the server closes the connection.
    RawHttpServer server(
        RawReply::Http(200, "no length, ended by close", {"Connection: close"}, false));
    EXPECT_EQ(HttpSession::PostForm("a", server.HostPort(), "/p"), "no length, ended by close");
}

TEST_F(HttpSessionTest, ZeroBytesInTheReplyStay) {
    std::string body = "a\0b\0\0c"s;
    RawHttpServer server(RawReply::Http(200, body));
    std::string reply = HttpSession::PostForm("a", server.HostPort(), "/p");
    // The zero bytes stay in the reply, so all 6 bytes come back.
    EXPECT_EQ(reply.size(), 6u);
    EXPECT_TRUE(reply == body);
}

TEST_F(HttpSessionTest, CompressedReplyIsNotDecoded) {
    std::string gzipBytes =
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\x04\x00\x43\xbe\xb7\xe8\x01\x00\x00\x00"s;
    RawHttpServer server(RawReply::Http(200, gzipBytes, {"Content-Encoding: gzip"}));
    // Although GetWithBody offers gzip, the reply bytes are returned exactly as received and are
    // not decoded.
    EXPECT_TRUE(HttpSession::GetWithBody(" ", server.HostPort(), "/p") == gzipBytes);
}

TEST_F(HttpSessionTest, OversizedReplyGivesEmpty) {
    RawHttpServer server(RawReply::Http(200, std::string(5000, 'x')));
    HttpOptions small;
    // A 4096-byte limit rejects the 5000-byte reply, while the default options return it whole, so
    // the default limit is above 5000.
    small.maxReplyBytes = 4096;
    EXPECT_EQ(HttpSession::PostForm("a", server.HostPort(), "/p", small), "");
    EXPECT_EQ(HttpSession::PostForm("a", server.HostPort(), "/p").size(), 5000u);
}

TEST_F(HttpSessionTest, EmptyOrMalformedHostSendsNothing) {
    RawHttpServer server(RawReply::Http(200, "x"));
    EXPECT_EQ(HttpSession::PostForm("a", "", "/p"), "");
    // The host must be a plain host:port. A path, user info or a scheme stops the call before
    // anything is sent, as the request count of zero shows.
    EXPECT_EQ(HttpSession::PostForm("a", server.HostPort() + "/evil", "/p"), "");
    EXPECT_EQ(HttpSession::PostForm("a", "user@" + server.HostPort(), "/p"), "");
    EXPECT_EQ(HttpSession::PostForm("a", "http://" + server.HostPort(), "/p"), "");
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(HttpSessionTest, ProxyComesFromTheEnvironment) {
    // The proxy answers for a host that does not exist; nothing is resolved or sent elsewhere.
    RawHttpServer proxy(RawReply::Http(200, "via proxy"));
    std::string reply;
    {
        test_support::ScopedEnvironment environment;
        environment.Set("http_proxy", proxy.Url(""));
        // The .invalid name cannot be resolved, so only the proxy can answer. It receives the
        // absolute URL in the request line.
        reply = HttpSession::PostForm("ids=1", "kelvo-service.invalid", "/app/searchg.php");
    }
    EXPECT_EQ(reply, "via proxy");
    ASSERT_EQ(proxy.RequestCount(), 1u);
    RawRequest r = proxy.Requests()[0];
    EXPECT_EQ(r.requestLine, "POST http://kelvo-service.invalid/app/searchg.php HTTP/1.1");
    EXPECT_EQ(r.body, "ids=1");

    HttpOptions explicitProxy;
    // The proxy can also be given through HttpOptions instead of the environment.
    explicitProxy.proxy = proxy.Url("");
    EXPECT_EQ(HttpSession::GetWithBody(" ", "status.invalid:8080", "/s", explicitProxy),
              "via proxy");
    ASSERT_EQ(proxy.RequestCount(), 2u);
    EXPECT_EQ(proxy.Requests()[1].requestLine, "GET http://status.invalid:8080/s HTTP/1.1");
}

}  // namespace
}  // namespace kelvo
