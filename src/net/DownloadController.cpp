// SPDX-License-Identifier: GPL-3.0-or-later
// DownloadController: workers that fetch one URL each over libcurl and report through UiChannel.
#include "net/DownloadController.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>

#include "base/AsciiText.h"
#include "base/Deadline.h"
#include "base/Files.h"
#include "base/ThreadPriority.h"
#include "net/CurlSupport.h"
#include "net/NetInit.h"

namespace kelvo {

std::string_view DownloadMessageName(DownloadMessage message) {
    switch (message) {
        case DownloadMessage::CheckTime:
            return "TARNEX_WM_DOWNFILE_CHECKTIME";
        case DownloadMessage::Finished:
            return "TARNEX_WM_DOWNFILE_DOWNFINISHED";
        case DownloadMessage::ProxyValidate:
            return "TARNEX_WM_DOWNFILE_PROXYVALIDATE";
        case DownloadMessage::Error:
            return "TARNEX_WM_DOWNFILE_ERROR";
        case DownloadMessage::StartDownload:
            return "TARNEX_WM_DOWNFILE_STARTDOWNLOAD";
        case DownloadMessage::Progress:
            return "TARNEX_WM_DOWNFILE_PROGRESS";
    }
    return {};
}

DownloadOptions DownloadOptions::FromEndpoints(const Endpoints& endpoints) {
    DownloadOptions options;
    options.itemPageHost = endpoints.itemHost;
    return options;
}

// The control block of one worker, shared by the owner and the worker, so that a worker handed
// to the joiner keeps it. The owner's thread creates it (and its multi handle) before the thread
// starts; meanwhile the owner only sets `stop` and wakes the multi handle, which libcurl allows
// from any thread. The worker gives the multi handle back as its last step.
struct DownloadController::Worker {
    std::thread thread;  // owner's thread only
    std::atomic<bool> ended{false};
    std::atomic<bool> settled{false};  // its final message has been handled on the owner's thread
    std::atomic<bool> stop{false};
    std::mutex multiLock;  // the owner's wake-up against the worker giving the handle back
    net::CurlMultiPtr multi;
    int handlersRunning = 0;  // owner's thread only: its handlers on the owner's stack right now
};

// What a worker gets: its controller (whose handlers it calls through the channel, and only
// there), the channel, its own copy of the URL and of the options, its priority, whether its
// owner wants progress, and its control block.
struct DownloadController::DownloadThreadParam {
    DownloadController* controller;
    std::shared_ptr<UiChannel> channel;
    std::string url;
    DownloadOptions options;
    DownloadPriority priority;
    bool wantsProgress;
    std::shared_ptr<Worker> worker;
};

namespace {

constexpr std::size_t kPieceSize = 8192;
constexpr std::size_t kItemPageCut = 4096;
constexpr std::size_t kBlockPadding = 8;
constexpr std::size_t kMaxDiscardedBody = 1u << 20;  // of a 407 reply before the repeat
constexpr long kMaxRedirects = 10;

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

bool IsHttpUrl(std::string_view url) {
    return StartsWithIgnoreCase(url, "http://") || StartsWithIgnoreCase(url, "https://");
}

// A header line or value without the HTTP white space around it: spaces and tabs before it,
// spaces, tabs and the line's CR LF after it. Other control bytes (a vertical tab, a form feed)
// belong to the value.
std::string_view TrimSpace(std::string_view s) {
    return base::TrimAsciiRight(base::TrimAsciiLeft(s, " \t"), " \t\r\n");
}

// A status code or the Content-Length text read as a number: its leading decimal digits, 0 when
// there are none. Above `limit` it reads as `limit + 1`, so that a huge number never overflows.
std::size_t LeadingNumber(std::string_view text, std::size_t limit) {
    return static_cast<std::size_t>(base::LeadingDigits(text, limit));
}

// A new temporary file without a name: it is unlinked at once, so nothing is left behind
// whatever happens to the transfer.
int OpenAnonymousTempFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir) ? dir : "/tmp";
    path += "/kelvo-download-XXXXXX";
    int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(path.c_str());
    return fd;
}

}  // namespace

// One transfer, from opening the URL to the final delivery, on the worker's thread.
class DownloadTransfer {
public:
    explicit DownloadTransfer(std::shared_ptr<DownloadController::DownloadThreadParam> param)
        : m_param(std::move(param)),
          m_controller(*m_param->controller),
          m_channel(*m_param->channel),
          m_url(m_param->url),
          m_options(m_param->options),
          m_worker(*m_param->worker) {
        const std::string& host = m_options.itemPageHost;
        m_itemPage = !host.empty() && m_url.find(host, 1) != std::string::npos;
    }

