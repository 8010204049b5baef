// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of DownloadController against loopback servers: message order, the failure
// table, the edge cases, proxy authentication and closing the owner during a transfer.
#include "net/DownloadController.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/Descriptors.h"
#include "support/RawHttpServer.h"

namespace kelvo {
namespace {

using test_support::OpenDescriptors;

using namespace std::chrono_literals;
using namespace std::string_literals;
using test_support::RawHttpServer;
using test_support::RawReply;
using test_support::RawRequest;

// One handler call as the test saw it. The meaning of text, a and b depends on kind, and
// zeroPadded is set only for finished.
struct Event {
    Event(std::string k, std::string u, std::string t = {}, int x = 0, int y = 0)
        : kind(std::move(k)), url(std::move(u)), text(std::move(t)), a(x), b(y) {}

    std::string kind;  // proxy, check, start, progress, finished, error
    std::string url;
    std::string text;  // Last-Modified of check; the data of finished
    int a = 0;         // received of progress; length of finished
    int b = 0;         // total of progress
    bool zeroPadded = false;
    // Set by Add from the thread that ran the handler. It is compared with the test's own thread
    // to show handlers run on the owner's thread.
    std::thread::id thread;
};
using EventLog = std::vector<Event>;

// Records every handler call into a shared log and answers from test-set fields: checkTimeResult,
// acceptRedirects and credentials. The log is a shared_ptr, so a test can keep reading it after
// the controller is destroyed.
class RecordingController : public DownloadController {
public:
    RecordingController(std::shared_ptr<UiChannel> channel, DownloadOptions options,
                        std::shared_ptr<EventLog> log = std::make_shared<EventLog>(),
                        std::shared_ptr<WorkerJoiner> joiner = nullptr)
        : DownloadController(std::move(channel), std::move(options), std::move(joiner)),
          log(std::move(log)) {}
    // Stopping here, in the derived destructor, happens while the recording overrides and the log
    // are still alive. The base destructor runs only afterwards.
    ~RecordingController() override { StopAllDownloads(); }

    // The returned value decides whether the transfer goes on. False ends it in an error without a
    // start event.
    bool OnDownloadCheckTime(const std::string& url, const std::string& lastModified) override {
        Add({"check", url, lastModified});
        return checkTimeResult;
    }
    void OnDownloadFinished(const std::string& url, const char* data, int length) override {
        Event e{"finished", url, std::string(data, static_cast<std::size_t>(length)), length};
        // Reads the eight bytes just after the delivered data, which the tests expect the
        // controller to fill with zeros.
        e.zeroPadded = std::string(data + length, 8) == std::string(8, '\0');
        Add(std::move(e));
    }
    // Records the names the controller passed in as "user:password". It fills them from
    // credentials only when credentials is set, and otherwise leaves them as given.
    void OnDownloadProxyValidate(const std::string& url, std::string& userName,
                                 std::string& password) override {
        Add({"proxy", url, userName + ":" + password});
        if (credentials) {
            userName = credentials->first;
            password = credentials->second;
        }
    }
    void OnDownloadError(const std::string& url, FetchFailure failure) override {
        Add({"error", url, std::string(FetchFailureName(failure))});
    }
    // Returning false makes the transfer end with the "blocked" error and no check event.
    bool OnDownloadRedirected(const std::string& url, const std::string& finalUrl) override {
        Add({"redirected", url, finalUrl});
        return acceptRedirects;
    }
    void OnDownloadStart(const std::string& url) override { Add({"start", url}); }
    void OnDownloadProgress(const std::string& url, int received, int total) override {
        Add({"progress", url, "", received, total});
    }

    // Counts finished and error events. The tests treat each one as the end of one transfer, so
    // waiting for n of them waits for n transfers.
    int Finals() const {
        int n = 0;
        for (const Event& e : *log) n += e.kind == "finished" || e.kind == "error";
        return n;
    }
    // The kinds in order, with runs of progress shown once.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const Event& e : *log) {
            if (e.kind == "progress" && !kinds.empty() && kinds.back() == "progress") continue;
            kinds.push_back(e.kind);
        }
        return kinds;
    }
    // Scans from the back, so it returns the newest event of that kind, or nullptr when there is
    // none.
    const Event* Last(std::string_view kind) const {
        for (auto it = log->rbegin(); it != log->rend(); ++it) {
            if (it->kind == kind) return &*it;
        }
        return nullptr;
    }

    std::shared_ptr<EventLog> log;
    bool wantsProgress = true;
    bool checkTimeResult = true;
    bool acceptRedirects = true;
    // When this is left empty, the proxy handler fills in nothing and the controller keeps the
    // names it passed in.
    std::optional<std::pair<std::string, std::string>> credentials;

protected:
    // With false, the controller sends no progress events at all.
    bool WantsProgress() const override { return wantsProgress; }

private:
    // Stamps the calling thread before storing the event.
    void Add(Event e) {
        e.thread = std::this_thread::get_id();
        log->push_back(std::move(e));
    }
};

using Kinds = std::vector<std::string>;

// Short bounds keep the failure tests fast: a 1 s connect, a 200 ms back-off before the retry, and
// a 1.5 s stall. The timing checks below are reckoned from these numbers.
DownloadOptions Quick() {
    DownloadOptions o;
    o.connectTimeout = 1000ms;
    o.connectRetryDelay = 200ms;
    o.stallTimeout = 1500ms;
    return o;
}

// Builds "<li>0</li><li>1</li>…" and cuts it to exactly n bytes. The text never repeats, so a
// piece delivered out of place would show in a comparison.
std::string Body(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s += "<li>" + std::to_string(i) + "</li>";
    s.resize(n);
    return s;
}

