// SPDX-License-Identifier: GPL-3.0-or-later
// Raw loopback exchanges, temporary directories and listening sockets for the marketplace's tests.
#include "MarketTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/Deadline.h"

namespace kelvo::test_support {

namespace {

// Compares byte by byte after lowering each ASCII letter, so "content-length" equals
// "Content-Length"; strings of different lengths fail at once. Header names and the "chunked"
// token are matched this way.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The body of a chunked reply, or the bytes as they are when the framing is broken.
std::string Dechunk(const std::string& framed) {
    std::string body;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t eol = framed.find("\r\n", pos);
        if (eol == std::string::npos) return framed;
        // Example: "5\r\nhello\r\n0\r\n\r\n" reads size 5 and appends "hello". It then moves pos
        // past the data and its CRLF to 10, meets the size line "0" there, and returns "hello".
        // strtoul stops at the first non-hex byte, so an extension after the size is ignored, and
        // an unreadable size line counts as 0 and ends the body.
        const std::size_t size = std::strtoul(framed.substr(pos, eol - pos).c_str(), nullptr, 16);
        if (size == 0) return body;
        // A chunk that claims more bytes than arrived means the reply was cut short, so the caller
        // gets the undecoded bytes. Trailers after the zero chunk are never read.
        if (eol + 2 + size > framed.size()) return framed;
        body.append(framed, eol + 2, size);
        pos = eol + 2 + size + 2;
    }
}

}  // namespace

// The first getline drops the status line so it can never match a name. Lines are split on LF and
// then lose a trailing CR. Leading spaces of the value are skipped but trailing ones are kept, and
// with repeated headers the first line wins.
std::optional<std::string> WireReply::Header(std::string_view name) const {
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);  // status line
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || !EqualNoCase(line.substr(0, colon), name)) continue;
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        return line.substr(v);
    }
    return std::nullopt;
}

// When the socket or the connect fails, the reply keeps its defaults: connected false, status 0
// and every string empty. Sending stops at the first error, but the read still runs, so whatever a
// server that closes early sends is still collected.
WireReply Exchange(int port, std::string_view request, std::chrono::milliseconds timeout) {
    WireReply reply;
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return reply;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(sock);
        return reply;
    }
    reply.connected = true;
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(sock, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    // The deadline is fixed only after sending, so timeout bounds the read alone. Reading ends
    // when PollTimeout reports no time left, poll sees no data before the deadline, or recv
    // reports close or error.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[8192];
    for (;;) {
        const int left = base::PollTimeout(deadline);
        if (left <= 0) break;
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) break;
        const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.raw.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(sock);

    // Without the blank line that ends the head, only raw is filled and status stays 0.
    const std::size_t end = reply.raw.find("\r\n\r\n");
    if (end == std::string::npos) return reply;
    reply.head = reply.raw.substr(0, end);
    // "HTTP/1.1 200 OK" skips the minor version and sets status to 200; a head of any other shape
    // leaves status at 0.
    std::sscanf(reply.head.c_str(), "HTTP/1.%*d %d", &reply.status);
    std::string rest = reply.raw.substr(end + 4);
    // Chunked framing is checked first, so it wins over a Content-Length in the same head.
    if (auto te = reply.Header("Transfer-Encoding"); te && EqualNoCase(*te, "chunked")) {
        reply.body = Dechunk(rest);
    } else if (auto cl = reply.Header("Content-Length")) {
        // Bytes after the announced length are dropped. substr clamps, so a body shorter than
        // announced is kept as it arrived.
        reply.body = rest.substr(0, std::strtoul(cl->c_str(), nullptr, 10));
    } else {
        reply.body = rest;
    }
    return reply;
}