    void Run() {
        Outcome outcome = Outcome::Error;
        try {
            outcome = Execute();
        } catch (...) {
            outcome = Fail(FetchFailure::Local);  // out of memory and the like
        }
        m_easy.reset();
        if (outcome == Outcome::Silent || Stopped()) return;
        if (outcome == Outcome::Finished) {
            Deliver(DownloadMessage::Finished, [&] {
                m_controller.OnDownloadBody(m_url, DownloadBody{std::move(m_block), m_length});
                m_worker.settled.store(true);
                return 0L;
            });
        } else {
            if (m_failure == FetchFailure::None) m_failure = FetchFailure::Unreachable;
            Deliver(DownloadMessage::Error, [&] {
                m_controller.OnDownloadError(m_url, m_failure);
                m_worker.settled.store(true);
                return 0L;
            });
        }
        m_block.reset();  // unless the handler took it: freed once the handler has returned
    }

private:
    enum class Outcome { Finished, Error, Silent };
    enum class Phase {
        Head,     // no final response head yet
        Discard,  // a 407 reply whose body is read and dropped
        Known,    // into the block of the announced length
        Unknown,  // into the temporary file
    };

    bool Stopped() const { return m_worker.stop.load() || !m_channel.IsOpen(); }

    // The first failure of the transfer decides its kind.
    Outcome Fail(FetchFailure failure) {
        if (m_failure == FetchFailure::None) m_failure = failure;
        return Outcome::Error;
    }
    bool FailHead(FetchFailure failure) {
        Fail(failure);
        m_failed = true;
        return false;
    }

    // Posts OnDownloadProgress to the owner, when it wants it; never waits for it.
    void PostProgress(std::size_t received, std::size_t total) {
        if (!m_param->wantsProgress) return;
        const std::string_view name = DownloadMessageName(DownloadMessage::Progress);
        net::Trace("%.*s %s (posted)", static_cast<int>(name.size()), name.data(), m_url.c_str());
        m_channel.Notify([param = m_param, received, total] {
            param->controller->OnDownloadProgress(param->url, static_cast<int>(received),
                                                  static_cast<int>(total));
        });
    }

    // Runs `handler` on the owner's thread. While it runs, the owner knows that this worker must
    // not be joined (the worker waits for the handler to return).
    long Deliver(DownloadMessage message, std::function<long()> handler) {
        std::string_view name = DownloadMessageName(message);
        net::Trace("%.*s %s", static_cast<int>(name.size()), name.data(), m_url.c_str());
        return m_channel.Call([&] {
            ++m_worker.handlersRunning;
            const long result = handler();
            --m_worker.handlersRunning;
            return result;
        });
    }

    Outcome Execute() {
        if (!IsHttpUrl(m_url)) {
            net::Trace("download refused (not http or https): %s", m_url.c_str());
            return Fail(FetchFailure::Refused);
        }
        if (!SetUp()) return Fail(FetchFailure::Local);

        CURLcode rc = PerformWithRetry();
        if (Stopped()) return Outcome::Silent;
        long connectCode = 0;
        net::Curl().easy_getinfo(m_easy.get(), CURLINFO_HTTP_CONNECTCODE, &connectCode);
        if (connectCode == 407 && m_phase == Phase::Head) m_proxyRoundNeeded = true;  // https

        if (m_proxyRoundNeeded) {
            m_proxyRoundNeeded = false;
            m_proxyRoundDone = true;
            std::string userName;
            std::string password;
            Deliver(DownloadMessage::ProxyValidate, [&] {
                m_controller.OnDownloadProxyValidate(m_url, userName, password);
                return 0L;
            });
            if (Stopped()) return Outcome::Silent;
            CURL* e = m_easy.get();
            if (net::SetOption(e, CURLOPT_PROXYUSERNAME, userName.c_str()) != CURLE_OK ||
                net::SetOption(e, CURLOPT_PROXYPASSWORD, password.c_str()) != CURLE_OK) {
                return Fail(FetchFailure::Local);
            }
            rc = PerformWithRetry();
            if (Stopped()) return Outcome::Silent;
        }

        if (m_failed || m_phase == Phase::Head || m_phase == Phase::Discard) {
            net::Trace("download failed: %s: %s, status %ld", m_url.c_str(),
                       net::Curl().easy_strerror(rc), m_status);
            if (m_status != 0 && m_status != 200) return Fail(FetchFailure::HttpStatus);
            return Fail(rc == CURLE_OK ? FetchFailure::Empty : net::FailureOf(rc));
        }
        if (m_phase == Phase::Known) {
            if (m_received == m_length) return Outcome::Finished;
            net::Trace("download broke off after %zu of %zu bytes: %s", m_received, m_length,
                       m_url.c_str());
            return Fail(rc == CURLE_OK ? FetchFailure::Unreachable : net::FailureOf(rc));
        }
        // Unknown length: the end of the body, or the item-page cut (which libcurl reports as
        // a write error, because the transfer was ended on purpose).
        bool complete = rc == CURLE_OK || (m_cutShort && rc == CURLE_WRITE_ERROR);
        if (!complete) {
            net::Trace("download failed: %s: %s", m_url.c_str(), net::Curl().easy_strerror(rc));
            return Fail(net::FailureOf(rc));
        }
        if (m_fileLength == 0) return Fail(FetchFailure::Empty);
        return ReadBackFile() ? Outcome::Finished : Fail(FetchFailure::Local);
    }