// Returns the wall time f took. An ASSERT inside f ends only the lambda, not the test.
template <typename F>
std::chrono::milliseconds Timed(F f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

class DownloadControllerTest : public ::testing::Test {
protected:
    // Clears the proxy variables of the environment, so loopback requests go straight to the test
    // servers unless a test sets a proxy.
    void SetUp() override { test_support::ClearProxyEnvironment(); }

    // Builds on the fixture's current channel, so a test that assigns a new channel before Make
    // gets a controller on that one.
    std::unique_ptr<RecordingController> Make(DownloadOptions options = Quick()) {
        return std::make_unique<RecordingController>(channel, std::move(options));
    }
    // Pumps the owner's messages until `c` has seen n final messages.
    bool PumpUntilFinals(const RecordingController& c, int n, std::chrono::milliseconds t = 10s) {
        return channel->PumpUntil([&] { return c.Finals() >= n; }, t);
    }

    // Tests that make several controllers in turn give each one a fresh channel first.
    std::shared_ptr<MessageLoopChannel> channel = std::make_shared<MessageLoopChannel>();
};

TEST_F(DownloadControllerTest, SuccessfulTransferReportsEveryStepInOrder) {
    std::string body = Body(30000);
    RawHttpServer server(
        RawReply::Http(200, body, {"Last-Modified: Tue, 01 Jun 2010 08:00:00 GMT"}));
    auto c = Make();
    std::string url = server.Url("/search?q=x");
    c->StartDownload(url);
    // The URL counts as downloading right after StartDownload, before any message is pumped.
    EXPECT_TRUE(c->IsDownloading(url));
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    EXPECT_EQ(c->Kinds(), (Kinds{"check", "start", "progress", "finished"}));
    EXPECT_EQ(c->log->front().text, "Tue, 01 Jun 2010 08:00:00 GMT");

    int previous = 0;
    for (const Event& e : *c->log) {
        EXPECT_EQ(e.url, url);
        EXPECT_EQ(e.thread, std::this_thread::get_id());  // handlers run on the owner's thread
        if (e.kind != "progress") continue;
        EXPECT_EQ(e.b, 30000);
        EXPECT_GT(e.a, previous);
        // No single progress step may exceed 8192 bytes. Thirty thousand bytes therefore take at
        // least four steps.
        EXPECT_LE(e.a - previous, 8192);  // pieces of at most 8192 bytes
        previous = e.a;
    }
    EXPECT_EQ(previous, 30000);
    const Event* finished = c->Last("finished");
    EXPECT_EQ(finished->a, 30000);
    EXPECT_TRUE(finished->text == body);
    EXPECT_TRUE(finished->zeroPadded);  // the eight bytes after the data are zero

    RawRequest r = server.Requests()[0];
    EXPECT_EQ(r.requestLine, "GET /search?q=x HTTP/1.1");
    EXPECT_EQ(r.Header("User-Agent"), "Kelvo");
    // Without Accept-Encoding the server sends the body as is, and the test compares it byte for
    // byte.
    EXPECT_FALSE(r.Header("Accept-Encoding"));  // nothing is decoded
}

TEST_F(DownloadControllerTest, MissingLastModifiedIsEmptyAndCheckTimeZeroStops) {
    RawHttpServer server(RawReply::Http(200, "body"));
    auto c = Make();
    // The check handler answers false, so the transfer stops before it starts.
    c->checkTimeResult = false;
    c->StartDownload(server.Url("/a"));
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    EXPECT_EQ(c->Kinds(), (Kinds{"check", "error"}));
    // The server sent no Last-Modified, so the check handler got an empty text.
    EXPECT_EQ(c->log->front().text, "");
}

TEST_F(DownloadControllerTest, StatusOtherThan200IsAnError) {
    // Even 204 is an error. No check event comes first, because the status is judged before the
    // check.
    for (int status : {404, 500, 204}) {
        RawHttpServer server(RawReply::Http(status, "<html>error page</html>"));
        channel = std::make_shared<MessageLoopChannel>();  // a closed channel stays closed
        auto c = Make();
        c->StartDownload(server.Url("/a"));
        ASSERT_TRUE(PumpUntilFinals(*c, 1)) << status;
        EXPECT_EQ(c->Kinds(), (Kinds{"error"})) << status;
    }
}

TEST_F(DownloadControllerTest, SameUrlWhileRunningGivesOneTransfer) {
    RawReply slow = RawReply::Http(200, "page");
    // The 300 ms delay keeps the first transfer running while the second StartDownload for the
    // same URL arrives.
    slow.delayBefore = 300ms;
    RawHttpServer server(slow);
    auto c = Make();
    std::string url = server.Url("/a");
    c->StartDownload(url);
    c->StartDownload(url);
    EXPECT_EQ(c->ListedCount(), 1u);
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    // Pumps a little longer so a late second final message would still be counted.
    channel->PumpFor(300ms);
    EXPECT_EQ(c->Finals(), 1);
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(DownloadControllerTest, UrlIsFetchedAgainAfterItsWorkerEnded) {
    RawHttpServer server(RawReply::Http(200, "page"));
    auto c = Make();
    std::string url = server.Url("/a");
    c->StartDownload(url);
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    // Waits until the worker has ended and the URL is no longer downloading. Only then may the
    // same URL start a second transfer.
    ASSERT_TRUE(channel->PumpUntil([&] { return !c->IsDownloading(url); }, 5s));
    c->StartDownload(url);
    ASSERT_TRUE(PumpUntilFinals(*c, 2));
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(c->ListedCount(), 1u);  // one entry per distinct URL
}

TEST_F(DownloadControllerTest, EmptyUrlDoesNothing) {
    auto c = Make();
    c->StartDownload("");
    channel->PumpFor(100ms);
    EXPECT_EQ(c->ListedCount(), 0u);
    EXPECT_TRUE(c->log->empty());
}

TEST_F(DownloadControllerTest, OnlyHttpAndHttpsAreFetched) {
    // Other schemes and a URL without a scheme end in an error at once, without check or start.
    // The error carries the URL exactly as it was given.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "aliim:sendmsg?touid=x",
                            "127.0.0.1/x", "gopher://127.0.0.1/"}) {
        channel = std::make_shared<MessageLoopChannel>();
        auto c = Make();
        c->StartDownload(url);
        ASSERT_TRUE(PumpUntilFinals(*c, 1)) << url;
        EXPECT_EQ(c->Kinds(), (Kinds{"error"})) << url;
        EXPECT_EQ(c->log->back().url, url);
    }
}

