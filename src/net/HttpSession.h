// SPDX-License-Identifier: GPL-3.0-or-later
// HttpSession: Kelvo's synchronous HTTP client for short requests whose reply is needed at once:
// the rebate queries, the seller-status query and the data-file version query.
//
// What it promises
// - Each call is one request on its own connection over libcurl; nothing is kept between calls.
// - The result is the reply body byte for byte (zero bytes included) when the server answered with
//   status 200, and the empty string on every other status and on every failure. It never throws.
// - Exactly these fixed values go on the wire, and nothing libcurl would add by itself:
//     PostForm:    "POST <path> HTTP/1.1", Host, "User-Agent: Clients", "Accept: text*/*",
//                  "Content-Type: application/x-www-form-urlencoded", Content-Length, the body.
//     GetWithBody: "GET <path> HTTP/1.1" with the path cut to its first 2048 bytes, Host,
//                  "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)",
//                  "Accept-Encoding: gzip, deflate", Content-Length, the body.
//   The body is sent up to its first zero byte, and its length is declared (0 for an empty one;
//   never "Expect:"). gzip is announced but nothing is decoded: a compressed reply comes back as
//   it arrived.
// - Only http is spoken, on port 80 unless `host` carries ":port". An empty host (the Kelvo web
//   service has no public host) or one that is not a plain host name means no answer, without any
//   request. Redirects are not followed (a 3xx is not 200).
// - Bytes libcurl would refuse or misread in the path are escaped for the wire (see
//   EscapeUrlForWire): in particular a '#' (the URL escaping keeps it in nicknames) goes as "%23"
//   instead of starting a fragment that libcurl would drop.
// - The proxy is the desktop's pre-configured one: libcurl's http_proxy / all_proxy / no_proxy
//   environment variables, unless HttpOptions::proxy says otherwise.
// - Bounded: a connection that is not made within connectTimeout fails; a reply that delivers no
//   byte for stallTimeout ends the call, and so does a call not over after `deadline` in all (a
//   server that trickles a byte now and then, or sends interim replies without end); a reply
//   longer than maxReplyBytes is no answer. A caller on a worker thread may also pass
//   stopRequested, which ends the call within about 200 ms of answering true.
// - Why a call gave no answer comes back in `failure` when the caller asks for it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/FetchFailure.h"

namespace kelvo {

struct HttpOptions {
    // The usual platform defaults: about 30 s to connect, and a reply that stalls
    // for 30 s ends. Tests pass a second or two.
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds stallTimeout{30000};
    // The whole call, from the connection to the reply's last byte.
    std::chrono::milliseconds deadline{15000};
    std::size_t maxReplyBytes = 64u << 20;
    // Unset: the proxy of the environment. Empty: no proxy. Otherwise the proxy's URL.
    std::optional<std::string> proxy;
    // Asked while the call runs, on the calling thread; true ends it (FetchFailure::Stopped).
    std::function<bool()> stopRequested;
};

namespace HttpSession {

// POST of a form body. `host` is "name" or "name:port"; `path` is the absolute path with query.
std::string PostForm(std::string_view body, std::string_view host, std::string_view path,
                     const HttpOptions& options = {}, FetchFailure* failure = nullptr);

// GET that carries a body (its only caller sends one space).
std::string GetWithBody(std::string_view body, std::string_view host, std::string_view path,
                        const HttpOptions& options = {}, FetchFailure* failure = nullptr);

// How much of a GetWithBody path is requested.
inline constexpr std::size_t kMaxGetPathLength = 2048;

}  // namespace HttpSession
}  // namespace kelvo
