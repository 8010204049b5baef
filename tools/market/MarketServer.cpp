// The local marketplace's listeners: one HTTP server per role on 127.0.0.1, the routes of each
// role, and the fault options that shape its replies on the wire.
#include "market/MarketServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>

#include "data/DataFile.h"
#include "market/MarketReplies.h"
#include "market/MarketText.h"
#include "market/PageGenerator.h"
#include "market/ServicePages.h"
#include "market/ServiceStore.h"

namespace kelvo::market {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kRoleNames[kRoleCount] = {"search", "item", "mall", "status", "service"};

constexpr std::pair<std::string_view, Fault> kFaultNames[] = {
    {"slow", kFaultSlow}, {"drop", kFaultDrop}, {"chunked", kFaultChunked}, {"404", kFaultNotFound},
    {"err", kFaultErr},   {"gzip", kFaultGzip}, {"captcha", kFaultCaptcha}};

constexpr const char* kGbkHtml = "text/html; charset=GBK";
constexpr const char* kPlainText = "text/plain; charset=GBK";

std::size_t Index(Role role) { return static_cast<std::size_t>(role); }

// Milliseconds left until `deadline`, for poll(); at least 0.
int MillisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), 1 << 30)) : 0;
}

// True when `sock` has `events` within `timeout`.
bool WaitFor(int sock, short events, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        pollfd p{sock, events, 0};
        const int n = ::poll(&p, 1, MillisecondsUntil(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// One accepted connection as the HTTP library reads and writes it, with a read buffer of its own
// so that the bytes after a request's head (a GET's body) can be taken before routing.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int sock, std::chrono::milliseconds readTimeout,
                     std::chrono::milliseconds writeTimeout)
        : m_sock(sock), m_readTimeout(readTimeout), m_writeTimeout(writeTimeout) {}

    bool is_readable() const override {
        return m_pos < m_end || WaitFor(m_sock, POLLIN, m_readTimeout);
    }
    bool is_writable() const override { return WaitFor(m_sock, POLLOUT, m_writeTimeout); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_pos == m_end) {
            if (!WaitFor(m_sock, POLLIN, m_readTimeout)) return -1;
            ssize_t n;
            do n = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            m_pos = 0;
            m_end = static_cast<std::size_t>(n);
        }
        const std::size_t take = std::min(size, m_end - m_pos);
        std::memcpy(ptr, m_buffer + m_pos, take);
        m_pos += take;
        return static_cast<ssize_t>(take);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        Address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        Address(::getsockname, ip, port);
    }
    int socket() const override { return m_sock; }

    // True when bytes of the next request are already buffered.
    bool HasBuffered() const { return m_pos < m_end; }

private:
    void Address(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip.clear();
        port = -1;
        if (query(m_sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (addr.ss_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
            ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
            port = ntohs(a->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
            ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
            port = ntohs(a->sin6_port);
        }
        ip = text;
    }

    int m_sock;
    std::chrono::milliseconds m_readTimeout;
    std::chrono::milliseconds m_writeTimeout;
    char m_buffer[4096];
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};

// The methods whose bodies the HTTP library reads by itself.
bool LibraryReadsBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "PRI" ||
           method == "DELETE";
}

// An HTTP server for one role. It runs each connection itself (the library's keep-alive loop
// around the library's request processing) so that, before a request is routed, it can read a
// body the library would leave unread on a GET, drop the request's Accept-Encoding (the library
// compresses every text reply to a client that announces gzip), and drop the connection when the
// role's drop fault says so.
class RoleServer final : public httplib::Server {
public:
    explicit RoleServer(unsigned faults) : m_faults(faults) {
        // Only SO_REUSEADDR: the library's default adds SO_REUSEPORT, which would let a second
        // marketplace bind the same ports and take half of the connections.
        set_socket_options([](int sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        set_address_family(AF_INET);
        // A reply goes out as head and body in two writes: without this the body of a short reply
        // waits for the client's delayed acknowledgement of the head.
        set_tcp_nodelay(true);
        set_payload_max_length(MarketServer::kMaxPostBodyBytes);
    }

    // Closes the listener: the accept loop and every connection's wait for its next request end.
    // Unlike stop(), this also works before the accept loop has started.
    void Close() {
        const int sock = svr_sock_.exchange(INVALID_SOCKET);
        if (sock == INVALID_SOCKET) return;
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }

private:
    bool process_and_close_socket(int sock) override {
        const std::chrono::milliseconds readTimeout(read_timeout_sec_ * 1000 +
                                                    read_timeout_usec_ / 1000);
        const std::chrono::milliseconds writeTimeout(write_timeout_sec_ * 1000 +
                                                     write_timeout_usec_ / 1000);
        ConnectionStream strm(sock, readTimeout, writeTimeout);
        for (std::size_t served = 0; served < keep_alive_max_count_; ++served) {
            if (!WaitForRequest(strm)) break;
            if (m_faults & kFaultDrop) {
                ReadHead(strm);
                break;  // closed without a reply
            }
            const bool last = served + 1 == keep_alive_max_count_;
            bool clientCloses = false;
            bool unreadBody = false;
            const bool written =
                process_request(strm, last, clientCloses, [&](httplib::Request& req) {
                    if (!LibraryReadsBody(req.method)) unreadBody = !ReadBody(strm, req);
                    req.headers.erase("Accept-Encoding");
                });
            if (!written || last || clientCloses || unreadBody) break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }

    // Waits for the next request of a kept connection while the server runs.
    bool WaitForRequest(const ConnectionStream& strm) const {
        const Clock::time_point deadline =
            Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
        while (!strm.HasBuffered()) {
            if (svr_sock_ == INVALID_SOCKET || Clock::now() >= deadline) return false;
            pollfd p{strm.socket(), POLLIN, 0};
            const int n = ::poll(&p, 1, std::min(100, MillisecondsUntil(deadline)));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
        }
        return true;
    }

    // Reads a request's head (up to its blank line) and ignores it.
    static void ReadHead(ConnectionStream& strm) {
        std::string head;
        char c;
        while (head.size() < 65536 && strm.read(&c, 1) == 1) {
            head += c;
            if (head.ends_with("\r\n\r\n")) return;
        }
    }

    // Reads the body a request declares with Content-Length into req.body. False when the rest of
    // the connection cannot be parsed: a body that is chunked, malformed, too long or cut short.
    static bool ReadBody(ConnectionStream& strm, httplib::Request& req) {
        if (req.has_header("Transfer-Encoding")) return false;
        if (!req.has_header("Content-Length")) return true;
        const std::string text = req.get_header_value("Content-Length");
        std::size_t length = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (ec != std::errc() || end != text.data() + text.size() ||
            length > MarketServer::kMaxGetBodyBytes)
            return false;
        req.body.resize(length);
        for (std::size_t got = 0; got < length;) {
            const ssize_t n = strm.read(req.body.data() + got, length - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    unsigned m_faults;
};

std::string Gzip(std::string_view bytes) {
    std::string out;
    httplib::detail::gzip_compressor compressor;
    compressor.compress(bytes.data(), bytes.size(), true, [&](const char* data, std::size_t n) {
        out.append(data, n);
        return true;
    });
    return out;
}

// Pages of the marketplace's own that only link home.
constexpr std::string_view kHomeSlot[] = {"home"};

std::string RenderWithHome(const PageTemplate& page, const MarketHosts& hosts) {
    std::string out;
    page.Render(out, [&](int, std::string& o) { o += hosts.home; });
    return out;
}

// The page a marketplace serves to a client it takes for a robot, instead of what was asked.
const PageTemplate& CaptchaPage() {
    static const PageTemplate page(R"(
<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gbk" />
<title>安全验证</title>
</head>
<body>
<div id="content">
<h2>亲，您的访问过于频繁，请输入验证码后继续</h2>
<form method="post" action="/checkcode">
<img src="/checkcode.jpg" width="100" height="30" alt="验证码" />
<input type="text" name="checkcode" maxlength="4" />
<button type="submit">确定</button>
</form>
<p>已有账号？请先<a href="http://{{home}}/member/login.jhtml">登录</a>后再访问。</p>
</div>
</body>
</html>
)",
                                   kHomeSlot);
    return page;
}

const PageTemplate& NotFoundPage() {
    static const PageTemplate page(R"(
<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gbk" />
<title>页面不存在</title>
</head>
<body>
<h2>很抱歉，您查看的页面找不到了！</h2>
<p><a href="http://{{home}}/">返回首页</a></p>
</body>
</html>
)",
                                   kHomeSlot);
    return page;
}

std::string FormToken() {
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
        token += hex;
    }
    return token;
}

bool ReadFile(const std::filesystem::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) return false;
    bytes = std::move(all).str();
    return true;
}

bool IsStamp(std::string_view s) {
    return s.size() == 12 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string_view RoleName(Role role) { return kRoleNames[Index(role)]; }

bool ParseFaultOption(std::string_view text, Role& role, Fault& fault) {
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view roleName = text.substr(0, eq), faultName = text.substr(eq + 1);
    bool roleFound = false, faultFound = false;
    for (int r = 0; r < kRoleCount; ++r) {
        if (kRoleNames[r] == roleName) {
            role = static_cast<Role>(r);
            roleFound = true;
        }
    }
    for (const auto& [name, value] : kFaultNames) {
        if (name == faultName) {
            fault = value;
            faultFound = true;
        }
    }
    return roleFound && faultFound;
}

struct MarketServer::Impl {
    Impl(const MarketOptions& o, const Catalog& c) : options(o), catalog(c) {}

    const MarketOptions& options;
    const Catalog& catalog;
    std::array<std::unique_ptr<RoleServer>, kRoleCount> servers;
    std::array<int, kRoleCount> ports{};
    std::vector<std::thread> threads;

    std::optional<PageGenerator> pages;
    std::optional<StatusService> status;
    ServiceStore store;
    std::optional<ServicePages> service;
    std::string dataFile;
    std::string serviceHost;

    std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;

    // Sends `reply` as the role's faults shape it.
    void Respond(Role role, Reply reply, httplib::Response& res) {
        const unsigned faults = options.faults[Index(role)];
        if (faults & kFaultSlow) {
            std::unique_lock lock(mutex);
            stopped.wait_for(lock, options.slowDelay, [&] { return stopping; });
        }
        if (faults & kFaultNotFound)
            reply = NotFound(role);
        else if (faults & kFaultCaptcha)
            reply = Reply{200, kGbkHtml, RenderWithHome(CaptchaPage(), pages->Hosts()), {}};
        else if (faults & kFaultErr)
            reply = Reply{200, kPlainText, "err", {}};

        res.status = reply.status;
        if (!reply.location.empty()) res.set_header("Location", reply.location);
        if (faults & kFaultGzip) {
            reply.body = Gzip(reply.body);
            res.set_header("Content-Encoding", "gzip");
        }
        if (faults & kFaultChunked) {
            auto body = std::make_shared<std::string>(std::move(reply.body));
            res.set_chunked_content_provider(
                reply.contentType, [body](std::size_t offset, httplib::DataSink& sink) {
                    if (offset < body->size())
                        sink.write(body->data() + offset,
                                   std::min<std::size_t>(1000, body->size() - offset));
                    else
                        sink.done();
                    return true;
                });
            return;
        }
        // The library sets Content-Length from the body.
        res.set_header("Content-Type", reply.contentType);
        res.body = std::move(reply.body);
    }

    Reply NotFound(Role role) const {
        if (role == Role::Service) return ServicePages::NotFound();
        return Reply{404, kGbkHtml, RenderWithHome(NotFoundPage(), pages->Hosts()), {}};
    }

    using Make = std::function<Reply(const httplib::Request&)>;
    void Get(Role role, const std::string& pattern, Make make) {
        servers[Index(role)]->Get(
            pattern, [this, role, make](const httplib::Request& req, httplib::Response& res) {
                Respond(role, make(req), res);
            });
    }
    void Post(Role role, const std::string& pattern, Make make) {
        servers[Index(role)]->Post(
            pattern, [this, role, make](const httplib::Request& req, httplib::Response& res) {
                Respond(role, make(req), res);
            });
    }

    void Route() {
        auto home = [this](const httplib::Request&) {
            return Reply{200, kGbkHtml, pages->RenderHomePage(), {}};
        };
        Get(Role::Search, "/search", [this](const httplib::Request& req) {
            const std::string keyword = DecodeKeyword(RawQueryValue(req.target, "q").value_or(""));
            return Reply{200, kGbkHtml, pages->RenderSearchPage(catalog.Search(keyword)), {}};
        });
        Get(Role::Search, "/", home);
        for (Role role : {Role::Item, Role::MallItem}) {
            Get(role, "/item.htm", [this](const httplib::Request& req) {
                const CatalogItem* item =
                    catalog.FindItem(RawQueryValue(req.target, "id").value_or(""));
                return Reply{200,
                             kGbkHtml,
                             item ? pages->RenderItemPage(*item) : pages->RenderHomePage(),
                             {}};
            });
            Get(role, "/", home);
        }
        Get(Role::Status, "/muliuserstatus.aw", [this](const httplib::Request& req) {
            return Reply{200, kPlainText, status->Reply(req.target), {}};
        });

        const Role s = Role::Service;
        Post(s, "/app/searchg.php", [this](const httplib::Request& req) {
            return Reply{200, kPlainText, ItemRebateReply(catalog, req.body, serviceHost), {}};
        });
        Post(s, "/app/searchs.php", [this](const httplib::Request& req) {
            return Reply{200, kPlainText, ShopRebateReply(catalog, req.body, serviceHost), {}};
        });
        Get(s, "/app/searchg.php|/app/searchs.php", [](const httplib::Request&) {
            return Reply{200, kPlainText, "err", {}};
        });
        auto stamp = [this](const httplib::Request&) {
            return Reply{200, kPlainText, options.dataStamp, {}};
        };
        Post(s, "/down/version.php", stamp);
        Get(s, "/down/version.php", stamp);
        Get(s, "/down/kelvo.dat", [this](const httplib::Request&) {
            return Reply{200, "application/octet-stream", dataFile, {}};
        });
        Get(s, "/", [this](const httplib::Request&) { return service->Home(); });
        Get(s, "/ask.htm", [this](const httplib::Request&) { return service->Help(); });
        Get(s, "/setting.php",
            [this](const httplib::Request& req) { return service->Settings(false, req.params); });
        Post(s, "/setting.php",
             [this](const httplib::Request& req) { return service->Settings(true, req.params); });
        Get(s, "/addorder.htm",
            [this](const httplib::Request& req) { return service->Orders(false, req.params); });
        Post(s, "/addorder.htm",
             [this](const httplib::Request& req) { return service->Orders(true, req.params); });
        Get(s, "/go.php", [this](const httplib::Request& req) { return service->Go(req.params); });

        // Everything else is not found, in the role's own dress.
        for (int r = 0; r < kRoleCount; ++r) {
            const Role role = static_cast<Role>(r);
            auto notFound = [this, role](const httplib::Request&) { return NotFound(role); };
            Get(role, ".*", notFound);
            Post(role, ".*", notFound);
        }
    }

    void CloseAll() {
        for (auto& server : servers)
            if (server) server->Close();
    }
};

MarketServer::MarketServer(MarketOptions options, const Catalog& catalog)
    : m_options(std::move(options)), m_catalog(catalog) {}

MarketServer::~MarketServer() { Stop(); }

bool MarketServer::Start() {
    if (m_impl) {
        m_error = "already started";
        return false;
    }
    m_error.clear();
    if (m_options.stateDir.empty()) {
        m_error = "no state directory given";
        return false;
    }
    if (!IsStamp(m_options.dataStamp)) {
        m_error = "the data stamp must be 12 digits (year, month, day, hour, minute)";
        return false;
    }
    if (m_options.portBase < 0 || m_options.portBase > 65535 - (kRoleCount - 1)) {
        m_error = "the port base must lie between 1 and " + std::to_string(65535 - kRoleCount + 1);
        return false;
    }
    auto impl = std::make_unique<Impl>(m_options, m_catalog);
    if (m_options.dataFile) {
        if (!ReadFile(*m_options.dataFile, impl->dataFile)) {
            m_error = "cannot read the data file " + m_options.dataFile->string();
            return false;
        }
    } else {
        impl->dataFile = std::string(BuiltInDataFile());
    }
    std::error_code ec;
    std::filesystem::create_directories(m_options.stateDir, ec);
    if (ec) {
        m_error = "cannot create the state directory " + m_options.stateDir.string() + ": " +
                  ec.message();
        return false;
    }
    std::string storeError;
    if (!impl->store.Open(m_options.stateDir / ServiceStore::kFileName, storeError)) {
        m_error = "cannot open the service's store: " + storeError;
        return false;
    }

    for (int r = 0; r < kRoleCount; ++r) {
        auto server = std::make_unique<RoleServer>(m_options.faults[static_cast<std::size_t>(r)]);
        int port = m_options.portBase > 0 ? m_options.portBase + r : 0;
        if (port > 0)
            port = server->bind_to_port("127.0.0.1", port) ? port : -1;
        else
            port = server->bind_to_any_port("127.0.0.1");
        impl->servers[static_cast<std::size_t>(r)] = std::move(server);
        if (port <= 0) {
            m_error = "cannot listen on 127.0.0.1" +
                      (m_options.portBase > 0
                           ? ":" + std::to_string(m_options.portBase + r) + " (in use?)"
                           : std::string());
            impl->CloseAll();
            return false;
        }
        impl->ports[static_cast<std::size_t>(r)] = port;
    }
    m_impl = std::move(impl);

    MarketHosts hosts;
    hosts.search = Host(Role::Search);
    hosts.item = Host(Role::Item);
    hosts.mallItem = Host(Role::MallItem);
    hosts.home = Host(Role::Item);
    m_impl->serviceHost = Host(Role::Service);
    m_impl->pages.emplace(m_catalog, hosts);
    m_impl->status.emplace(m_catalog);
    m_impl->service.emplace(*m_impl->pages, m_impl->store, FormToken());
    m_impl->Route();
    for (auto& server : m_impl->servers)
        m_impl->threads.emplace_back([s = server.get()] { s->listen_after_bind(); });
    return true;
}

void MarketServer::Stop() {
    if (!m_impl) return;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    m_impl->stopped.notify_all();
    m_impl->CloseAll();
    for (std::thread& t : m_impl->threads) t.join();
    m_impl.reset();
}

int MarketServer::Port(Role role) const { return m_impl ? m_impl->ports[Index(role)] : 0; }

std::string MarketServer::Host(Role role) const {
    return "127.0.0.1:" + std::to_string(Port(role));
}

std::vector<std::pair<std::string, std::string>> MarketServer::Settings() const {
    return {{std::string(Endpoints::kSearchHostVar), Host(Role::Search)},
            {std::string(Endpoints::kItemHostVar), Host(Role::Item)},
            {std::string(Endpoints::kMallItemHostVar), Host(Role::MallItem)},
            {std::string(Endpoints::kStatusHostVar), Host(Role::Status)},
            {std::string(Endpoints::kServiceHostVar), Host(Role::Service)},
            {std::string(Endpoints::kMarketDomainVar), Host(Role::Item)},
            {std::string(Endpoints::kMallDomainVar), Host(Role::MallItem)}};
}

Endpoints MarketServer::GetEndpoints() const {
    Endpoints e;
    e.searchHost = Host(Role::Search);
    e.itemHost = Host(Role::Item);
    e.mallItemHost = Host(Role::MallItem);
    e.statusHost = Host(Role::Status);
    e.serviceHost = Host(Role::Service);
    e.marketDomain = Host(Role::Item);
    e.mallDomain = Host(Role::MallItem);
    return e;
}

}  // namespace kelvo::market