TEST_F(DownloadControllerTest, ContentLengthZeroTakesTheNoLengthPath) {
    // Content-Length 0 is no length; with nothing after it the body is empty: an error.
    RawHttpServer server(RawReply::Http(200, ""));
    auto c = Make();
    c->StartDownload(server.Url("/a"));
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    EXPECT_EQ(c->Kinds(), (Kinds{"check", "start", "error"}));
}

TEST_F(DownloadControllerTest, BodyWithoutLengthIsSpooledAndDeliveredWhole) {
    std::string body = Body(50000);
    RawReply reply = RawReply::Http(200, body, {"Connection: close"}, false);
    // The body arrives in 7,000-byte pieces two milliseconds apart, spread over several reads.
    reply.pieceSize = 7000;
    reply.pieceDelay = 2ms;
    RawHttpServer server(reply);
    auto c = Make();
    c->StartDownload(server.Url("/search?q=a"));
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    EXPECT_EQ(c->Kinds(), (Kinds{"check", "start", "progress", "finished"}));
    const Event* finished = c->Last("finished");
    EXPECT_TRUE(finished->text == body);
    EXPECT_TRUE(finished->zeroPadded);
    EXPECT_EQ(c->Last("progress")->a, 50000);
    // Without a length the total is 0, while the count received still grows to 50,000.
    EXPECT_EQ(c->Last("progress")->b, 0);  // no total without a length
}

TEST_F(DownloadControllerTest, ItemPageWithoutLengthStopsJustPast4096Bytes) {
    std::string body = "<title>item</title>" + Body(30000);
    RawReply reply = RawReply::Http(200, body, {"Connection: close"}, false);
    reply.pieceSize = 1000;
    reply.pieceDelay = 5ms;
    RawHttpServer itemServer(reply);
    RawHttpServer searchServer(reply);
    DownloadOptions options = Quick();
    // Only URLs on this host count as item pages. The search server has another port, so its same
    // reply is read whole.
    options.itemPageHost = itemServer.HostPort();

    auto c = Make(options);
    std::string itemUrl = itemServer.Url("/item.htm?id=12345678");
    c->StartDownload(itemUrl);
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    EXPECT_EQ(c->Kinds(), (Kinds{"check", "start", "progress", "finished"}));
    const Event* item = c->Last("finished");
    EXPECT_GT(item->a, 4096);
    // The cut comes after the first read that passes 4096 bytes. Since one read holds at most 8192
    // bytes, the length stays at or below 4096 + 8192.
    EXPECT_LE(item->a, 4096 + 8192);  // up to the end of the read that crossed the limit
    EXPECT_EQ(item->a, c->Last("progress")->a);
    // What was delivered is the start of the body, with nothing skipped.
    EXPECT_TRUE(body.compare(0, item->text.size(), item->text) == 0);
    EXPECT_TRUE(item->zeroPadded);

    c->StartDownload(searchServer.Url("/search?q=a"));  // not an item page: whole
    ASSERT_TRUE(PumpUntilFinals(*c, 2));
    EXPECT_TRUE(c->Last("finished")->text == body);
}

TEST_F(DownloadControllerTest, BodyShorterThanItsLengthIsAnError) {
    RawReply cut;
    cut.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + Body(3000);
    RawHttpServer server(cut);
    auto c = Make();
    c->StartDownload(server.Url("/a"));
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    EXPECT_EQ(c->Kinds(), (Kinds{"check", "start", "progress", "error"}));
}

TEST_F(DownloadControllerTest, BodyLongerThanItsLengthGivesTheAnnouncedBytes) {
    RawReply longer;
    longer.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello world";
    RawHttpServer server(longer);
    auto c = Make();
    c->StartDownload(server.Url("/a"));
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    ASSERT_EQ(c->Kinds(), (Kinds{"check", "start", "progress", "finished"}));
    EXPECT_EQ(c->Last("finished")->text, "hello");
}

TEST_F(DownloadControllerTest, AnnouncedLengthAboveTheLimitIsAnErrorBeforeAllocating) {
    RawReply huge;
    // This length exceeds any int. It must end in an error without a finished event and without
    // reserving room for it.
    huge.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nx";
    RawHttpServer server(huge);
    auto c = Make();
    c->StartDownload(server.Url("/a"));
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    EXPECT_EQ(c->Kinds().back(), "error");
    EXPECT_EQ(c->Last("finished"), nullptr);

    DownloadOptions small = Quick();
    // With a limit of 1,000 bytes, an announced 5,000 is refused after start and before any
    // progress.
    small.maxLength = 1000;
    RawHttpServer server2(RawReply::Http(200, Body(5000)));
    auto c2 = Make(small);
    c2->StartDownload(server2.Url("/a"));
    ASSERT_TRUE(PumpUntilFinals(*c2, 1));
    EXPECT_EQ(c2->Kinds(), (Kinds{"check", "start", "error"}));

    // Without a length the spooled body is bounded too.
    RawHttpServer server3(RawReply::Http(200, Body(5000), {"Connection: close"}, false));
    auto c3 = Make(small);
    c3->StartDownload(server3.Url("/a"));
    ASSERT_TRUE(PumpUntilFinals(*c3, 1));
    EXPECT_EQ(c3->Kinds().back(), "error");
}

TEST_F(DownloadControllerTest, RefusedConnectionIsAnErrorAfterOneRetry) {
    test_support::RefusingPort refusing;
    auto c = Make();
    auto elapsed = Timed([&] {
        // The refused port ends in an error only, with no check, after one retry.
        c->StartDownload(refusing.Url("/a"));
        ASSERT_TRUE(PumpUntilFinals(*c, 1));
    });
    EXPECT_EQ(c->Kinds(), (Kinds{"error"}));
    // The elapsed time must cover the 200 ms wait before the retry.
    EXPECT_GE(elapsed, 200ms);  // the retry waited its back-off
}

