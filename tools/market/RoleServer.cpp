// SPDX-License-Identifier: GPL-3.0-or-later
// The server of one marketplace role over the HTTP library: its connection loop, the stream that
// loop reads and writes, its workers, and the library helpers the marketplace uses.
#include "market/RoleServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/Deadline.h"

namespace kelvo::market {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the server is closing.
constexpr int kCloseCheckMs = 100;

constexpr std::string_view kRequestTimeoutReply =
    "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// One accepted connection as the HTTP library reads and writes it, with a read buffer of its own
// so that the bytes after a request's head (a GET's body) can be taken before routing. Reads end
// when a request's deadline passes and when the server closes; a request cut off so is not
// answered through the library (nothing more is written for it).
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int sock, const RoleServer& server, std::chrono::milliseconds readTimeout,
                     std::chrono::milliseconds writeTimeout)
        : m_sock(sock),
          m_server(server),
          m_readTimeout(readTimeout),
          m_writeTimeout(writeTimeout) {}

    bool is_readable() const override { return m_pos < m_end || WaitReadable(); }
    bool is_writable() const override {
        if (m_cut != Cut::None) return false;
        pollfd p{m_sock, POLLOUT, 0};
        const Clock::time_point until = Clock::now() + m_writeTimeout;
        for (;;) {
            const int n = ::poll(&p, 1, base::PollTimeout(until));
            if (n > 0) return true;
            if (n == 0 || errno != EINTR) return false;
        }
    }

    ssize_t read(char* ptr, size_t size) override {
        if (m_pos == m_end) {
            if (!WaitReadable()) return -1;
            ssize_t n;
            do n = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            m_pos = 0;
            m_end = static_cast<std::size_t>(n);
        }
        const std::size_t take = std::min(size, m_end - m_pos);
        std::memcpy(ptr, m_buffer + m_pos, take);
        m_pos += take;
        return static_cast<ssize_t>(take);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        return Send(ptr, size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        Address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        Address(::getsockname, ip, port);
    }
    int socket() const override { return m_sock; }

    // True when bytes of the next request are already buffered.
    bool HasBuffered() const { return m_pos < m_end; }

    // Every read until ClearDeadline() must be done by `deadline`.
    void SetDeadline(Clock::time_point deadline) { m_deadline = deadline; }
    void ClearDeadline() { m_deadline = Clock::time_point::max(); }
    // True once a read waited past the deadline.
    bool Expired() const { return m_cut == Cut::Deadline; }

    // Sends `bytes` as they are, past an expired deadline too.
    void SendRaw(std::string_view bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = Send(bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

private:
    bool WaitReadable() const {
        const Clock::time_point until = std::min(Clock::now() + m_readTimeout, m_deadline);
        for (;;) {
            if (m_server.Closed()) {
                m_cut = Cut::Closing;
                return false;
            }
            pollfd p{m_sock, POLLIN, 0};
            const int n = ::poll(&p, 1, std::min(kCloseCheckMs, base::PollTimeout(until)));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
            if (Clock::now() >= until) {
                if (Clock::now() >= m_deadline) m_cut = Cut::Deadline;
                return false;
            }
        }
    }

    ssize_t Send(const char* ptr, std::size_t size) {
        ssize_t n;
        do n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void Address(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip.clear();
        port = -1;
        if (query(m_sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (addr.ss_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
            ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
            port = ntohs(a->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
            ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
            port = ntohs(a->sin6_port);
        }
        ip = text;
    }

    int m_sock;
    const RoleServer& m_server;
    std::chrono::milliseconds m_readTimeout;
    std::chrono::milliseconds m_writeTimeout;
    Clock::time_point m_deadline = Clock::time_point::max();
    enum class Cut { None, Deadline, Closing };
    mutable Cut m_cut = Cut::None;  // why a read was cut off
    char m_buffer[4096];
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};

// Runs each connection on a worker of its own: a worker is started when no idle one is left for a
// new connection, up to `max`; a worker whose connection has ended waits for the next one.
class ConnectionWorkers final : public httplib::TaskQueue {
public:
    explicit ConnectionWorkers(std::size_t max) : m_max(max) {}

    // Called by the accept loop only, so the list of threads changes on that thread alone.
    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(fn));
        if (m_jobs.size() > m_idle && m_threads.size() < m_max)
            m_threads.emplace_back([this] { Work(); });
        else
            m_wake.notify_one();
    }

    // Lets every connection already accepted run to its end, then joins the workers.
    void shutdown() override {
        {
            std::lock_guard lock(m_mutex);
            m_shutdown = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads) t.join();
        m_threads.clear();
    }

private:
    void Work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [&] { return !m_jobs.empty() || m_shutdown; });
            --m_idle;
            if (m_jobs.empty()) return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t m_max;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_shutdown = false;
};

// The methods whose bodies the HTTP library reads by itself.
bool LibraryReadsBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "PRI" ||
           method == "DELETE";
}

// Waits for the next request of a kept connection while the server runs.
bool WaitForRequest(const ConnectionStream& strm, const RoleServer& server,
                    std::chrono::seconds keepAlive) {
    const Clock::time_point deadline = Clock::now() + keepAlive;
    while (!strm.HasBuffered()) {
        if (server.Closed() || Clock::now() >= deadline) return false;
        pollfd p{strm.socket(), POLLIN, 0};
        const int n = ::poll(&p, 1, std::min(kCloseCheckMs, base::PollTimeout(deadline)));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
    return true;
}

// Reads a request's head (up to its blank line) and ignores it.
void ReadHead(ConnectionStream& strm) {
    std::string head;
    char c;
    while (head.size() < 65536 && strm.read(&c, 1) == 1) {
        head += c;
        if (head.ends_with("\r\n\r\n")) return;
    }
}

// Reads the body a request declares with Content-Length into req.body. False when the rest of
// the connection cannot be parsed: a body that is chunked, malformed, too long or cut short.
bool ReadBody(ConnectionStream& strm, httplib::Request& req, std::size_t maxBody) {
    if (req.has_header("Transfer-Encoding")) return false;
    if (!req.has_header("Content-Length")) return true;
    const std::string text = req.get_header_value("Content-Length");
    std::size_t length = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (ec != std::errc() || end != text.data() + text.size() || length > maxBody) return false;
    req.body.resize(length);
    for (std::size_t got = 0; got < length;) {
        const ssize_t n = strm.read(req.body.data() + got, length - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

RoleServer::RoleServer(Limits limits) : m_limits(limits) {
    // Only SO_REUSEADDR: the library's default adds SO_REUSEPORT, which would let a second
    // marketplace bind the same ports and take half of the connections.
    set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    set_address_family(AF_INET);
    // A reply goes out as head and body in two writes: without this the body of a short reply
    // waits for the client's delayed acknowledgement of the head.
    set_tcp_nodelay(true);
    set_payload_max_length(m_limits.maxPostBody);
    new_task_queue = [] { return new ConnectionWorkers(kMaxWorkers); };
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (IsOwnHost(req)) return HandlerResponse::Unhandled;
        res.status = 421;
        res.set_content("This server answers only requests for its own address.\n", "text/plain");
        return HandlerResponse::Handled;
    });
}

void RoleServer::SetPort(int port) {
    m_hosts[0] = "127.0.0.1:" + std::to_string(port);
    m_hosts[1] = "localhost:" + std::to_string(port);
    // The library listens with a queue of five: a burst of connections (a browser opens six at
    // once) would lose the rest, which the client's system retries only a second or more later.
    ::listen(svr_sock_, SOMAXCONN);
}

bool RoleServer::IsOwnHost(const httplib::Request& req) const {
    if (req.get_header_value_count("Host") != 1 || m_hosts[0].empty()) return false;
    const std::string host = req.get_header_value("Host");
    return host == m_hosts[0] || host == m_hosts[1];
}

void RoleServer::PostWhole(const std::string& pattern, Handler handler) {
    Post(pattern, [this, handler = std::move(handler)](const httplib::Request& req,
                                                       httplib::Response& res,
                                                       const httplib::ContentReader& content) {
        httplib::Request whole = req;
        bool tooLong = false;
        const bool read = content([&](const char* data, std::size_t n) {
            tooLong = whole.body.size() + n > m_limits.maxPostBody;
            if (!tooLong) whole.body.append(data, n);
            return !tooLong;
        });
        if (!read) {  // the library has set the status of a malformed or too long body
            if (tooLong) res.status = 413;
            return;
        }
        if (whole.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
            httplib::detail::parse_query_text(whole.body, whole.params);
        handler(whole, res);
    });
}

void RoleServer::Close() {
    const int sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock == INVALID_SOCKET) return;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

// Runs one connection: the library's keep-alive loop around the library's request processing,
// with the checks and bounds this server adds.
bool RoleServer::process_and_close_socket(int sock) {
    const std::chrono::milliseconds readTimeout(read_timeout_sec_ * 1000 +
                                                read_timeout_usec_ / 1000);
    const std::chrono::milliseconds writeTimeout(write_timeout_sec_ * 1000 +
                                                 write_timeout_usec_ / 1000);
    ConnectionStream strm(sock, *this, readTimeout, writeTimeout);
    for (std::size_t served = 0; served < keep_alive_max_count_; ++served) {
        if (!WaitForRequest(strm, *this, std::chrono::seconds(keep_alive_timeout_sec_))) break;
        strm.SetDeadline(Clock::now() + m_limits.requestTimeout);
        if (m_limits.dropRequests) {
            ReadHead(strm);
            break;  // closed without a reply
        }
        const bool last = served + 1 == keep_alive_max_count_;
        bool headRead = false, clientCloses = false, misdirected = false, unreadBody = false;
        const bool written = process_request(strm, last, clientCloses, [&](httplib::Request& req) {
            headRead = true;
            misdirected = !IsOwnHost(req);
            if (misdirected) {
                // The body stays unread: the reply says the connection ends with it.
                req.headers.erase("Connection");
                req.headers.emplace("Connection", "close");
            } else if (!LibraryReadsBody(req.method)) {
                unreadBody = !ReadBody(strm, req, m_limits.maxGetBody);
            }
            req.headers.erase("Accept-Encoding");
        });
        if (strm.Expired()) {
            strm.SendRaw(kRequestTimeoutReply);
            break;
        }
        strm.ClearDeadline();
        if (!written || !headRead || last || clientCloses || misdirected || unreadBody) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

std::string Gzip(std::string_view bytes) {
    std::string out;
    httplib::detail::gzip_compressor compressor;
    compressor.compress(bytes.data(), bytes.size(), true, [&](const char* data, std::size_t n) {
        out.append(data, n);
        return true;
    });
    return out;
}

}  // namespace kelvo::market
