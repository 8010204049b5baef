// SPDX-License-Identifier: GPL-3.0-or-later
// CurlSupport: what the modules of net/ share over libcurl: one owner per handle, the escaping of
// a URL for the wire, and the developer trace (declared in net/Trace.h). Internal to net/; other
// layers use HttpSession and DownloadController.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "net/CurlLibrary.h"
#include "net/FetchFailure.h"
#include "net/Trace.h"  // the trace the modules of net/ write

namespace kelvo::net {

// libcurl's easy_setopt through the loaded table, with the check that a direct call gets from
// libcurl's own header under GCC: the one value after the option is a long, a curl_off_t or a
// pointer, never an int (which a variadic call would hand over with its upper half undefined).
template <typename Value>
CURLcode SetOption(CURL* easy, CURLoption option, Value value) {
    static_assert(std::is_same_v<Value, long> || std::is_same_v<Value, curl_off_t> ||
                      std::is_pointer_v<Value>,
                  "an option's value is a long, a curl_off_t or a pointer");
    return Curl().easy_setopt(easy, option, value);
}

struct CurlEasyDeleter {
    void operator()(CURL* easy) const { Curl().easy_cleanup(easy); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
    void operator()(curl_slist* list) const { Curl().slist_free_all(list); }
};
using CurlListPtr = std::unique_ptr<curl_slist, CurlListDeleter>;

struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { Curl().multi_cleanup(multi); }
};
using CurlMultiPtr = std::unique_ptr<CURLM, CurlMultiDeleter>;

// Runs the transfer of `easy` on `multi` (which holds no other transfer) to its end and returns
// its result. Two bounds of Kelvo's own on top of libcurl's:
// - stall: once the request has gone out, a transfer in which no byte moves (sent or received)
//   for `stallTimeout` ends with CURLE_OPERATION_TIMEDOUT; before that, the connect time-out of
//   the handle rules;
// - stop: `stopRequested` is asked after every step, and at least every 200 ms; when it answers
//   true the transfer ends with CURLE_ABORTED_BY_CALLBACK. Another thread wakes the wait at once
//   with Curl().multi_wakeup(multi).
CURLcode RunTransfer(CURLM* multi, CURL* easy, std::chrono::milliseconds stallTimeout,
                     const std::function<bool()>& stopRequested = {});

// The failure kind of a transfer that ended with `code` (not CURLE_OK).
FetchFailure FailureOf(CURLcode code);

// Appends one header line; false when memory runs out or libcurl cannot be loaded (the list is
// then left as it was).
bool AppendHeader(CurlListPtr& list, const char* line);

// A new easy handle with the settings every Kelvo transfer has: no signals (threaded code), the
// given protocols only (also for redirects), the path exactly as given (no dot-segment removal),
// no content decoding, resolver threads not waited for at clean-up. Null on failure.
CurlEasyPtr NewEasy(const char* protocols);

// A new multi handle for one transfer; null when libcurl cannot be loaded or set up.
CurlMultiPtr NewMulti();

// What every transfer of HttpSession, DownloadController and DownloadToFile sets on its handle.
struct TransferSettings {
    const char* url = nullptr;  // escaped for the wire
    const char* userAgent = nullptr;
    long maxRedirects = 0;  // how many redirects are followed; 0: none
    std::chrono::milliseconds connectTimeout{0};
    // The bound of the whole transfer (at least 1 ms: libcurl takes 0 as no bound). Unset: the
    // caller sets it before each attempt.
    std::optional<std::chrono::milliseconds> timeout;
    // Null: the proxy of the environment. Empty: no proxy. Otherwise the proxy's URL.
    const char* proxy = nullptr;
    curl_write_callback onBody = nullptr;
    void* bodyData = nullptr;
};

// Sets `settings` on `easy`; false when libcurl refuses one of them.
bool SetTransfer(CURL* easy, const TransferSettings& settings);

// Escapes what libcurl would refuse or misread in a URL: bytes of 0x80 and above, control bytes,
// space, '"', '<', '>' and '#' become "%XX"; '%' and everything else stays as it is.
std::string EscapeUrlForWire(std::string_view url);

// True when `host` is a plausible "host" or "host:port" (no scheme, path, user or white space).
bool IsPlainHost(std::string_view host);

}  // namespace kelvo::net
