// SPDX-License-Identifier: GPL-3.0-or-later
// DownloadToFile over libcurl, with the same stall bound as every other transfer.
#include "net/FileDownload.h"

#include <string>

#include "base/Files.h"
#include "net/CurlSupport.h"

namespace kelvo {

namespace {

// Shared with OnData through libcurl's user pointer: `written` counts the bytes on disk, and
// `failed` separates a size or write failure from a network error.
struct Spool {
    int fd = -1;
    std::size_t written = 0;
    std::size_t limit = 0;
    bool failed = false;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* spool = static_cast<Spool*>(user);
    const size_t n = size * count;
    // With limit 1000 and 990 written, a 20-byte chunk fails. Returning a count other than n makes
    // libcurl end the transfer with a write error.
    if (spool->written + n > spool->limit) {
        spool->failed = true;
        return 0;
    }
    if (!base::WriteAll(spool->fd, {data, n})) {
        spool->failed = true;
        return 0;
    }
    spool->written += n;
    return n;
}

}  // namespace

bool DownloadToFile(std::string_view url, const std::filesystem::path& path,
                    const HttpOptions& options) {
    // Anything but http or https is refused before the temporary file is created.
    if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
    base::AtomicFile file(path);
    if (!file.IsOpen()) return false;
    Spool spool;
    spool.limit = options.maxReplyBytes;
    spool.fd = file.Fd();

    bool ok = false;
    try {
        const std::string wire = net::EscapeUrlForWire(url);
        net::CurlEasyPtr easy = net::NewEasy("http,https");
        net::CurlMultiPtr multi = net::NewMulti();
        if (easy && multi) {
            CURL* e = easy.get();
            net::TransferSettings settings;
            settings.url = wire.c_str();
            settings.userAgent = "MSIE 6.0";
            // Unlike HttpSession's requests, a download follows up to 10 redirects.
            settings.maxRedirects = 10;
            settings.connectTimeout = options.connectTimeout;
            settings.timeout = options.deadline;
            settings.proxy = options.proxy ? options.proxy->c_str() : nullptr;
            settings.onBody = &OnData;
            settings.bodyData = &spool;
            if (net::SetTransfer(e, settings)) {
                const CURLcode rc =
                    net::RunTransfer(multi.get(), e, options.stallTimeout, options.stopRequested);
                long status = 0;
                net::Curl().easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
                // A body shorter than its announced length ends in a transfer error.
                ok = rc == CURLE_OK && status >= 200 && status <= 300 && !spool.failed &&
                     spool.written > 0;
                if (!ok)
                    net::Trace("DownloadToFile %s: %s, status %ld, %zu bytes", wire.c_str(),
                               net::Curl().easy_strerror(rc), status, spool.written);
            }
        }
    } catch (...) {
        ok = false;
    }
    // Commit runs only after a good transfer, so a failed download never replaces the existing
    // file at `path`.
    return ok && file.Commit();  // otherwise the temporary file goes with `file`
}

}  // namespace kelvo