    bool SetUp() {
        m_wireUrl = net::EscapeUrlForWire(m_url);
        m_easy = net::NewEasy("http,https");
        if (!m_easy) return false;
        CURL* e = m_easy.get();
        net::TransferSettings settings;
        settings.url = m_wireUrl.c_str();
        settings.userAgent = m_options.userAgent.c_str();
        settings.maxRedirects = kMaxRedirects;
        settings.connectTimeout = m_options.connectTimeout;
        // No bound of the whole transfer here: PerformWithRetry gives each attempt what is left.
        settings.proxy = m_options.proxy ? m_options.proxy->c_str() : nullptr;
        settings.onBody = &BodyThunk;
        settings.bodyData = this;
        bool ok =
            net::SetTransfer(e, settings) &&
            net::SetOption(e, CURLOPT_BUFFERSIZE, static_cast<long>(kPieceSize)) == CURLE_OK &&
            // Nothing is fetched twice over one connection: it is closed when the transfer ends,
            // instead of lingering (half closed by the server) for as long as the window is open.
            net::SetOption(e, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
            net::SetOption(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC)) == CURLE_OK &&
            // A page that comes compressed although nothing was asked for is decoded; the request
            // still announces no encoding.
            net::SetOption(e, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK &&
            net::SetOption(e, CURLOPT_HTTP_CONTENT_DECODING, 1L) == CURLE_OK &&
            net::AppendHeader(m_headersOut, "Accept-Encoding:") &&
            net::SetOption(e, CURLOPT_HTTPHEADER, m_headersOut.get()) == CURLE_OK &&
            net::SetOption(e, CURLOPT_HEADERFUNCTION, &HeaderThunk) == CURLE_OK &&
            net::SetOption(e, CURLOPT_HEADERDATA, this) == CURLE_OK;
        return ok;
    }

    // One request, repeated once (by default) when the connection could not be made. Every
    // attempt gets what is left of the transfer's deadline.
    CURLcode PerformWithRetry() {
        for (int attempt = 0;; ++attempt) {
            const auto left = base::TimeLeft(m_deadlineAt);
            if (left.count() <= 0) return CURLE_OPERATION_TIMEDOUT;
            if (net::SetOption(m_easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left.count())) !=
                CURLE_OK)
                return CURLE_FAILED_INIT;
            m_phase = Phase::Head;
            m_status = 0;
            m_headers.clear();
            m_discarded = 0;
            CURLcode rc = net::RunTransfer(m_worker.multi.get(), m_easy.get(),
                                           m_options.stallTimeout, [this] { return Stopped(); });
            if (Stopped()) return rc;
            long requestBytes = 0;
            net::Curl().easy_getinfo(m_easy.get(), CURLINFO_REQUEST_SIZE, &requestBytes);
            bool notConnected = (rc == CURLE_COULDNT_CONNECT || rc == CURLE_OPERATION_TIMEDOUT) &&
                                requestBytes == 0 && m_status == 0;
            if (!notConnected || attempt >= m_options.connectRetries) return rc;
            if (!WaitUnlessStopped(m_options.connectRetryDelay)) return rc;
        }
    }

