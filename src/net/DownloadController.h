// SPDX-License-Identifier: GPL-3.0-or-later
// DownloadController: fetches marketplace pages on worker threads and reports every step to the
// window that owns it, whose handlers run on the owner's thread.
//
// A class built on the controller (the result view) overrides the handlers it needs. StartDownload
// starts one worker per URL at idle priority (nice 19 on the worker's own thread). A worker
// reaches its owner only through the UiChannel: each handler runs on the owner's thread while the
// worker waits, so handlers run one at a time and may touch the view without locks. Progress is
// the exception: it is advisory, so it is posted and never waited for, and only to a class that
// asks for it (WantsProgress), so that a busy owner never slows a transfer down.
//
// Order of a successful transfer:
//   OnDownloadProxyValidate (only on status 407), OnDownloadCheckTime, OnDownloadStart,
//   OnDownloadProgress (posted, any number, also none; only where wanted), OnDownloadFinished
//   (or OnDownloadBody). Posted progress still runs before the final delivery: both travel the
//   same queue to the owner's thread.
// Every transfer ends with exactly one of OnDownloadFinished and OnDownloadError, unless the
// owner closed first: then nothing more is called. OnDownloadError says why (FetchFailure); a
// transfer whose worker could not start (libcurl cannot be loaded, no thread) ends as Local.
//
// The transfer (libcurl, per worker):
// - Only http and https URLs are fetched (redirects too, at most 10 followed); anything else ends
//   in OnDownloadError. The URL goes on the wire with bytes of 0x80 and above, control bytes,
//   space, '"', '<', '>' and '#' escaped (a search keyword is appended raw GBK); the handlers get
//   the URL text exactly as it was started.
// - User agent = the application's title; connect time-out 30 s with one retry after 1 s; no
//   cache (libcurl keeps none); no encoding is asked for, but a body that comes compressed anyway
//   (gzip, deflate) is decoded and taken as a body without a length; proxy from the environment.
// - When a redirect was followed, OnDownloadRedirected gets the URL the reply finally came from
//   before anything else of that reply; false ends the transfer as a blocked page.
// - Status 407: one OnDownloadProxyValidate with empty user name and password, which the handler
//   may fill; the request is sent again with those credentials (Basic). Any status other than
//   200 then, or at first, ends in OnDownloadError.
// - OnDownloadCheckTime gets the Last-Modified text ("" when absent); false ends the transfer.
// - OnDownloadStart, then the body. With a Content-Length L (a leading decimal number above 0):
//   one block of L + 8 zero bytes, filled in pieces of at most 8192 bytes, OnDownloadProgress
//   (received, L) posted after each. Without one (absent or 0): the body is spooled
//   through an unnamed temporary file, OnDownloadProgress (file length, 0) after each piece; an
//   item page (the URL holds the item-page host after its first character) stops after the
//   piece that crosses 4096 bytes; the file is read back into one block of length + 8 zero
//   bytes. An empty body is an error.
//   A Content-Length that does not start with a digit ("abc", "-5") is refused by libcurl as a
//   malformed reply before the head is complete, so that transfer ends in OnDownloadError
//   instead of taking the no-length path; "12abc" counts as 12.
// - OnDownloadFinished gets that block (the 8 bytes after the data are zero, so it reads as a
//   C string); the block is freed when the handler returns. A class that works on the page off
//   the owner's thread overrides OnDownloadBody instead, which hands the block over whole: no
//   copy of the page is ever made on the owner's thread.
// - The connection of a transfer is closed when the transfer ends, and a worker gives back its
//   multi handle (and with it its descriptors) as its last step: a window whose downloads are
//   over holds no socket, whether or not it is still open.
//
// Where a plain reading would leave a fault, the controller is sound instead:
// - Closing the owner (destruction, or StopAllDownloads) closes the channel first, which releases
//   every worker waiting on a handler, then aborts every transfer (at once, not at the next read)
//   and hands the workers to the WorkerJoiner given at construction, which joins them on its own
//   thread (without one, they are joined on the owner's thread). A worker is never killed; no
//   handler runs afterwards, and a worker handed over touches nothing of its owner.
// - A body that breaks off before its announced length is an error, not zero padding.
// - An announced length above maxLength (64 MiB) is an error before anything is allocated, and so
//   is a body without a length that grows beyond it.
// - A worker that cannot be started leaves the URL startable again.
// - A transfer that moves no byte for stallTimeout (30 s) after its request went out ends in
//   OnDownloadError instead of holding its worker for ever, and so does one that is not over
//   after `deadline` (60 s) in all, however slowly its bytes trickle in.
// - Whatever a handler is shown stays valid until it returns, even when the handler stops every
//   download: the worker waits for the handler, and it ends after the handler returned.
// - Ended workers give back their thread when the next download starts, when the owner asks
//   whether any transfer is under way, and soon after they end (a reap posted to the owner), so
//   a long-lived owner does not collect threads.
//
// Threads: StartDownload, StopAllDownloads and destruction belong to the owner's thread (the one
// that created the channel). A class built on the controller should call StopAllDownloads() first
// in its own destructor, so that its handlers are silenced before its members go. A handler may
// call StopAllDownloads(); it must never destroy the controller.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/Endpoints.h"
#include "net/FetchFailure.h"
#include "net/UiChannel.h"
#include "net/WorkerJoiner.h"