TEST_F(DownloadControllerTest, ConnectionNeverAcceptedTimesOutTwice) {
    test_support::FullBacklogListener listener;
    ASSERT_TRUE(listener.IsFull());
    DownloadOptions options = Quick();
    options.connectTimeout = 500ms;
    auto c = Make(options);
    auto elapsed = Timed([&] {
        c->StartDownload(listener.Url("/a"));
        ASSERT_TRUE(PumpUntilFinals(*c, 1));
    });
    EXPECT_EQ(c->Kinds(), (Kinds{"error"}));
    // Two 500 ms attempts and the 200 ms back-off make 1,200 ms. 1,100 ms leaves room for timer
    // slack.
    EXPECT_GE(elapsed, 1100ms);  // 500 ms, 200 ms back-off, 500 ms again
    EXPECT_LT(elapsed, 20s);     // and no third attempt
}

TEST_F(DownloadControllerTest, StalledReplyEndsInError) {
    RawReply half;
    // Ten of the announced 1,000 bytes arrive and then nothing more, so the 1.5 s stall bound ends
    // the transfer.
    half.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789";
    half.after = RawReply::After::Stall;
    RawHttpServer server(half);
    auto c = Make();
    c->StartDownload(server.Url("/a"));
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    EXPECT_EQ(c->Kinds(), (Kinds{"check", "start", "progress", "error"}));
}

TEST_F(DownloadControllerTest, RawGbkAndSpacesAreEscapedOnTheWireOnly) {
    RawHttpServer server(RawReply::Http(200, "ok"));
    auto c = Make();
    // The URL holds raw high bytes, a space, a quote, angle brackets, '#', an already escaped
    // "%41", a tab, '|' and braces.
    std::string url = server.Url("/search?tab=coefp&q=") + "\xD6\xD0\xCE\xC4 a\"<>#%41\t|{}";
    c->StartDownload(url);
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    ASSERT_EQ(c->Kinds().back(), "finished");
    for (const Event& e : *c->log) EXPECT_TRUE(e.url == url);
    ASSERT_EQ(server.RequestCount(), 1u);
    // Only the request line changes. Each listed byte becomes %XX, and '#' becomes %23 so it is
    // not read as the start of a fragment. The existing "%41", '|' and the braces are left alone.
    EXPECT_EQ(server.Requests()[0].target,
              "/search?tab=coefp&q=%D6%D0%CE%C4%20a%22%3C%3E%23%41%09|{}");
}

TEST_F(DownloadControllerTest, RedirectIsFollowedAndHandlersSeeTheStartedUrl) {
    RawHttpServer server([](const RawRequest& r) {
        // A relative Location. The redirected handler must get it made absolute against the
        // server, as checked below.
        if (r.target == "/old") return RawReply::Http(302, "moved", {"Location: /new"});
        return RawReply::Http(200, "new page");
    });
    auto c = Make();
    std::string url = server.Url("/old");
    c->StartDownload(url);
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    ASSERT_EQ(c->Kinds(), (Kinds{"redirected", "check", "start", "progress", "finished"}));
    EXPECT_EQ(c->Last("redirected")->text, server.Url("/new"));
    EXPECT_EQ(c->Last("finished")->text, "new page");
    // Every later handler still names the URL that was started, not the one the redirect led to.
    EXPECT_EQ(c->Last("finished")->url, url);
    EXPECT_EQ(server.RequestCount(), 2u);

    // The owner may refuse where the redirects led: a login wall instead of the page.
    channel = std::make_shared<MessageLoopChannel>();
    auto refusing = Make();
    // Refusing the redirect ends the transfer as blocked, without a check.
    refusing->acceptRedirects = false;
    refusing->StartDownload(url);
    ASSERT_TRUE(PumpUntilFinals(*refusing, 1));
    EXPECT_EQ(refusing->Kinds(), (Kinds{"redirected", "error"}));
    EXPECT_EQ(refusing->Last("error")->text, "blocked");
}

TEST_F(DownloadControllerTest, SeveralUrlsDownloadInParallel) {
    RawHttpServer server([](const RawRequest& r) {
        RawReply reply = RawReply::Http(200, "page " + r.target);
        // Each reply waits 2 s before it is sent. stallTimeout is raised to 10 s so that the wait
        // does not count as a stall.
        reply.delayBefore = 2s;
        return reply;
    });
    DownloadOptions options = Quick();
    options.stallTimeout = 10s;
    auto c = Make(options);
    auto elapsed = Timed([&] {
        for (int i = 0; i < 4; ++i) c->StartDownload(server.Url("/p" + std::to_string(i)));
        ASSERT_TRUE(PumpUntilFinals(*c, 4, 30s));
    });
    // One transfer after another would take 8 s. Less than 7 s shows the four overlapped.
    EXPECT_LT(elapsed, 7s);  // not 4 x 2 s one after the other
    for (int i = 0; i < 4; ++i) {
        std::string url = server.Url("/p" + std::to_string(i));
        bool found = false;
        for (const Event& e : *c->log)
            found |=
                e.kind == "finished" && e.url == url && e.text == "page /p" + std::to_string(i);
        EXPECT_TRUE(found) << url;
    }
}

// A proxy that wants "Basic dXNlcjpzZWNyZXQ=" (user:secret), as a real one does: 407 with a
// body, on a connection it keeps.
RawReply ProxyAnswer(const RawRequest& r) {
    RawReply reply;
    // Only this exact header passes. Anything else, including no header, gets 407 with a body.
    if (r.Header("Proxy-Authorization") == "Basic dXNlcjpzZWNyZXQ=") {
        reply = RawReply::Http(200, "through the proxy: " + r.target);
    } else {
        reply = RawReply::Http(407, "<html>proxy login</html>",
                               {"Proxy-Authenticate: Basic realm=\"kelvo\""});
    }
    reply.after = RawReply::After::KeepAlive;
    return reply;
}