    // Waits on the worker's multi handle, which the owner wakes when it stops the worker.
    bool WaitUnlessStopped(std::chrono::milliseconds duration) {
        auto deadline = std::chrono::steady_clock::now() + duration;
        while (!Stopped()) {
            // Rounded up: the wait never ends before the deadline.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return true;
            int wait = static_cast<int>(std::min<long long>(left.count(), 200));
            net::Curl().multi_poll(m_worker.multi.get(), nullptr, 0, wait, nullptr);
        }
        return false;
    }

    static size_t HeaderThunk(char* data, size_t size, size_t count, void* self) {
        return static_cast<DownloadTransfer*>(self)->OnHeaderLine(
            std::string_view(data, size * count));
    }
    static size_t BodyThunk(char* data, size_t size, size_t count, void* self) {
        return static_cast<DownloadTransfer*>(self)->OnBody(data, size * count);
    }

    std::optional<std::string> HeaderValue(std::string_view name) const {
        for (const std::string& line : m_headers) {
            std::string_view l = line;
            if (l.size() > name.size() && l[name.size()] == ':' && StartsWithIgnoreCase(l, name)) {
                return std::string(TrimSpace(l.substr(name.size() + 1)));
            }
        }
        return std::nullopt;
    }

    size_t OnHeaderLine(std::string_view line) {
        if (Stopped()) return 0;
        if (m_phase != Phase::Head) return line.size();  // trailers after a chunked body
        if (line.substr(0, 5) == "HTTP/") {  // a new response: a redirect, 1xx or the final one
            std::size_t space = line.find(' ');
            m_status = space == std::string_view::npos
                           ? 0
                           : static_cast<long>(LeadingNumber(line.substr(space + 1), 999));
            m_headers.clear();
            return line.size();
        }
        std::string_view text = TrimSpace(line);
        if (!text.empty()) {
            m_headers.emplace_back(text);
            return line.size();
        }
        // The blank line ends a head. Interim replies and redirects that libcurl follows are
        // passed over; the head of the final reply decides.
        if (m_status >= 100 && m_status < 200) return line.size();
        if (m_status >= 300 && m_status < 400 && HeaderValue("Location")) return line.size();
        return OnFinalHead() ? line.size() : 0;
    }

    // The head of the final reply: where it came from, its status, CHECKTIME, STARTDOWNLOAD,
    // and where the body goes.
    bool OnFinalHead() {
        if (m_status == 407 && !m_proxyRoundDone) {
            m_proxyRoundNeeded = true;
            m_phase = Phase::Discard;
            return true;
        }
        if (!AcceptRedirect()) return FailHead(FetchFailure::Blocked);
        if (m_status != 200) return FailHead(FetchFailure::HttpStatus);
        std::string lastModified = HeaderValue("Last-Modified").value_or("");
        long goOn = Deliver(DownloadMessage::CheckTime, [&] {
            return m_controller.OnDownloadCheckTime(m_url, lastModified) ? 1L : 0L;
        });
        if (Stopped()) return false;
        if (goOn == 0) return FailHead(FetchFailure::Refused);
        std::string lengthText = HeaderValue("Content-Length").value_or("");
        Deliver(DownloadMessage::StartDownload, [&] {
            m_controller.OnDownloadStart(m_url);
            return 0L;
        });
        if (Stopped()) return false;

        // The announced length of a compressed body is not the length of the page: spool it.
        const std::string encoding = HeaderValue("Content-Encoding").value_or("");
        const bool encoded = !encoding.empty() && !StartsWithIgnoreCase(encoding, "identity");
        std::size_t length = encoded ? 0 : LeadingNumber(lengthText, m_options.maxLength);
        if (length > m_options.maxLength) {
            net::Trace("announced length %s above the limit: %s", lengthText.c_str(),
                       m_url.c_str());
            return FailHead(FetchFailure::TooLarge);
        }
        if (length > 0) {
            m_block.reset(new (std::nothrow) char[length + kBlockPadding]());
            if (!m_block) return FailHead(FetchFailure::Local);
            m_length = length;
            m_received = 0;
            m_phase = Phase::Known;
            return true;
        }
        m_file.Reset(OpenAnonymousTempFile());
        if (m_file.Get() < 0) {
            net::Trace("no temporary file for %s: %s", m_url.c_str(), std::strerror(errno));
            return FailHead(FetchFailure::Local);
        }
        m_fileLength = 0;
        m_phase = Phase::Unknown;
        return true;
    }

