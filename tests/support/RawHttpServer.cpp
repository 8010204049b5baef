// SPDX-License-Identifier: GPL-3.0-or-later
// RawHttpServer and FullBacklogListener: loopback servers for network tests.
#include "support/RawHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kelvo::test_support {
namespace {

// Each ReadRequest call gets this long, counted once from its start, to receive the whole head and
// body together; past it the read returns false and Serve closes the connection.
constexpr auto kRequestReadLimit = 10s;

// Differing lengths compare unequal at once, so "Host" never matches "Hostname"; the cast to
// unsigned char keeps negative char values out of tolower.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Only spaces and tabs are stripped from the ends, and all-blank input becomes empty: the header
// line "Content-Length:  12 " yields the name "Content-Length" and the value "12".
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Gives only the status line's reason text; a status not listed gets the word "Status", so status
// 418 starts "HTTP/1.1 418 Status".
const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 407:
            return "Proxy Authentication Required";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// A socket listening on 127.0.0.1 on a kernel-chosen port.
int ListenOnLoopback(int backlog, int& port) {
    // SOCK_CLOEXEC keeps the listening descriptor out of any program the test starts.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port; getsockname below reads back which one, so no test
    // needs a fixed port.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, backlog) != 0) {
        ::close(fd);
        // The descriptor is closed before throwing, so a failed call leaves no socket open.
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // sin_port is in network byte order; ntohs turns it into the number a client connects to.
    port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

// The scan follows sending order, so among duplicate headers the first wins; a header sent with an
// empty value gives an empty string, not nullopt.
std::optional<std::string> RawRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (EqualsIgnoreCase(n, name)) return v;
    }
    return std::nullopt;
}

std::vector<std::string> RawRequest::HeaderNames() const {
    std::vector<std::string> names;
    for (const auto& h : headers) names.push_back(h.first);
    return names;
}

std::string HttpResponseBytes(int status, std::string_view body,
                              const std::vector<std::string>& headers, bool withLength) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
    bool hasLength = false;
    for (const std::string& h : headers) {
        out += h + "\r\n";
        // Only headers whose first 15 characters are "content-length:" in any case count, and such
        // a header from the caller suppresses the automatic one.
        if (EqualsIgnoreCase(std::string_view(h).substr(0, 15), "Content-Length:"))
            hasLength = true;
    }
    // Example: Http(200, "hello") gives "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", with
    // the caller's headers placed before the automatic length.
    if (withLength && !hasLength) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n";
    out.append(body);
    return out;
}

RawReply RawReply::Http(int status, std::string_view body, std::vector<std::string> headers,
                        bool withLength) {
    RawReply reply;
    reply.bytes = HttpResponseBytes(status, body, headers, withLength);
    return reply;
}

RawReply RawReply::Stall() {
    RawReply reply;
    reply.after = After::Stall;
    return reply;
}

// A default RawReply has no bytes, no pauses and After::Close, so Serve sends nothing and closes.
RawReply RawReply::CloseNow() { return RawReply{}; }

// The lambda holds its own copy of the reply, so every request gets the same bytes and timing.
RawHttpServer::RawHttpServer(RawReply reply)
    : RawHttpServer([reply](const RawRequest&) { return reply; }) {}

// The socket already listens before the accept thread starts, so Port() is valid once the
// constructor returns and a client may connect at once.
RawHttpServer::RawHttpServer(Handler handler) : m_handler(std::move(handler)) {
    m_listenFd = ListenOnLoopback(64, m_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

RawHttpServer::~RawHttpServer() { Stop(); }

std::string RawHttpServer::HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

std::string RawHttpServer::Url(std::string_view path) const {
    return "http://" + HostPort() + std::string(path);
}

// The copy is taken under the lock, so the caller may read it while connection threads keep
// appending.
std::vector<RawRequest> RawHttpServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t RawHttpServer::RequestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

// Serve notifies after recording each request; the predicate rechecks the count, so requests
// recorded before the wait also count. Returns false on time-out with fewer than n.
bool RawHttpServer::WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= n; });
}