namespace kelvo {

// The application's title: the user agent of page downloads.
inline constexpr std::string_view kApplicationTitle = "Kelvo";

enum class DownloadPriority {
    Normal,  // the owner's priority
    Idle,    // nice 19: what the result view passes, so transfers yield to the interface
};

// The six deliveries, under their message names (used in the trace).
enum class DownloadMessage { CheckTime, Finished, ProxyValidate, Error, StartDownload, Progress };
std::string_view DownloadMessageName(DownloadMessage message);

struct DownloadOptions {
    std::string userAgent{kApplicationTitle};
    // Item pages served without a length stop just after 4096 bytes. Empty: no URL is one.
    std::string itemPageHost;
    std::chrono::milliseconds connectTimeout{30000};
    int connectRetries = 1;
    std::chrono::milliseconds connectRetryDelay{1000};
    std::chrono::milliseconds stallTimeout{30000};
    // The whole transfer, connection attempts, redirects and body included.
    std::chrono::milliseconds deadline{60000};
    std::size_t maxLength = 64u << 20;
    // Unset: the proxy of the environment. Empty: no proxy. Otherwise the proxy's URL.
    std::optional<std::string> proxy;

    static DownloadOptions FromEndpoints(const Endpoints& endpoints);
};

// A finished body handed over whole: `length` bytes followed by 8 zero bytes.
struct DownloadBody {
    std::unique_ptr<char[]> block;
    std::size_t length = 0;

    const char* Data() const { return block.get(); }
    // The body as text: up to its first zero byte.
    std::string_view Text() const;
};

class DownloadController {
public:
    // `channel` leads to the owner's thread; the controller and its workers share it. `joiner`
    // takes the workers when the owner stops them; null: the owner's thread joins them.
    explicit DownloadController(
        std::shared_ptr<UiChannel> channel,
        DownloadOptions options = DownloadOptions::FromEndpoints(Endpoints::FromEnvironment()),
        std::shared_ptr<WorkerJoiner> joiner = nullptr);
    virtual ~DownloadController();
    DownloadController(const DownloadController&) = delete;
    DownloadController& operator=(const DownloadController&) = delete;

    // Owner's thread. Starts a worker for `url`. Does nothing for an empty URL, for a URL whose
    // worker still runs, or once the channel is closed; a URL whose worker has ended is fetched
    // again.
    void StartDownload(std::string_view url, DownloadPriority priority = DownloadPriority::Idle);

