// SPDX-License-Identifier: GPL-3.0-or-later
// HttpSession: the two synchronous requests over libcurl (one easy handle per call,
// run on its own multi handle so that Kelvo's stall bound applies).
#include "net/HttpSession.h"

#include <algorithm>

#include "net/CurlSupport.h"

namespace kelvo::HttpSession {
namespace {

struct Request {
    const char* method;
    const char* userAgent;
    // Each list ends with nullptr, and Send walks it up to that sentinel.
    const char* const* headers;  // null-terminated list of header lines
    std::size_t pathLimit;       // 0: none
};

// "Name:" with nothing after it tells libcurl not to send a header it would add by itself.
constexpr const char* kPostHeaders[] = {
    "Accept: text*/*",
    "Content-Type: application/x-www-form-urlencoded",
    "Expect:",
    nullptr,
};
constexpr const char* kGetHeaders[] = {
    "Accept-Encoding: gzip, deflate", "Accept:", "Content-Type:", "Expect:", nullptr,
};

constexpr Request kPost{"POST", "Clients", kPostHeaders, 0};
constexpr Request kGet{"GET", "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)", kGetHeaders,
                       kMaxGetPathLength};

struct Reply {
    std::string body;
    std::size_t limit;
    bool overflow = false;
};

// A failed append returns 0 without setting `overflow`, so it surfaces as a transfer error rather
// than TooLarge.
size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* reply = static_cast<Reply*>(user);
    size_t n = size * count;
    if (reply->body.size() + n > reply->limit) {
        reply->overflow = true;
        return 0;  // ends the transfer with a write error
    }
    try {
        reply->body.append(data, n);
    } catch (...) {
        return 0;
    }
    return n;
}

std::string Send(const Request& request, std::string_view body, std::string_view host,
                 std::string_view path, const HttpOptions& options, FetchFailure& failure) {
    // Every early return below, from header, handle or option setup or an exception, therefore
    // reports Local.
    failure = FetchFailure::Local;  // until the transfer says otherwise
    if (!net::IsPlainHost(host)) {
        // An empty host is refused without a trace line, the normal case of a service with no
        // host.
        if (!host.empty())
            net::Trace("HttpSession: not a host name: %.*s", static_cast<int>(host.size()),
                       host.data());
        failure = FetchFailure::Refused;
        return {};
    }
    // Only GET carries a nonzero limit, so a GET path is cut to kMaxGetPathLength and a POST path
    // is never shortened.
    if (request.pathLimit && path.size() > request.pathLimit)
        path = path.substr(0, request.pathLimit);
    // The body is cut at its first NUL: "a=1\0b" is sent as "a=1", and with no NUL find gives
    // npos, so the whole body stays.
    body = body.substr(0, std::min(body.size(), body.find('\0')));

    try {
        std::string url = "http://";
        url.append(host);
        if (path.empty() || path.front() != '/') url.push_back('/');
        url += net::EscapeUrlForWire(path);

        // Declared before the easy handle, so that they outlive it.
        net::CurlListPtr headers;
        for (const char* const* h = request.headers; *h; ++h) {
            if (!net::AppendHeader(headers, *h)) return {};
        }
        Reply reply{{}, options.maxReplyBytes};
        net::CurlEasyPtr easy = net::NewEasy("http");
        if (!easy) return {};
        CURL* e = easy.get();
        net::TransferSettings settings;
        settings.url = url.c_str();
        settings.userAgent = request.userAgent;
        settings.maxRedirects = 0;  // a redirect is no answer
        settings.connectTimeout = options.connectTimeout;
        settings.timeout = options.deadline;
        settings.proxy = options.proxy ? options.proxy->c_str() : nullptr;
        settings.onBody = &OnData;
        settings.bodyData = &reply;
        // POSTFIELDS with an explicit size sends the body even when the method is GET, and
        // CUSTOMREQUEST then sets the method. "" stands in for an empty view, whose data() may be
        // null.
        bool ok =
            net::SetTransfer(e, settings) &&
            net::SetOption(e, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
            net::SetOption(e, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data()) == CURLE_OK &&
            net::SetOption(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) ==
                CURLE_OK &&
            net::SetOption(e, CURLOPT_CUSTOMREQUEST, request.method) == CURLE_OK;
        if (!ok) return {};

        net::CurlMultiPtr multi = net::NewMulti();
        if (!multi) return {};
        CURLcode rc = net::RunTransfer(multi.get(), e, options.stallTimeout, options.stopRequested);
        long status = 0;
        net::Curl().easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        if (rc != CURLE_OK || status != 200 || reply.overflow) {
            net::Trace("HttpSession: %s %s: %s, status %ld%s", request.method, url.c_str(),
                       net::Curl().easy_strerror(rc), status,
                       reply.overflow ? ", reply too long" : "");
            // Overflow is checked first because the overflow also ends the transfer with a write
            // error, which FailureOf would otherwise classify.
            failure = reply.overflow   ? FetchFailure::TooLarge
                      : rc != CURLE_OK ? net::FailureOf(rc)
                                       : FetchFailure::HttpStatus;
            return {};
        }
        failure = FetchFailure::None;
        return std::move(reply.body);
    } catch (...) {
        return {};  // out of memory: no answer
    }
}

}  // namespace

std::string PostForm(std::string_view body, std::string_view host, std::string_view path,
                     const HttpOptions& options, FetchFailure* failure) {
    // Send always sets `kind`, so the caller's optional pointer can simply be skipped when null.
    FetchFailure kind;
    std::string reply = Send(kPost, body, host, path, options, kind);
    if (failure) *failure = kind;
    return reply;
}

std::string GetWithBody(std::string_view body, std::string_view host, std::string_view path,
                        const HttpOptions& options, FetchFailure* failure) {
    FetchFailure kind;
    std::string reply = Send(kGet, body, host, path, options, kind);
    if (failure) *failure = kind;
    return reply;
}

}  // namespace kelvo::HttpSession