void RawHttpServer::Stop() {
    // exchange lets only the first caller tear down, so the destructor after an explicit Stop does
    // nothing.
    if (m_stopping.exchange(true)) return;
    ::shutdown(m_listenFd, SHUT_RDWR);  // wakes the accept loop's poll at once
    {
        // Notifying under the mutex keeps a thread in SleepUnlessStopped that has just checked the
        // flag from missing this wake-up.
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
    // The accept thread is joined first, so no worker can be added after m_workers is swapped out
    // below.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    std::list<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        // Shutting down each open connection makes its pending poll and recv return, ending
        // Serve's reads and stalls; each Serve then closes its own descriptor.
        for (int fd : m_openFds) ::shutdown(fd, SHUT_RDWR);
        workers.swap(m_workers);
    }
    // The workers are joined without the mutex held, because each Serve takes it to remove its
    // descriptor before it ends.
    for (std::thread& t : workers) t.join();
    if (m_listenFd >= 0) ::close(m_listenFd);
    m_listenFd = -1;
}

void RawHttpServer::AcceptLoop() {
    while (!m_stopping) {
        pollfd p{m_listenFd, POLLIN, 0};
        // The 50 ms poll time-out makes the loop recheck m_stopping even when no connection comes.
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // The stop check, numbering and worker registration share one lock with Stop, so either
        // Stop sees this worker or the loop closes the descriptor itself.
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            ::close(fd);
            break;
        }
        // Post-increment numbers connections 0, 1, 2 in accept order.
        int connection = m_connections++;
        m_openFds.push_back(fd);
        m_workers.emplace_back([this, fd, connection] { Serve(fd, connection); });
    }
}

// Returns whether the server still runs. A zero or negative pause only checks the flag; otherwise
// Stop's notify ends even a long pause at once.
bool RawHttpServer::SleepUnlessStopped(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return !m_stopping;
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, duration, [&] { return m_stopping.load(); });
    return !m_stopping;
}

// pending carries bytes received past one request, such as a pipelined next request, into the next
// call on the same connection.
bool RawHttpServer::ReadRequest(int fd, std::string& pending, RawRequest& request) {
    auto deadline = std::chrono::steady_clock::now() + kRequestReadLimit;
    auto readMore = [&]() -> bool {
        // Each call appends one recv's bytes and returns true, or returns false on peer close, a
        // receive error, stopping or the shared deadline.
        while (!m_stopping && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            int ready = ::poll(&p, 1, 50);
            if (ready < 0 && errno != EINTR) return false;
            if (ready <= 0) continue;
            char buffer[65536];
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            pending.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    };

    std::size_t headEnd;
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
        if (!readMore()) return false;
    }
    request.head = pending.substr(0, headEnd);
    std::string_view head = request.head;
    std::size_t lineEnd = head.find("\r\n");
    request.requestLine = std::string(head.substr(0, lineEnd));
    std::string_view line = request.requestLine;
    std::size_t sp1 = line.find(' ');
    // rfind finds the space before the version, so "GET /a b HTTP/1.1" has target "/a b"; a line
    // with one space leaves target empty.
    std::size_t sp2 = line.rfind(' ');
    request.method = std::string(line.substr(0, sp1));
    if (sp1 != std::string_view::npos && sp2 > sp1) {
        request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    }
    std::size_t contentLength = 0;
    // Each step takes the text between this CRLF and the next, or the rest of the head for the
    // last line; lines without a colon are skipped.
    while (lineEnd != std::string_view::npos) {
        std::size_t next = head.find("\r\n", lineEnd + 2);
        std::string_view h =
            head.substr(lineEnd + 2, next == std::string_view::npos ? std::string_view::npos
                                                                    : next - lineEnd - 2);
        lineEnd = next;
        std::size_t colon = h.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name(Trim(h.substr(0, colon)));
        std::string value(Trim(h.substr(colon + 1)));
        if (EqualsIgnoreCase(name, "Content-Length")) {
            // A value without leading digits gives 0, so no body is read; with several
            // Content-Length headers the last one counts.
            contentLength = std::strtoul(value.c_str(), nullptr, 10);
        }
        request.headers.emplace_back(std::move(name), std::move(value));
    }
    // Example: a 100-byte head and Content-Length 5 need 109 buffered bytes: 100, then 4 for the
    // blank line, then 5.
    std::size_t total = headEnd + 4 + contentLength;
    while (pending.size() < total) {
        if (!readMore()) return false;
    }
    request.raw = pending.substr(0, total);
    request.body = pending.substr(headEnd + 4, contentLength);
    // Erasing only this request's bytes leaves a pipelined next request at the front of pending.
    pending.erase(0, total);
    return true;
}