    // Owner's thread. Closes the channel, aborts every transfer, hands every worker to the joiner
    // (or joins it) and empties the list. Returns promptly; later StartDownload calls do nothing.
    // Called from inside a handler without a joiner, the workers whose handlers are still
    // running stay listed until they ended; the next call (or the destructor) joins them.
    void StopAllDownloads();

    // Owner's thread. Whether a worker for `url` is running; how many URLs are listed (running, or
    // ended and not yet reaped).
    bool IsDownloading(std::string_view url) const;
    // Owner's thread. Whether any transfer is still under way: its final message (finished or
    // error) has not been handled yet, whether its worker runs or could not start. A question
    // only: each worker asks the owner to reap it as its last step.
    bool IsAnyDownloading() const;
    std::size_t ListedCount() const { return m_threadList.urls.size(); }

    const DownloadOptions& Options() const { return m_options; }
    UiChannel& Channel() const { return *m_channel; }
    // For what outlives a call on the owner's thread (a worker of the class built on this).
    const std::shared_ptr<UiChannel>& SharedChannel() const { return m_channel; }

    // The handlers, called on the owner's thread. Texts and data are valid during the call.
    // Non-zero (true) lets the transfer go on. No default: every class built on this provides it.
    virtual bool OnDownloadCheckTime(const std::string& url, const std::string& lastModified) = 0;
    // `data` holds `length` bytes followed by 8 zero bytes; it is freed when this returns.
    virtual void OnDownloadFinished(const std::string& url, const char* data, int length);
    // The finished body, handed over. The default lends it to OnDownloadFinished and frees it.
    virtual void OnDownloadBody(const std::string& url, DownloadBody body);
    // Fill in the proxy credentials to send with the repeated request; both start empty.
    virtual void OnDownloadProxyValidate(const std::string& url, std::string& userName,
                                         std::string& password);
    virtual void OnDownloadError(const std::string& url, FetchFailure failure);
    // The reply to `url` comes from `finalUrl` after redirects; false refuses it (a login wall
    // the marketplace redirects to, say), which ends the transfer with FetchFailure::Blocked.
    virtual bool OnDownloadRedirected(const std::string& url, const std::string& finalUrl);
    virtual void OnDownloadStart(const std::string& url);
    // `total` is the announced length, or 0 when there is none. Posted: the worker does not
    // wait for it, and it runs only when WantsProgress says so.
    virtual void OnDownloadProgress(const std::string& url, int received, int total);

protected:
    // Whether OnDownloadProgress is wanted; asked on the owner's thread when a download starts.
    // A class that overrides OnDownloadProgress says true here.
    virtual bool WantsProgress() const { return false; }

    // Starts the thread that runs `body`. A test seam: an override may throw std::system_error
    // to act as a system that cannot create threads.
    virtual std::thread LaunchWorker(std::function<void()> body);

private:
    struct Worker;
    struct DownloadThreadParam;
    friend class DownloadTransfer;

    // Two sequences kept in step: worker i fetches urls[i]. An entry stays after its worker
    // ended, until the owner reaps it (at the worker's last request, or the next StartDownload).
    struct DownloadThreadList {
        std::vector<std::shared_ptr<Worker>> threads;  // shared with the worker itself
        std::vector<std::string> urls;
    };

    static void DownloadThreadProc(std::shared_ptr<DownloadThreadParam> param);
    // Hands the listed workers (all, or those that ended) to the joiner, or joins them, and drops
    // them from the list; without a joiner never one whose handler is running.
    void JoinWorkers(bool endedOnly);

    std::shared_ptr<UiChannel> m_channel;
    DownloadOptions m_options;
    std::shared_ptr<WorkerJoiner> m_joiner;
    DownloadThreadList m_threadList;
    // Transfers whose worker could not start and whose error has not reached the owner yet.
    int m_unstarted = 0;
};

}  // namespace kelvo