    size_t OnBody(const char* data, size_t n) {
        if (Stopped()) return 0;
        switch (m_phase) {
            case Phase::Head:
                return n;
            case Phase::Discard:
                m_discarded += n;
                return m_discarded > kMaxDiscardedBody ? 0 : n;
            case Phase::Known: {
                // Only the announced length is taken; pieces of at most 8192 bytes.
                std::size_t take = std::min(n, m_length - m_received);
                for (std::size_t done = 0; done < take;) {
                    std::size_t piece = std::min(take - done, kPieceSize);
                    std::memcpy(m_block.get() + m_received, data + done, piece);
                    m_received += piece;
                    done += piece;
                    PostProgress(m_received, m_length);
                    if (Stopped()) return 0;
                }
                return n;
            }
            case Phase::Unknown: {
                if (m_fileLength + n > m_options.maxLength) return FailHead(FetchFailure::TooLarge);
                if (!base::WriteAll(m_file.Get(), {data, n})) return FailHead(FetchFailure::Local);
                m_fileLength += n;
                PostProgress(m_fileLength, 0);
                if (Stopped()) return 0;
                if (m_itemPage && m_fileLength > kItemPageCut) {
                    m_cutShort = true;  // the title is in the first part; stop here
                    return 0;
                }
                return n;
            }
        }
        return 0;
    }

    // When the reply came through redirects, the owner decides whether it is what was asked.
    bool AcceptRedirect() {
        long redirects = 0;
        char* finalUrl = nullptr;
        net::Curl().easy_getinfo(m_easy.get(), CURLINFO_REDIRECT_COUNT, &redirects);
        net::Curl().easy_getinfo(m_easy.get(), CURLINFO_EFFECTIVE_URL, &finalUrl);
        if (redirects == 0 || !finalUrl) return true;
        const std::string where(finalUrl);
        const long accepted = Deliver(DownloadMessage::CheckTime, [&] {
            return m_controller.OnDownloadRedirected(m_url, where) ? 1L : 0L;
        });
        return accepted != 0;
    }