// send may write fewer bytes than asked, so the loop goes on from where it stopped; MSG_NOSIGNAL
// makes a write to a closed peer return an error instead of raising SIGPIPE.
bool RawHttpServer::SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Whatever the client sends is discarded; the loop returns once recv reports close or error, which
// Stop's shutdown also causes.
void RawHttpServer::WaitForPeerClose(int fd) {
    while (!m_stopping) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
    }
}

void RawHttpServer::Serve(int fd, int connection) {
    std::string pending;
    while (!m_stopping) {
        RawRequest request;
        if (!ReadRequest(fd, pending, request)) break;
        request.connection = connection;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            m_changed.notify_all();
        }
        RawReply reply = m_handler(request);
        if (!SleepUnlessStopped(reply.delayBefore)) break;
        std::string_view bytes = reply.bytes;
        bool sent = true;
        while (sent && !bytes.empty()) {
            // Example: 10 bytes with pieceSize 4 go out as 4, 4 and 2 bytes, pausing between
            // pieces but not after the last; pieceSize 0 sends everything at once.
            std::size_t n =
                reply.pieceSize ? std::min(reply.pieceSize, bytes.size()) : bytes.size();
            sent = SendAll(fd, bytes.substr(0, n));
            bytes.remove_prefix(n);
            if (sent && !bytes.empty()) sent = SleepUnlessStopped(reply.pieceDelay);
        }
        // KeepAlive loops back to read the next request from pending and the socket.
        if (!sent || reply.after == RawReply::After::Close) break;
        if (reply.after == RawReply::After::Stall) {
            WaitForPeerClose(fd);
            break;
        }
    }
    // The descriptor leaves m_openFds under the lock before it is closed, so Stop never shuts down
    // a number the kernel may have reused.
    std::lock_guard lock(m_mutex);
    m_openFds.erase(std::find(m_openFds.begin(), m_openFds.end(), fd));
    ::close(fd);
}

// The socket binds loopback port 0 but never listens, so the kernel picks the port and refuses
// connections to it while it stays taken.
RefusingPort::RefusingPort() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(m_fd);
        throw std::runtime_error("bind on 127.0.0.1 failed");
    }
    m_port = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort() { ::close(m_fd); }

std::string RefusingPort::HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

std::string RefusingPort::Url(std::string_view path) const {
    return "http://" + HostPort() + std::string(path);
}

void ClearProxyEnvironment() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        ::unsetenv(name);
    }
}

FullBacklogListener::FullBacklogListener() {
    // With a backlog of 0 the kernel queues one connection; further handshakes get no answer
    // while that one waits, and nothing here ever accepts it.
    m_listenFd = ListenOnLoopback(0, m_port);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(m_port));
    // At most 16 non-blocking connects are tried; the loop stops at the first handshake that hangs
    // and records it in m_full.
    for (int i = 0; i < 16 && !m_full; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        if (rc != 0 && errno != EINPROGRESS) {
            ::close(fd);
            break;
        }
        pollfd p{fd, POLLOUT, 0};
        // rc == 0 means the connect finished at once; otherwise a writable socket within 300 ms
        // means the handshake completed.
        if (rc == 0 || ::poll(&p, 1, 300) > 0) {
            m_fillers.push_back(fd);  // completed: it now sits in the accept queue
        } else {
            m_full = true;  // this handshake hangs: the queue is full
            ::close(fd);
        }
    }
}

// The fillers stay connected for the object's whole life, keeping the queue full until here.
FullBacklogListener::~FullBacklogListener() {
    for (int fd : m_fillers) ::close(fd);
    if (m_listenFd >= 0) ::close(m_listenFd);
}

std::string FullBacklogListener::HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

std::string FullBacklogListener::Url(std::string_view path) const {
    return "http://" + HostPort() + std::string(path);
}

}  // namespace kelvo::test_support
