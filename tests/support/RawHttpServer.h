// SPDX-License-Identifier: GPL-3.0-or-later
// RawHttpServer: a small HTTP/1.1 server on raw sockets for tests that must see or shape the exact
// bytes on the wire (cpp-httplib hides the raw request and reads no body on a GET).
//
// - It listens on 127.0.0.1 on a port the kernel chooses; nothing leaves the machine.
// - It reads each request's head up to the blank line and then exactly the declared
//   Content-Length, and records the raw bytes (head and body) with the parsed request line and
//   headers. It does not understand chunked request bodies.
// - A handler (or one fixed reply) says what to answer: canned bytes, optionally after a delay
//   and/or in small pieces with pauses; then the connection is closed, kept for the next request,
//   or stalled (held open, silent, until the client gives up or the server stops). "No reply at
//   all" is a stall before any byte; "close at once" is an empty reply.
// - Each connection runs on its own thread, so parallel clients and slow replies mix freely.
//   Stopping (or destroying) the server wakes every wait and joins every thread promptly.
//
// RefusingPort is a reserved port where every connection is refused at once.
//
// FullBacklogListener is a listening socket on 127.0.0.1 whose accept queue is full and that never
// accepts: a connection attempt to it gets no answer at all, which is how a test reaches a
// client's connect time-out without any outside address.
//
//   kelvo::test_support::RawHttpServer server(kelvo::test_support::RawReply::Http(200, "hello"));
//   ... HttpSession::PostForm("a=1", server.HostPort(), "/x") ...
//   ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
//   EXPECT_EQ(server.Requests()[0].body, "a=1");
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kelvo::test_support {

using namespace std::chrono_literals;

// One request as received.
struct RawRequest {
    std::string raw;          // every byte of the request: head (with its blank line) and body
    std::string head;         // the head without the blank line
    std::string requestLine;  // "GET /path HTTP/1.1"
    std::string method;       // "GET"
    std::string target;       // "/path" (or "http://host/path" through a proxy)
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent, values trimmed
    std::string body;    // the Content-Length bytes after the head
    int connection = 0;  // which connection it came on: 0, 1, ... in accept order

    // The value of the first header with this name (case-insensitive), or nullopt.
    std::optional<std::string> Header(std::string_view name) const;
    // The header names in the order sent.
    std::vector<std::string> HeaderNames() const;
};

// What to do with one request.
struct RawReply {
    enum class After {
        Close,      // close the connection after the bytes
        KeepAlive,  // read the next request on the same connection
        Stall,      // send nothing more and hold the connection open until the peer closes it
                    // or the server stops
    };

    std::string bytes;                         // sent exactly as they are
    std::chrono::milliseconds delayBefore{0};  // pause before the first byte
    std::size_t pieceSize = 0;                 // > 0: send in pieces of at most this many bytes
    std::chrono::milliseconds pieceDelay{0};   // pause between pieces
    After after = After::Close;

    // "HTTP/1.1 <status> <reason>\r\n" + Content-Length (unless withLength is false, or the
    // headers already hold one) + the headers + "\r\n" + body.
    static RawReply Http(int status, std::string_view body, std::vector<std::string> headers = {},
                         bool withLength = true);
    // No reply at all: the connection stays open and silent.
    static RawReply Stall();
    // The connection is closed without a byte.
    static RawReply CloseNow();
};

// The response text that RawReply::Http sends.
std::string HttpResponseBytes(int status, std::string_view body,
                              const std::vector<std::string>& headers = {}, bool withLength = true);

class RawHttpServer {
public:
    using Handler = std::function<RawReply(const RawRequest&)>;

    // Answers each request with the handler's reply. The handler runs on the connection's
    // thread; several may run at once.
    explicit RawHttpServer(Handler handler);
    // Answers every request with the same reply.
    explicit RawHttpServer(RawReply reply);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string HostPort() const;                  // "127.0.0.1:<port>"
    std::string Url(std::string_view path) const;  // "http://127.0.0.1:<port>" + path

    std::vector<RawRequest> Requests() const;
    std::size_t RequestCount() const;
    int ConnectionCount() const { return m_connections.load(); }
    // Waits until at least n requests have been received completely.
    bool WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;

    // Stops accepting, wakes every pause and stall, closes every connection, joins the threads.
    void Stop();

private:
    void AcceptLoop();
    void Serve(int fd, int connection);
    bool SleepUnlessStopped(std::chrono::milliseconds duration);
    bool ReadRequest(int fd, std::string& pending, RawRequest& request);
    bool SendAll(int fd, std::string_view bytes);
    void WaitForPeerClose(int fd);

    Handler m_handler;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<RawRequest> m_requests;
    std::list<std::thread> m_workers;
    std::vector<int> m_openFds;
};

// A port on 127.0.0.1 that refuses every connection: a socket is bound to it but never listens,
// so the port stays reserved for the test (a closed server's port could be taken by another
// test running in parallel).
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return m_port; }
    std::string HostPort() const;
    std::string Url(std::string_view path) const;

private:
    int m_fd = -1;
    int m_port = 0;
};

// Removes the proxy variables that libcurl reads (http_proxy, all_proxy, no_proxy and their
// upper-case forms), so that loopback requests go straight to the test's server. Call it before
// any thread of the test starts.
void ClearProxyEnvironment();

class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    int Port() const { return m_port; }
    std::string HostPort() const;
    std::string Url(std::string_view path) const;
    // True when a fresh connection attempt was seen to hang, that is the queue is full.
    bool IsFull() const { return m_full; }

private:
    int m_listenFd = -1;
    int m_port = 0;
    bool m_full = false;
    std::vector<int> m_fillers;
};

}  // namespace kelvo::test_support