    bool ReadBackFile() {
        m_block.reset(new (std::nothrow) char[m_fileLength + kBlockPadding]());
        if (!m_block) return false;
        std::size_t done = 0;
        while (done < m_fileLength) {
            ssize_t n = ::pread(m_file.Get(), m_block.get() + done, m_fileLength - done,
                                static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        m_file.Reset(-1);
        m_length = m_fileLength;
        return true;
    }

    const std::shared_ptr<DownloadController::DownloadThreadParam> m_param;
    DownloadController& m_controller;  // only inside deliveries, which run while the owner lives
    UiChannel& m_channel;
    const std::string& m_url;
    const DownloadOptions& m_options;
    DownloadController::Worker& m_worker;

    std::string m_wireUrl;
    net::CurlListPtr m_headersOut;  // declared before the easy handle, so that it outlives it
    net::CurlEasyPtr m_easy;
    bool m_itemPage = false;
    const std::chrono::steady_clock::time_point m_deadlineAt =
        std::chrono::steady_clock::now() + m_options.deadline;
    FetchFailure m_failure = FetchFailure::None;

    Phase m_phase = Phase::Head;
    long m_status = 0;
    std::vector<std::string> m_headers;  // of the current response
    std::size_t m_discarded = 0;
    bool m_proxyRoundNeeded = false;
    bool m_proxyRoundDone = false;
    bool m_failed = false;
    bool m_cutShort = false;

    std::unique_ptr<char[]> m_block;
    std::size_t m_length = 0;
    std::size_t m_received = 0;
    base::UniqueFd m_file;
    std::size_t m_fileLength = 0;
};

std::string_view DownloadBody::Text() const {
    return block ? std::string_view(block.get(), std::strlen(block.get())) : std::string_view();
}

DownloadController::DownloadController(std::shared_ptr<UiChannel> channel, DownloadOptions options,
                                       std::shared_ptr<WorkerJoiner> joiner)
    : m_channel(std::move(channel)), m_options(std::move(options)), m_joiner(std::move(joiner)) {
    InitNetwork();
}

DownloadController::~DownloadController() { StopAllDownloads(); }

void DownloadController::OnDownloadFinished(const std::string&, const char*, int) {}
void DownloadController::OnDownloadBody(const std::string& url, DownloadBody body) {
    OnDownloadFinished(url, body.Data(), static_cast<int>(body.length));
}
void DownloadController::OnDownloadProxyValidate(const std::string&, std::string&, std::string&) {}
void DownloadController::OnDownloadError(const std::string&, FetchFailure) {}
bool DownloadController::OnDownloadRedirected(const std::string&, const std::string&) {
    return true;
}
void DownloadController::OnDownloadStart(const std::string&) {}
void DownloadController::OnDownloadProgress(const std::string&, int, int) {}

std::thread DownloadController::LaunchWorker(std::function<void()> body) {
    return std::thread(std::move(body));
}

bool DownloadController::IsDownloading(std::string_view url) const {
    for (std::size_t i = 0; i < m_threadList.urls.size(); ++i) {
        if (m_threadList.urls[i] == url) return !m_threadList.threads[i]->ended.load();
    }
    return false;
}

bool DownloadController::IsAnyDownloading() const {
    if (m_unstarted > 0) return true;
    for (const auto& worker : m_threadList.threads) {
        if (!worker->ended.load() && !worker->settled.load()) return true;
    }
    return false;
}

void DownloadController::JoinWorkers(bool endedOnly) {
    // A worker whose handler is on the owner's stack (this call came from inside it) waits for
    // that handler to return: joining it here would never return. Without a joiner it stays
    // listed until then; the joiner's own thread may wait for it.
    auto& [threads, urls] = m_threadList;
    for (std::size_t i = 0; i < threads.size();) {
        Worker& worker = *threads[i];
        if ((!m_joiner && worker.handlersRunning > 0) || (endedOnly && !worker.ended.load())) {
            ++i;
            continue;
        }
        if (m_joiner) {
            m_joiner->Adopt(std::move(worker.thread));
        } else if (worker.thread.joinable()) {
            worker.thread.join();
        }
        threads.erase(threads.begin() + static_cast<std::ptrdiff_t>(i));
        urls.erase(urls.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void DownloadController::StartDownload(std::string_view url, DownloadPriority priority) {
    if (url.empty() || !m_channel->IsOpen()) return;
    JoinWorkers(true);
    auto& [threads, urls] = m_threadList;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        if (urls[i] == url) return;  // still running: the second request is ignored
    }
    try {
        auto worker = std::make_shared<Worker>();
        worker->multi = net::NewMulti();
        if (worker->multi) {
            auto param = std::make_shared<DownloadThreadParam>(DownloadThreadParam{
                this, m_channel, std::string(url), m_options, priority, WantsProgress(), worker});
            worker->thread =
                LaunchWorker([param]() mutable { DownloadThreadProc(std::move(param)); });
            threads.push_back(std::move(worker));
            urls.emplace_back(url);
            return;
        }
    } catch (...) {
    }
    // No worker (libcurl cannot be loaded, no thread, no memory): the transfer still ends with
    // its error, as every transfer does, through the owner's queue like any other. The URL is
    // not listed, so it can be started again.
    net::Trace("download worker not started for %.*s", static_cast<int>(url.size()), url.data());
    try {
        // Counted once queued: the task runs later on this thread, never inside Notify.
        if (m_channel->Notify([this, failed = std::string(url)] {
                --m_unstarted;
                OnDownloadError(failed, FetchFailure::Local);
            }))
            ++m_unstarted;
    } catch (...) {  // no memory for the task: nothing can be told
    }
}

void DownloadController::StopAllDownloads() {
    m_channel->Close();  // first: releases every worker waiting on a handler
    m_unstarted = 0;     // their errors will not be delivered now
    for (auto& worker : m_threadList.threads) {
        worker->stop.store(true);
        std::lock_guard lock(worker->multiLock);
        if (worker->multi) net::Curl().multi_wakeup(worker->multi.get());
    }
    JoinWorkers(false);
}

void DownloadController::DownloadThreadProc(std::shared_ptr<DownloadThreadParam> param) {
    if (param->priority == DownloadPriority::Idle) base::LowerThisThreadPriority();
    const std::shared_ptr<Worker> worker = param->worker;
    const std::shared_ptr<UiChannel> channel = param->channel;
    DownloadController* const controller = param->controller;
    {
        DownloadTransfer transfer(std::move(param));
        transfer.Run();
    }
    {
        // Its wake-up descriptors go now, not when the owner gets round to reaping it.
        std::lock_guard lock(worker->multiLock);
        worker->multi.reset();
    }
    worker->ended.store(true);
    // The owner reaps the ended worker soon, whether or not it starts another download.
    channel->Notify([controller] { controller->JoinWorkers(true); });
}

}  // namespace kelvo