TEST_F(DownloadControllerTest, ProxyAuthenticationUsesTheHandlersCredentialsOnce) {
    RawHttpServer proxy(ProxyAnswer);
    DownloadOptions options = Quick();
    // Every request now goes to this proxy.
    options.proxy = proxy.Url("");
    auto c = Make(options);
    c->credentials = {{"user", "secret"}};
    // The .invalid host never resolves, so a finished page can only have come through the proxy.
    std::string url = "http://item.kelvo-test.invalid/item.htm?id=12345678";  // never resolved
    c->StartDownload(url);
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    ASSERT_EQ(c->Kinds(), (Kinds{"proxy", "check", "start", "progress", "finished"}));
    // The first request went without credentials and got 407. The handler then filled in the pair,
    // and the second request passed.
    EXPECT_EQ(c->log->front().text, ":");  // the handler got two empty texts
    EXPECT_EQ(c->Last("finished")->text, "through the proxy: " + url);
    ASSERT_EQ(proxy.RequestCount(), 2u);
    EXPECT_FALSE(proxy.Requests()[0].Header("Proxy-Authorization"));
    // Through a proxy the request line carries the whole URL.
    EXPECT_EQ(proxy.Requests()[1].requestLine, "GET " + url + " HTTP/1.1");
}

TEST_F(DownloadControllerTest, ProxyAuthenticationWithEmptyCredentialsIsResentOnceThenAnError) {
    RawHttpServer proxy(ProxyAnswer);
    DownloadOptions options = Quick();
    options.proxy = proxy.Url("");
    // The handler leaves both names empty. The controller resends once and then ends in an error
    // without a check.
    auto c = Make(options);  // the handler fills in nothing
    c->StartDownload("http://item.kelvo-test.invalid/item.htm?id=1");
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    EXPECT_EQ(c->Kinds(), (Kinds{"proxy", "error"}));
    ASSERT_EQ(proxy.RequestCount(), 2u);  // sent again, once
    // Whatever the resend carried, it was not the pair the proxy wants.
    EXPECT_NE(proxy.Requests()[1].Header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(DownloadControllerTest, HttpsThroughAProxyAuthenticatesTheTunnelOnce) {
    RawHttpServer proxy([](const RawRequest& r) {
        RawReply reply = ProxyAnswer(r);
        // Once the CONNECT carries the right credentials, the tunnel is reported open and then
        // closed. The TLS handshake then fails, so the transfer still ends in an error.
        if (r.method == "CONNECT" && reply.bytes.find(" 200 ") != std::string::npos) {
            reply.bytes = "HTTP/1.1 200 Connection established\r\n\r\n";
            reply.after = RawReply::After::Close;  // no TLS behind it: the handshake fails
        }
        return reply;
    });
    DownloadOptions options = Quick();
    options.proxy = proxy.Url("");
    auto c = Make(options);
    c->credentials = {{"user", "secret"}};
    c->StartDownload("https://item.kelvo-test.invalid/item.htm?id=1");
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    EXPECT_EQ(c->Kinds(), (Kinds{"proxy", "error"}));
    ASSERT_EQ(proxy.RequestCount(), 2u);
    // An https URL asks the proxy for a tunnel to the host on port 443.
    EXPECT_EQ(proxy.Requests()[0].requestLine, "CONNECT item.kelvo-test.invalid:443 HTTP/1.1");
    // The second CONNECT carries the credentials that the handler filled in.
    EXPECT_EQ(proxy.Requests()[1].Header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(DownloadControllerTest, ClosingTheOwnerDuringASlowTransferReturnsPromptly) {
    RawReply slow = RawReply::Http(200, Body(100000));
    slow.pieceSize = 100;
    // One hundred bytes every 50 ms keeps the transfer busy long after the first progress event.
    slow.pieceDelay = 50ms;  // over a minute for the whole body
    RawHttpServer server(slow);
    auto log = std::make_shared<EventLog>();
    // The log is held here as well, so it can still be read after c is reset.
    auto c = std::make_unique<RecordingController>(channel, Quick(), log);
    c->StartDownload(server.Url("/slow"));
    // Waits for the first progress event, so the owner goes away while the body is still coming.
    ASSERT_TRUE(channel->PumpUntil([&] { return c->Last("progress") != nullptr; }, 10s));

    auto elapsed = Timed([&] { c.reset(); });
    EXPECT_LT(elapsed, 20s);  // the body alone would take over a minute
    std::size_t seen = log->size();
    channel->PumpFor(300ms);
    // Pumping after the reset adds no events, so nothing reached the destroyed owner.
    EXPECT_EQ(log->size(), seen);  // no handler after the owner is gone
    for (const Event& e : *log) EXPECT_NE(e.kind, "finished");
    for (const Event& e : *log) EXPECT_NE(e.kind, "error");
}

TEST_F(DownloadControllerTest, ClosingTheOwnerReleasesAWorkerWaitingOnAHandler) {
    RawHttpServer server(RawReply::Http(200, "page"));
    auto log = std::make_shared<EventLog>();
    auto c = std::make_unique<RecordingController>(channel, Quick(), log);
    c->StartDownload(server.Url("/a"));
    // One task is queued, the check handler, and no one runs it. The reset must release the worker
    // that waits for that answer.
    ASSERT_TRUE(channel->WaitForTask(10s));  // the worker now waits in CHECKTIME; nobody pumps
    auto elapsed = Timed([&] { c.reset(); });
    EXPECT_LT(elapsed, 10s);  // not the 1.5 s stall bound or the 30 s connect one: at once
    channel->PumpFor(200ms);
    EXPECT_TRUE(log->empty());
}

TEST_F(DownloadControllerTest, ClosingTheOwnerDuringTheRetryBackOffReturnsPromptly) {
    test_support::RefusingPort refusing;
    DownloadOptions options = Quick();
    // A 60 s back-off. Returning in under 30 s shows the reset cut the wait short.
    options.connectRetryDelay = 60s;
    auto c = Make(options);
    c->StartDownload(refusing.Url("/a"));  // refused at once: the back-off follows
    auto elapsed = Timed([&] { c.reset(); });
    EXPECT_LT(elapsed, 30s);
}

// Overrides worker launching. With failNext set, the next launch throws once, as a failed thread
// creation does. Otherwise the worker runs its body and then records its own nice value.
class FlakyLauncher : public RecordingController {
public:
    using RecordingController::RecordingController;
    // Its workers write niceSeen after their transfer: join them before it goes.
    ~FlakyLauncher() override { StopAllDownloads(); }
    bool failNext = false;
    // -100 lies outside the nice range of -20 to 19, so it is still there only if no worker wrote
    // to it.
    std::atomic<int> niceSeen{-100};

protected:
    std::thread LaunchWorker(std::function<void()> body) override {
        if (failNext) {
            failNext = false;
            throw std::system_error(EAGAIN, std::generic_category(), "no thread");
        }
        return std::thread([this, body = std::move(body)] {
            body();
            // With a thread id, getpriority reads that thread's own nice value on Linux.
            niceSeen = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        });
    }
};

TEST_F(DownloadControllerTest, WorkerThatCannotStartEndsAsALocalFailureAndLeavesTheUrlStartable) {
    RawHttpServer server(RawReply::Http(200, "page"));
    FlakyLauncher c(channel, Quick());
    c.failNext = true;
    std::string url = server.Url("/a");
    c.StartDownload(url);
    // A failed launch lists nothing, so the same URL can be started again later.
    EXPECT_EQ(c.ListedCount(), 0u);
    EXPECT_FALSE(c.IsDownloading(url));
    EXPECT_EQ(c.Finals(), 0);           // through the owner's queue, not from inside StartDownload
    EXPECT_TRUE(c.IsAnyDownloading());  // until then: an owner pumps until the end
    ASSERT_TRUE(PumpUntilFinals(c, 1));
    EXPECT_FALSE(c.IsAnyDownloading());
    EXPECT_EQ(c.Kinds(), (std::vector<std::string>{"error"}));
    EXPECT_EQ(c.Last("error")->text, "local failure");
    c.StartDownload(url);
    ASSERT_TRUE(PumpUntilFinals(c, 2));
    EXPECT_EQ(c.Kinds().back(), "finished");
}

TEST_F(DownloadControllerTest, WorkersRunAtIdlePriority) {
    RawHttpServer server(RawReply::Http(200, "page"));
    int ownNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    {
        FlakyLauncher c(channel, Quick());
        c.StartDownload(server.Url("/idle"));
        ASSERT_TRUE(PumpUntilFinals(c, 1));
        c.StopAllDownloads();
        // The default priority runs the worker at nice 19, the lowest.
        EXPECT_EQ(c.niceSeen.load(), 19);
    }
    channel = std::make_shared<MessageLoopChannel>();
    {
        FlakyLauncher c(channel, Quick());
        c.StartDownload(server.Url("/normal"), DownloadPriority::Normal);
        ASSERT_TRUE(PumpUntilFinals(c, 1));
        c.StopAllDownloads();
        // DownloadPriority::Normal leaves the worker at the test thread's own nice value.
        EXPECT_EQ(c.niceSeen.load(), ownNice);
    }
    // Lowering the workers' priority did not touch the test thread.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), ownNice);
}

TEST_F(DownloadControllerTest, FailureKindsReachTheErrorHandler) {
    RawReply stall;
    stall.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789";
    stall.after = RawReply::After::Stall;
    RawReply trickle = RawReply::Http(200, Body(1000));
    trickle.pieceSize = 1;
    // Each byte comes within the 1.5 s stall bound, but the whole would pass the 2 s deadline set
    // below, so this case also ends as timed out.
    trickle.pieceDelay = 100ms;  // never stalls, but would take well over a minute
    RawReply cut;
    // The connection closes after 3,000 of the announced 3,500 bytes. That is reported as
    // unreachable rather than as timed out.
    cut.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 3500\r\n\r\n" + Body(3000);
    struct Case {
        const char* name;
        RawReply reply;
        const char* failure;
    } cases[] = {
        {"status", RawReply::Http(404, "<html>not here</html>"), "error status"},
        {"stall", stall, "timed out"},
        {"trickle", trickle, "timed out"},
        {"cut", cut, "unreachable"},
        {"empty", RawReply::Http(200, ""), "empty reply"},
        {"large", RawReply::Http(200, Body(5000)), "too large"},
    };
    for (const Case& test : cases) {
        RawHttpServer server(test.reply);
        channel = std::make_shared<MessageLoopChannel>();
        DownloadOptions options = Quick();
        // The 2 s deadline and the 4,000-byte limit apply to every case. The 5,000-byte reply is
        // too large, and the empty one is an empty reply.
        options.deadline = 2s;
        options.maxLength = 4000;
        auto c = Make(options);
        c->StartDownload(server.Url("/a"));
        ASSERT_TRUE(PumpUntilFinals(*c, 1, 30s)) << test.name;
        ASSERT_EQ(c->Kinds().back(), "error") << test.name;
        EXPECT_EQ(c->Last("error")->text, test.failure) << test.name;
    }
    test_support::RefusingPort refusing;
    // A refused connection is unreachable. A scheme other than http or https is refused before any
    // connection.
    for (auto [url, failure] : {std::pair{refusing.Url("/a"), "unreachable"},
                                std::pair{std::string("ftp://127.0.0.1/a"), "refused"}}) {
        channel = std::make_shared<MessageLoopChannel>();
        auto c = Make();
        c->StartDownload(url);
        ASSERT_TRUE(PumpUntilFinals(*c, 1, 30s)) << url;
        EXPECT_EQ(c->Last("error")->text, failure) << url;
    }
}

// Stops every download from inside one handler, then reads what that handler was given.
class StoppingController : public RecordingController {
public:
    // stopIn names the one handler that calls StopAllDownloads before recording. The proxy handler
    // also writes to its name arguments after the stop, to show they still belong to the waiting
    // worker.
    StoppingController(std::shared_ptr<UiChannel> channel, DownloadOptions options,
                       std::string stopIn)
        : RecordingController(std::move(channel), std::move(options)), stopIn(std::move(stopIn)) {}

    bool OnDownloadCheckTime(const std::string& url, const std::string& lastModified) override {
        StopIn("check");
        return RecordingController::OnDownloadCheckTime(url, lastModified);
    }
    void OnDownloadFinished(const std::string& url, const char* data, int length) override {
        StopIn("finished");
        RecordingController::OnDownloadFinished(url, data, length);
    }
    void OnDownloadProxyValidate(const std::string& url, std::string& userName,
                                 std::string& password) override {
        StopIn("proxy");
        RecordingController::OnDownloadProxyValidate(url, userName, password);
        userName = "written after the stop";
        password = "into the worker's own texts";
    }
    void OnDownloadError(const std::string& url, FetchFailure failure) override {
        StopIn("error");
        RecordingController::OnDownloadError(url, failure);
    }
    void OnDownloadStart(const std::string& url) override {
        StopIn("start");
        RecordingController::OnDownloadStart(url);
    }
    void OnDownloadProgress(const std::string& url, int received, int total) override {
        StopIn("progress");
        RecordingController::OnDownloadProgress(url, received, total);
    }
    bool OnDownloadRedirected(const std::string& url, const std::string& finalUrl) override {
        StopIn("redirected");
        return RecordingController::OnDownloadRedirected(url, finalUrl);
    }

    std::string stopIn;

private:
    void StopIn(const char* kind) {
        if (stopIn == kind) StopAllDownloads();
    }
};

TEST_F(DownloadControllerTest, HandlerMayStopEveryDownloadAndStillReadItsArguments) {
    const std::string body = Body(20000);
    RawHttpServer pages([&](const RawRequest& r) {
        if (r.target == "/old") return RawReply::Http(302, "moved", {"Location: /page"});
        if (r.target == "/missing") return RawReply::Http(404, "<html>not here</html>");
        return RawReply::Http(200, body);
    });
    RawHttpServer proxy(ProxyAnswer);
    for (std::string kind :
         {"check", "start", "progress", "finished", "error", "proxy", "redirected"}) {
        channel = std::make_shared<MessageLoopChannel>();
        DownloadOptions options = Quick();
        // Each kind gets a URL that reaches its handler: /missing for error and /old for
        // redirected. For proxy, the URL is an unresolvable one sent through the proxy.
        std::string url = pages.Url(kind == "error"        ? "/missing"
                                    : kind == "redirected" ? "/old"
                                                           : "/page");
        if (kind == "proxy") {
            options.proxy = proxy.Url("");
            url = "http://item.kelvo-test.invalid/item.htm?id=12345678";  // never resolved
        }
        StoppingController c(channel, options, kind);
        c.StartDownload(url);
        // Waits until the stopping handler has recorded its event.
        ASSERT_TRUE(channel->PumpUntil([&] { return c.Last(kind) != nullptr; }, 10s)) << kind;
        const Event& seen = *c.Last(kind);
        EXPECT_EQ(seen.url, url) << kind;  // read after the stop: still the worker's text
        if (kind == "finished") {
            EXPECT_TRUE(seen.text == body);
        } else if (kind == "error") {
            EXPECT_EQ(seen.text, "error status");
        }
        channel->PumpFor(200ms);
        // The stopping handler's event stays the last one, so no other handler ran after the stop.
        EXPECT_EQ(c.log->back().kind, kind) << "a handler ran after the stop";
        c.StopAllDownloads();  // joins the worker that waited for the stopping handler
        // After the stop nothing is listed for this kind.
        EXPECT_EQ(c.ListedCount(), 0u) << kind;
    }
}

TEST_F(DownloadControllerTest, EndedWorkersGiveBackTheirDescriptors) {
    RawHttpServer server(
        [](const RawRequest& r) { return RawReply::Http(200, "page " + r.target); });
    auto c = Make();
    // The first transfer may open libcurl's descriptors that stay open for good, so the count is
    // taken only after it.
    c->StartDownload(server.Url("/warm-up"));  // libcurl's own one-time descriptors
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    ASSERT_TRUE(channel->PumpUntil([&] { return !c->IsAnyDownloading(); }, 10s));
    const std::size_t before = OpenDescriptors();
    for (int i = 1; i <= 100; ++i) {
        c->StartDownload(server.Url("/p" + std::to_string(i)));
        // Each loop waits for its own transfer, one final message more each time.
        ASSERT_TRUE(PumpUntilFinals(*c, i + 1));
    }
    // A worker whose final message was handled still gives back its connection before it ends;
    // an ended worker is reaped by the owner without another download.
    ASSERT_TRUE(channel->PumpUntil([&] { return c->ListedCount() == 0; }, 10s));
    // A leak of one descriptor per transfer would show as about 100 more. The slack is 4.
    EXPECT_LE(OpenDescriptors(), before + 4);
}

// A channel whose owner runs the queued tasks by hand, and that tells how many are queued: a
// worker that goes on while nobody runs them is seen not to wait.
class HandRunChannel final : public UiChannel {
public:
    // Waits until at least n tasks are queued. Returns false if the timeout passes first.
    bool WaitForQueued(std::size_t n, std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_tasks.size() >= n; });
    }
    std::size_t RunAll() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(m_mutex);
            // The tasks are taken out under the lock and run after it. A task that posts another
            // does not block on the mutex.
            tasks.swap(m_tasks);
        }
        for (auto& task : tasks) task();
        return tasks.size();
    }

protected:
    // Only queues the task and wakes WaitForQueued. Nothing runs until RunAll.
    void Post(std::function<void()> task) override {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::function<void()>> m_tasks;
};

TEST_F(DownloadControllerTest, ProgressIsPostedAndNeverWaitedFor) {
    // One mebibyte in pieces of at most 8192 bytes gives at least 128 progress posts.
    const std::string body = Body(1 << 20);  // at least 128 pieces
    RawHttpServer server(RawReply::Http(200, body));
    auto hand = std::make_shared<HandRunChannel>();
    RecordingController c(hand, Quick());
    c.StartDownload(server.Url("/big"));
    for (const char* step : {"check", "start"}) {  // these two wait for the owner
        // The check and start handlers are run by hand, one at a time. The worker waits for each
        // answer before it goes on.
        ASSERT_TRUE(hand->WaitForQueued(1, 10s)) << step;
        hand->RunAll();
    }
    // Nobody runs the owner's tasks now: the worker reads the whole body all the same, posting
    // its progress, and then waits with the final delivery.
    ASSERT_TRUE(hand->WaitForQueued(129, 30s)) << "the worker waited for a progress handler";
    while (c.Finals() == 0 && hand->WaitForQueued(1, 10s)) hand->RunAll();
    ASSERT_EQ(c.Kinds(), (Kinds{"check", "start", "progress", "finished"}));
    EXPECT_EQ(c.Last("progress")->a, static_cast<int>(body.size()));
    EXPECT_TRUE(c.Last("finished")->text == body);
    int previous = 0;
    for (const Event& e : *c.log) {
        if (e.kind != "progress") continue;
        // Posted progress still arrives in rising order.
        EXPECT_GT(e.a, previous);  // in order, although posted
        previous = e.a;
    }
    // Stops the worker and then runs whatever it left queued, so no task outlives the test.
    c.StopAllDownloads();
    hand->RunAll();
}

TEST_F(DownloadControllerTest, ProgressGoesOnlyWhereItIsWanted) {
    RawHttpServer server(RawReply::Http(200, Body(100000)));
    auto c = Make();
    c->wantsProgress = false;
    c->StartDownload(server.Url("/a"));
    ASSERT_TRUE(PumpUntilFinals(*c, 1));
    // With progress unwanted, the transfer goes from start straight to finished.
    EXPECT_EQ(c->Kinds(), (Kinds{"check", "start", "finished"}));
}

TEST_F(DownloadControllerTest, FinishedTransfersHoldNoDescriptors) {
    // The server keeps each connection open after its reply, as a marketplace may: a finished
    // transfer must close it itself. 1,000 downloads by 20 owners that all stay open, none of
    // which starts another download or asks whether one runs.
    RawHttpServer server([](const RawRequest& r) {
        RawReply reply = RawReply::Http(200, "page " + r.target);
        // The server keeps each connection open after its reply, so the client has to close it.
        reply.after = RawReply::After::KeepAlive;
        return reply;
    });
    {
        auto warm = Make();
        warm->StartDownload(server.Url("/warm-up"));  // libcurl's own one-time descriptors
        ASSERT_TRUE(PumpUntilFinals(*warm, 1));
    }
    // The warm-up owner closed the first channel, so the owners below need a new one.
    channel = std::make_shared<MessageLoopChannel>();  // the warm-up's owner closed the first
    const std::size_t before = OpenDescriptors();
    std::vector<std::unique_ptr<RecordingController>> owners;
    for (int o = 0; o < 20; ++o) owners.push_back(Make());
    for (int i = 0; i < 50; ++i) {
        for (int o = 0; o < 20; ++o)
            owners[o]->StartDownload(
                server.Url("/o" + std::to_string(o) + "/p" + std::to_string(i)));
        // Every owner must have seen i + 1 final messages before the next round starts.
        for (auto& owner : owners) ASSERT_TRUE(PumpUntilFinals(*owner, i + 1)) << i;
    }
    // 1,000 transfers held open would leave about 1,000 more descriptors. The slack is 5.
    EXPECT_TRUE(channel->PumpUntil([&] { return OpenDescriptors() <= before + 5; }, 20s))
        << OpenDescriptors() << " open, " << before << " before";
    // The ended workers were reaped without being asked for.
    EXPECT_TRUE(channel->PumpUntil(
        [&] {
            for (auto& owner : owners)
                if (owner->ListedCount() != 0) return false;
            return true;
        },
        20s));
    // Every owner got all 50 of its pages.
    for (auto& owner : owners) EXPECT_EQ(owner->Finals(), 50);
}

// Holds each worker, once its transfer is over, until the test lets it end (or 30 s passed).
class HeldWorkers : public RecordingController {
public:
    // Each worker, after its transfer, waits on m_changed until Release or until 30 s pass. m_held
    // shows it has reached that wait, and m_timedOut shows the 30 s ran out.
    HeldWorkers(std::shared_ptr<UiChannel> channel, std::shared_ptr<WorkerJoiner> joiner)
        : RecordingController(std::move(channel), Quick(), std::make_shared<EventLog>(),
                              std::move(joiner)) {}
    ~HeldWorkers() override { StopAllDownloads(); }

    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }
    bool Held() {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    bool TimedOut() {
        std::lock_guard lock(m_mutex);
        return m_timedOut;
    }

protected:
    std::thread LaunchWorker(std::function<void()> body) override {
        return std::thread([this, body = std::move(body)] {
            body();
            std::unique_lock lock(m_mutex);
            m_held = true;
            // wait_for gives false only when 30 s passed without Release.
            m_timedOut = !m_changed.wait_for(lock, 30s, [&] { return m_released; });
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_held = false;
    bool m_timedOut = false;
};

TEST_F(DownloadControllerTest, StoppingHandsTheWorkersToTheJoinerInsteadOfWaiting) {
    RawHttpServer server(RawReply::Http(200, "page"));
    auto joiner = std::make_shared<WorkerJoiner>();
    HeldWorkers c(channel, joiner);
    c.StartDownload(server.Url("/a"));
    // The worker has done its transfer and is now held, so it cannot end.
    ASSERT_TRUE(channel->PumpUntil([&] { return c.Held(); }, 10s));  // the worker cannot end yet
    c.StopAllDownloads();  // returns although the worker has not ended
    EXPECT_EQ(c.ListedCount(), 0u);
    // The unfinished worker went to the joiner instead of being waited for.
    EXPECT_EQ(joiner->Pending(), 1u);
    c.Release();
    EXPECT_TRUE(joiner->WaitIdle(20s));
    // If the stop had waited for the worker, the worker would have hit its 30 s bound, and
    // TimedOut would be true.
    EXPECT_FALSE(c.TimedOut()) << "the owner waited for the worker";
}

TEST_F(DownloadControllerTest, NothingStartsAfterStop) {
    RawHttpServer server(RawReply::Http(200, "page"));
    auto c = Make();
    c->StopAllDownloads();
    c->StartDownload(server.Url("/a"));
    // After a stop, StartDownload lists nothing and sends no request.
    EXPECT_EQ(c->ListedCount(), 0u);
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
}  // namespace kelvo