std::string HostLine(int port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

// extraHeaders is pasted in verbatim, so each of its lines must end with its own CRLF.
// "Connection: close" makes the server end the connection, which is what Exchange reads until.
std::string GetRequest(int port, std::string_view target, std::string_view extraHeaders) {
    std::string r = "GET " + std::string(target) + " HTTP/1.1\r\n" + HostLine(port);
    r += extraHeaders;
    r += "Connection: close\r\n\r\n";
    return r;
}

WireReply Get(int port, std::string_view target, std::string_view extraHeaders) {
    return Exchange(port, GetRequest(port, target, extraHeaders));
}

std::string FormToken(std::string_view page) {
    constexpr std::string_view kMarker = "name=\"token\" value=\"";
    const std::size_t at = page.find(kMarker);
    // Only the first marker counts; a missing marker and an unterminated value both give an empty
    // string.
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + kMarker.size();
    const std::size_t to = page.find('"', from);
    return to == std::string_view::npos ? std::string() : std::string(page.substr(from, to - from));
}

HttpOptions LoopbackOptions() {
    HttpOptions o;
    o.proxy = "";
    o.connectTimeout = std::chrono::seconds(10);
    o.stallTimeout = std::chrono::seconds(10);
    o.deadline = std::chrono::seconds(30);
    return o;
}

std::unique_ptr<market::MarketServer> StartServer(const TempDir& state,
                                                  market::MarketOptions options) {
    // stateDir is overwritten, so the server's state always lands in the test's directory whatever
    // options held. EXPECT_TRUE only records a failed Start and the server is still returned, so a
    // caller cannot assume it is listening.
    options.stateDir = state.Path();
    auto server = std::make_unique<market::MarketServer>(std::move(options));
    EXPECT_TRUE(server->Start()) << server->Error();
    return server;
}

std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> out;
    // Looping while pos <= size yields a piece after a trailing separator: "a,,b," gives "a", "",
    // "b", "", and "" gives one empty piece.
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t at = text.find(sep, pos);
        if (at == std::string_view::npos) at = text.size();
        out.emplace_back(text.substr(pos, at - pos));
        pos = at + 1;
    }
    return out;
}

std::vector<std::string> ListeningSockets(int pid) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    std::set<std::string> inodes;
    std::error_code ec;
    // A socket's fd link reads like "socket:[12345]"; substr(8, size - 9) drops the prefix and the
    // closing bracket to keep "12345". Errors go to ec and are ignored, so a vanished process
    // gives no inodes and an empty result.
    for (const auto& fd : std::filesystem::directory_iterator(proc / "fd", ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
    }
    std::vector<std::string> out;
    for (const char* table : {"net/tcp", "net/tcp6"}) {
        std::ifstream in(proc / table);
        std::string line;
        std::getline(in, line);  // column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            // Columns are split on whitespace; the inode is the tenth column of /proc/net/tcp and
            // tcp6.
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            if (state != "0A" || !inodes.count(inode)) continue;  // 0A: LISTEN
            const std::size_t colon = local.find(':');
            const std::string hex = local.substr(0, colon);
            // The port is printed in hex, so "0100007F:1F90" gives port 8080.
            const int port = std::stoi(local.substr(colon + 1), nullptr, 16);
            char text[INET6_ADDRSTRLEN] = {};
            if (hex.size() == 8) {
                in_addr a{};
                // The kernel prints the address word as a host-order integer, so parsing it back
                // into s_addr restores the original bytes; on a little-endian machine "0100007F"
                // becomes 127.0.0.1.
                a.s_addr = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
                ::inet_ntop(AF_INET, &a, text, sizeof text);
                out.push_back(std::string(text) + ":" + std::to_string(port));
            } else {
                in6_addr a{};
                // An IPv6 address is 32 hex digits printed as four such words, and each word is
                // parsed and copied unchanged into its four bytes.
                for (int w = 0; w < 4; ++w) {
                    const auto word =
                        static_cast<std::uint32_t>(std::stoul(hex.substr(8 * w, 8), nullptr, 16));
                    std::memcpy(&a.s6_addr[4 * w], &word, 4);
                }
                ::inet_ntop(AF_INET6, &a, text, sizeof text);
                out.push_back("[" + std::string(text) + "]:" + std::to_string(port));
            }
        }
    }
    return out;
}

}  // namespace kelvo::test_support
