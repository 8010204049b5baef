// SPDX-License-Identifier: GPL-3.0-or-later
// CurlSupport: libcurl set-up, handle defaults, wire escaping and the trace.
#include "net/CurlSupport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "net/NetInit.h"
#include "text/TextCodec.h"

namespace kelvo {

// Sets libcurl up once per process; call_once makes racing threads wait for the single set-up, and
// the cached answer means a failed load is never retried, so every later call returns false at
// once.
bool InitNetwork() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = net::LoadCurl() && net::Curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return ok;
}

namespace net {

// Any code not listed, such as a failed name lookup or connect, counts as Unreachable.
FetchFailure FailureOf(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return FetchFailure::None;
        case CURLE_OPERATION_TIMEDOUT:
            return FetchFailure::TimedOut;
        case CURLE_ABORTED_BY_CALLBACK:
            return FetchFailure::Stopped;
        case CURLE_OUT_OF_MEMORY:
        case CURLE_FAILED_INIT:
            return FetchFailure::Local;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return FetchFailure::Refused;
        default:
            return FetchFailure::Unreachable;  // lookup, connect, send and receive failures
    }
}

bool AppendHeader(CurlListPtr& list, const char* line) {
    if (!InitNetwork()) return false;
    curl_slist* grown = Curl().slist_append(list.get(), line);
    if (!grown) return false;
    // The old head is released, not freed: the grown list still contains it, and reset would
    // otherwise hand it to slist_free_all even when grown is the same pointer.
    list.release();
    list.reset(grown);
    return true;
}

CurlEasyPtr NewEasy(const char* protocols) {
    if (!InitNetwork()) return nullptr;
    CurlEasyPtr easy(Curl().easy_init());
    if (!easy) return nullptr;
    CURL* e = easy.get();
    // The options are set in order and the chain stops at the first one libcurl refuses.
    bool ok = SetOption(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              SetOption(e, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK &&
              SetOption(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols) == CURLE_OK &&
              SetOption(e, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK &&
              SetOption(e, CURLOPT_HTTP_CONTENT_DECODING, 0L) == CURLE_OK &&
              SetOption(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075700
    // Do not wait for a name lookup that is still running when a transfer is abandoned.
    ok = ok && SetOption(e, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
#endif
    // Returning null destroys `easy`, which frees the half-configured handle through easy_cleanup.
    return ok ? std::move(easy) : nullptr;
}

// A null pointer is never passed to the deleter, so multi_cleanup runs only on a real handle.
CurlMultiPtr NewMulti() { return CurlMultiPtr(InitNetwork() ? Curl().multi_init() : nullptr); }

bool SetTransfer(CURL* e, const TransferSettings& settings) {
    bool ok =
        SetOption(e, CURLOPT_URL, settings.url) == CURLE_OK &&
        SetOption(e, CURLOPT_USERAGENT, settings.userAgent) == CURLE_OK &&
        SetOption(e, CURLOPT_FOLLOWLOCATION, settings.maxRedirects > 0 ? 1L : 0L) == CURLE_OK &&
        SetOption(e, CURLOPT_CONNECTTIMEOUT_MS,
                  static_cast<long>(settings.connectTimeout.count())) == CURLE_OK &&
        SetOption(e, CURLOPT_WRITEFUNCTION, settings.onBody) == CURLE_OK &&
        SetOption(e, CURLOPT_WRITEDATA, settings.bodyData) == CURLE_OK;
    // The redirect limit matters only when following is on, so it is set only then.
    if (ok && settings.maxRedirects > 0)
        ok = SetOption(e, CURLOPT_MAXREDIRS, settings.maxRedirects) == CURLE_OK;
    if (ok && settings.timeout) {
        // A time-out of 0 ms or less is raised to 1 ms, because libcurl reads 0 as no bound at
        // all.
        const long timeout = static_cast<long>(std::max<long long>(settings.timeout->count(), 1));
        ok = SetOption(e, CURLOPT_TIMEOUT_MS, timeout) == CURLE_OK;
    }
    if (ok && settings.proxy) ok = SetOption(e, CURLOPT_PROXY, settings.proxy) == CURLE_OK;
    return ok;
}

CURLcode RunTransfer(CURLM* multi, CURL* easy, std::chrono::milliseconds stallTimeout,
                     const std::function<bool()>& stopRequested) {
    using Clock = std::chrono::steady_clock;
    if (Curl().multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    // -1 can never equal a byte count, so the first sample always counts as activity.
    curl_off_t lastMoved = -1;
    Clock::time_point lastActivity = Clock::now();
    for (;;) {
        int running = 0;
        if (Curl().multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int queued = 0;
        // Every queued message is drained; only the DONE message of this easy handle supplies the
        // result.
        while (CURLMsg* message = Curl().multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
                done = true;
            }
        }
        if (done) break;
        if (running == 0) {  // ended without a result: cannot happen, but never spin
            result = CURLE_FAILED_INIT;
            break;
        }
        if (stopRequested && stopRequested()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        long requestBytes = 0, headerBytes = 0;
        curl_off_t down = 0, up = 0;
        Curl().easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
        Curl().easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headerBytes);
        Curl().easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
        Curl().easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
        Clock::time_point now = Clock::now();
        curl_off_t moved = requestBytes + headerBytes + down + up;
        // While no request byte has gone out, the stall clock keeps restarting, leaving the
        // connect time-out in charge. Afterwards, with a stallTimeout of 30000 ms, a count of 512
        // bytes that stays at 512 for 30 s ends the transfer.
        if (requestBytes == 0 || moved != lastMoved) {
            lastMoved = moved;
            lastActivity = now;
        } else if (now - lastActivity >= stallTimeout) {
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        // Waits at most 200 ms, or less when a socket is ready or another thread calls
        // multi_wakeup; this gives the stop check its bound.
        Curl().multi_poll(multi, nullptr, 0, 200, nullptr);
    }
    // Reached on every path after the handle was added, so the multi handle is left empty for the
    // next attempt.
    Curl().multi_remove_handle(multi, easy);
    return result;
}

std::string EscapeUrlForWire(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    // Each escaped byte becomes its two upper-case hex nibbles: "a b#c" gives "a%20b%23c", and
    // byte 0xC4 gives "%C4".
    for (unsigned char c : url) {
        bool escape = c >= 0x80 || c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == '<' ||
                      c == '>' || c == '#';
        if (!escape) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0F]);
    }
    return out;
}

bool IsPlainHost(std::string_view host) {
    if (host.empty()) return false;
    for (unsigned char c : host) {
        // The colon and the brackets admit a port and a bracketed IPv6 literal; any other byte,
        // including white space, '/' or '@', rejects the host.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

std::string TraceText(std::string_view line) {
    // Text that is already valid UTF-8 passes unchanged; anything else is taken as GBK and
    // converted.
    return IsWellFormedUtf8(line) ? std::string(line) : GbkToUtf8(line);
}

void Trace(const char* format, ...) {
    // The environment is read once; only the exact value "1" enables the trace.
    static const bool enabled = [] {
        const char* v = std::getenv("KELVO_TRACE");
        return v && std::strcmp(v, "1") == 0;
    }();
    if (!enabled) return;
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    // The first vsnprintf consumes its list, so it measures the length on a copy and leaves `args`
    // for the real write.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(needed > 0 ? static_cast<std::size_t>(needed) : 0, '\0');
    // The size passed is one more than the length, so the terminating zero lands in the byte
    // std::string keeps after its end. A format error (negative length) leaves the line empty.
    if (needed > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);
    const std::string text = "kelvo/net: " + TraceText(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace net
}  // namespace kelvo
