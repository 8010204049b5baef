// DownloadToFile over libcurl, with the same stall bound as every other transfer.
#include "net/FileDownload.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "net/CurlSupport.h"

namespace kelvo {

namespace {

struct Spool {
    int fd = -1;
    std::size_t written = 0;
    std::size_t limit = 0;
    bool failed = false;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* spool = static_cast<Spool*>(user);
    const size_t n = size * count;
    if (spool->written + n > spool->limit) {
        spool->failed = true;
        return 0;
    }
    for (size_t done = 0; done < n;) {
        const ssize_t w = write(spool->fd, data + done, n - done);
        if (w <= 0) {
            spool->failed = true;
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    spool->written += n;
    return n;
}

}  // namespace

bool DownloadToFile(std::string_view url, const std::filesystem::path& path,
                    const HttpOptions& options) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
    std::string temp = path.string() + ".XXXXXX";
    Spool spool;
    spool.limit = options.maxReplyBytes;
    spool.fd = mkstemp(temp.data());
    if (spool.fd < 0) return false;
    fchmod(spool.fd, 0644);  // an ordinary file, not mkstemp's private one

    bool ok = false;
    try {
        const std::string wire = net::EscapeUrlForWire(url);
        net::CurlEasyPtr easy = net::NewEasy("http,https");
        net::CurlMultiPtr multi(curl_multi_init());
        if (easy && multi) {
            CURL* e = easy.get();
            bool set =
                curl_easy_setopt(e, CURLOPT_URL, wire.c_str()) == CURLE_OK &&
                curl_easy_setopt(e, CURLOPT_USERAGENT, "MSIE 6.0") == CURLE_OK &&
                curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
                curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
                curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                                 static_cast<long>(options.connectTimeout.count())) == CURLE_OK &&
                curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                                 static_cast<long>(std::max<long long>(options.deadline.count(),
                                                                       1))) == CURLE_OK &&
                curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnData) == CURLE_OK &&
                curl_easy_setopt(e, CURLOPT_WRITEDATA, &spool) == CURLE_OK;
            if (set && options.proxy)
                set = curl_easy_setopt(e, CURLOPT_PROXY, options.proxy->c_str()) == CURLE_OK;
            if (set) {
                const CURLcode rc =
                    net::RunTransfer(multi.get(), e, options.stallTimeout, options.stopRequested);
                long status = 0;
                curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
                // A body shorter than its announced length ends in a transfer error.
                ok = rc == CURLE_OK && status >= 200 && status <= 300 && !spool.failed &&
                     spool.written > 0;
                if (!ok)
                    net::Trace("DownloadToFile %s: %s, status %ld, %zu bytes", wire.c_str(),
                               curl_easy_strerror(rc), status, spool.written);
            }
        }
    } catch (...) {
        ok = false;
    }
    ok = fsync(spool.fd) == 0 && ok;
    ok = close(spool.fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace kelvo
