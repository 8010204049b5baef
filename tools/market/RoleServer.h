// SPDX-License-Identifier: GPL-3.0-or-later
// RoleServer: the HTTP server of one role of the local marketplace, and the other places where the
// marketplace leans on the HTTP library's internals (its per-connection hook and request
// processing, its gzip compressor, its form parser). Those internals differ between the library's
// release series, so this file builds only against the series it was written for (the build checks
// the package's version too).
//
// What a role's server adds to the library's:
// - it answers only requests addressed to itself: the Host header must be "127.0.0.1:<port>" or
//   "localhost:<port>" with the role's own port. Anything else gets 421 and the connection closes,
//   so that a page whose name was re-pointed at 127.0.0.1 cannot read the service's pages (and its
//   form token) through the user's browser;
// - a request's head and body must arrive within a time bound counted from its first byte; a
//   slower client gets 408 and its connection closes;
// - each connection runs on a worker of its own (up to kMaxWorkers), so a few slow clients cannot
//   keep a role from answering the others;
// - a body is read on every method, GET included; the Accept-Encoding of a request is dropped
//   before routing (the library would compress every text reply to a client that announces gzip);
// - POST bodies are taken up to the server's own bound (the library's form reading stops at 8 KiB);
// - the drop fault closes a connection after its request's head.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo::market {

// The connection loop overrides the library's private per-connection hook and calls its protected
// request processing, whose shapes belong to this release series.
static_assert(std::string_view(CPPHTTPLIB_VERSION).starts_with("0.11."),
              "RoleServer is written against cpp-httplib 0.11");

class RoleServer final : public httplib::Server {
public:
    // Connections served at once; more wait for a worker.
    static constexpr std::size_t kMaxWorkers = 64;

    struct Limits {
        // How long a request's head and body may take to arrive, from its first byte.
        std::chrono::milliseconds requestTimeout{5000};
        // The longest body of a GET (read by the server itself) and of a POST.
        std::size_t maxGetBody = 64 * 1024;
        std::size_t maxPostBody = 1 << 20;
        // Close every connection after its first request's head, without a reply.
        bool dropRequests = false;
    };

    explicit RoleServer(Limits limits);

    // The port the role listens on, known after binding; before it is set, every request is
    // misdirected. Call between binding and listen_after_bind(): it also widens the listen queue.
    void SetPort(int port);

    // Routes POST requests on `pattern` to `handler` with the whole body read (up to maxPostBody;
    // a longer one gets 413) and, for a form, its fields added to the request's params.
    void PostWhole(const std::string& pattern, Handler handler);

    // Closes the listener: the accept loop, every connection's wait for its next request and
    // every wait for a request's bytes end. Unlike stop(), this also works before the accept loop
    // has started.
    void Close();
    bool Closed() const { return svr_sock_ == INVALID_SOCKET; }

private:
    bool process_and_close_socket(int sock) override;
    bool IsOwnHost(const httplib::Request& req) const;

    Limits m_limits;
    std::string m_hosts[2];  // the Host values accepted
};

// `bytes` gzip-compressed.
std::string Gzip(std::string_view bytes);

}  // namespace kelvo::market
