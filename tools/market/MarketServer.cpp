// SPDX-License-Identifier: GPL-3.0-or-later
// The local marketplace: one RoleServer per role on 127.0.0.1, the routes of each role, and the
// fault options that shape its replies on the wire.
#include "market/MarketServer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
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
#include "market/RoleServer.h"
#include "market/ServicePages.h"
#include "market/ServiceStore.h"

namespace kelvo::market {

namespace {

// Indexed by Role, so this order must follow the enum: RoleName and ParseFaultOption both rely on
// entry r naming the role whose value is r.
constexpr std::string_view kRoleNames[kRoleCount] = {"search", "item", "mall", "status", "service"};

// ParseFaultOption scans the whole table and keeps the last match, so a name listed twice would
// resolve to its later entry.
constexpr std::pair<std::string_view, Fault> kFaultNames[] = {
    {"slow", kFaultSlow}, {"drop", kFaultDrop}, {"chunked", kFaultChunked}, {"404", kFaultNotFound},
    {"err", kFaultErr},   {"gzip", kFaultGzip}, {"captcha", kFaultCaptcha}};

// Marketplace pages go out as GBK HTML; status, rebate, stamp and "err" replies go out as GBK
// plain text.
constexpr const char* kGbkHtml = "text/html; charset=GBK";
constexpr const char* kPlainText = "text/plain; charset=GBK";

// The slot of a role in every per-role array (names, faults, servers, ports); valid because Role's
// values run from 0 to kRoleCount - 1.
std::size_t Index(Role role) { return static_cast<std::size_t>(role); }

// Pages of the marketplace's own that only link home.
constexpr std::string_view kHomeSlot[] = {"home"};

// Every slot of `page` receives the home host, so the slot index the callback gets is ignored; it
// is meant for the captcha and not-found pages, whose only slot is "home".
std::string RenderWithHome(const PageTemplate& page, const MarketHosts& hosts) {
    std::string out;
    page.Render(out, [&](int, std::string& o) { o += hosts.home; });
    return out;
}

// The page a marketplace serves to a client it takes for a robot, instead of what was asked.
const PageTemplate& CaptchaPage() {
    // Built once on first use as a function-local static; the template converts its UTF-8 text to
    // GBK with CRLF line ends and aborts the process on an unknown slot or a character GBK cannot
    // hold.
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
    // Built once, like the captcha page; NotFound sends it with status 404 for every marketplace
    // role.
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

// Four draws of std::random_device, each printed as eight zero-padded hex digits (the 9-byte
// buffer keeps at most eight plus the terminator), give a 32-digit token; Start makes a new one on
// each successful start and hands it to the service pages.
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

// On failure `bytes` is left untouched. An empty file gives true with empty bytes, because only a
// read error on `in` counts as failure.
bool ReadFile(const std::filesystem::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) return false;
    bytes = std::move(all).str();
    return true;
}

// Only the shape is checked, exactly 12 ASCII digits ("201203150000"); the digits are not checked
// as a real date.
bool IsStamp(std::string_view s) {
    return s.size() == 12 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string_view RoleName(Role role) { return kRoleNames[Index(role)]; }

bool ParseFaultOption(std::string_view text, Role& role, Fault& fault) {
    // The text splits at the first '=': "status=gzip" gives role "status" and fault "gzip".
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view roleName = text.substr(0, eq), faultName = text.substr(eq + 1);
    bool roleFound = false, faultFound = false;
    // Each output is written only on a match, so on false one of them may already have been
    // changed.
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

// Example: "40012345=19.9" gives id "40012345", yuan "19", cents "9", and price "19.90"; "5=3"
// gives "3.00".
bool ParsePriceOption(std::string_view text, std::string& itemId, std::string& price) {
    auto digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos || !digits(text.substr(0, eq))) return false;
    const std::string_view value = text.substr(eq + 1);
    const std::size_t dot = value.find('.');
    // Without a dot, substr(0, npos) takes the whole value as yuan and cents stay empty.
    const std::string_view yuan = value.substr(0, dot);
    const std::string_view cents =
        dot == std::string_view::npos ? std::string_view() : value.substr(dot + 1);
    // An empty yuan part (".5"), more than nine yuan digits, or three or more decimals ("1.234")
    // is rejected.
    if (!digits(yuan) || yuan.size() > 9 || cents.size() > 2) return false;
    // A dot must be followed by one or two digits, so "5=3." fails.
    if (dot != std::string_view::npos && !digits(cents)) return false;
    itemId = text.substr(0, eq);
    // Cents are right-padded with zeros to two digits: "9" becomes "90", none becomes "00".
    price = std::string(yuan) + "." + std::string(cents) + std::string(2 - cents.size(), '0');
    return true;
}

// Holds references to MarketServer's own m_options and m_catalog; they outlive Impl because Stop,
// also run by the destructor, resets m_impl.
struct MarketServer::Impl {
    Impl(const MarketOptions& o, const Catalog& c) : options(o), catalog(c) {}

    const MarketOptions& options;
    const Catalog& catalog;
    std::array<std::unique_ptr<RoleServer>, kRoleCount> servers;
    std::array<int, kRoleCount> ports{};
    std::vector<std::thread> threads;

    // Emplaced in Start only after every port is bound, because the pages and service links need
    // the host texts with the real ports.
    std::optional<PageGenerator> pages;
    std::optional<StatusService> status;
    ServiceStore store;
    std::optional<ServicePages> service;
    std::string dataFile;
    std::string serviceHost;

    // Lets Stop cut short the wait of slow replies; stopping is read and written only under the
    // mutex.
    std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;

    // Sends `reply` as the role's faults shape it.
    void Respond(Role role, Reply reply, httplib::Response& res) {
        const unsigned faults = options.faults[Index(role)];
        if (faults & kFaultSlow) {
            std::unique_lock lock(mutex);
            // Waits slowDelay, or less once Stop sets stopping; the predicate catches a stop that
            // came before the wait began. The reply is still sent after the wait.
            stopped.wait_for(lock, options.slowDelay, [&] { return stopping; });
        }
        // This replacement order gives 404 precedence over captcha and captcha over err; gzip and
        // chunked then apply to whichever body was chosen, so a 404 page can also arrive gzipped
        // and chunked.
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
            // The body moves into a shared_ptr the provider lambda owns, so it lives as long as
            // the provider after Respond returns. Each call writes at most 1000 bytes from
            // `offset`: a 2500-byte body goes out as 1000, 1000 and 500 bytes, then done.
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
            // Returning here leaves res.body empty; the content type travels with the provider
            // instead of a header.
            return;
        }
        // The library sets Content-Length from the body.
        res.set_header("Content-Type", reply.contentType);
        res.body = std::move(reply.body);
    }

    Reply NotFound(Role role) const {
        // The service role answers with ServicePages' own not-found reply, the marketplace roles
        // with the GBK 404 page.
        if (role == Role::Service) return ServicePages::NotFound();
        return Reply{404, kGbkHtml, RenderWithHome(NotFoundPage(), pages->Hosts()), {}};
    }

    using Make = std::function<Reply(const httplib::Request&)>;
    // Every route goes through Get or Post, so each reply passes Respond and takes its role's
    // faults.
    void Get(Role role, const std::string& pattern, Make make) {
        servers[Index(role)]->Get(
            pattern, [this, role, make](const httplib::Request& req, httplib::Response& res) {
                Respond(role, make(req), res);
            });
    }
    // POST bodies are read whole here, up to MarketServer::kMaxPostBodyBytes.
    void Post(Role role, const std::string& pattern, Make make) {
        servers[Index(role)]->PostWhole(
            pattern, [this, role, make](const httplib::Request& req, httplib::Response& res) {
                Respond(role, make(req), res);
            });
    }

    // Called once from Start, after the servers exist and pages, status and service are emplaced;
    // the handlers capture `this` and so depend on Impl. The catch-all routes come last so that
    // the specific routes registered before them are matched first.
    void Route() {
        auto home = [this](const httplib::Request&) {
            return Reply{200, kGbkHtml, pages->RenderHomePage(), {}};
        };
        Get(Role::Search, "/search", [this](const httplib::Request& req) {
            // A missing q decodes as an empty keyword.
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
            // The whole target goes to StatusService, since the uids value runs to the end of the
            // target rather than being split at '&'.
            return Reply{200, kPlainText, status->Reply(req.target), {}};
        });

        const Role s = Role::Service;
        Post(s, "/app/searchg.php", [this](const httplib::Request& req) {
            // The rebate lists come from the raw POST body, not from parsed parameters.
            return Reply{200, kPlainText, ItemRebateReply(catalog, req.body, serviceHost), {}};
        });
        Post(s, "/app/searchs.php", [this](const httplib::Request& req) {
            return Reply{200, kPlainText, ShopRebateReply(catalog, req.body, serviceHost), {}};
        });
        // The pattern is a regular expression alternation: a GET to either rebate path answers
        // "err".
        Get(s, "/app/searchg.php|/app/searchs.php", [](const httplib::Request&) {
            return Reply{200, kPlainText, "err", {}};
        });
        auto stamp = [this](const httplib::Request&) {
            // Both methods share this handler and answer the stamp text as given in the options.
            return Reply{200, kPlainText, options.dataStamp, {}};
        };
        Post(s, "/down/version.php", stamp);
        Get(s, "/down/version.php", stamp);
        Get(s, "/down/kelvo.dat", [this](const httplib::Request&) {
            // The data file's bytes are read once in Start and sent unchanged on every request.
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

    // Also used when Start fails part-way, so roles not yet created are skipped.
    void CloseAll() {
        for (auto& server : servers)
            if (server) server->Close();
    }
};

// Members initialize in declaration order, so m_options is already moved when prices is tested;
// with no price options nothing is copied and m_catalog refers to the caller's catalog. Prices are
// applied to the copy in Start.
MarketServer::MarketServer(MarketOptions options, const Catalog& catalog)
    : m_options(std::move(options)),
      m_pricedCatalog(m_options.prices.empty() ? nullptr : std::make_unique<Catalog>(catalog)),
      m_catalog(m_pricedCatalog ? *m_pricedCatalog : catalog) {}

MarketServer::~MarketServer() { Stop(); }

bool MarketServer::Start() {
    // Each failure below returns before m_impl is set, so the half-built Impl is discarded and
    // Start may be called again.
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
    // Zero asks the kernel for ports; the upper bound keeps the last role's port, portBase + 4,
    // within 65535, so the highest base is 65531.
    if (m_options.portBase < 0 || m_options.portBase > 65535 - (kRoleCount - 1)) {
        m_error = "the port base must lie between 1 and " + std::to_string(65535 - kRoleCount + 1);
        return false;
    }
    // m_pricedCatalog exists exactly when prices is non-empty, so the loop never dereferences a
    // null copy.
    for (const auto& [id, price] : m_options.prices) {
        if (!m_pricedCatalog->SetPrice(id, price)) {
            m_error = "the catalog has no item " + id;
            return false;
        }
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
    // An existing directory is no error.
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
        RoleServer::Limits limits;
        limits.requestTimeout = m_options.requestTimeout;
        limits.maxGetBody = kMaxGetBodyBytes;
        limits.maxPostBody = kMaxPostBodyBytes;
        // Drop is given to RoleServer through its limits, not handled in Respond, since a dropped
        // request gets no reply at all.
        limits.dropRequests = (m_options.faults[static_cast<std::size_t>(r)] & kFaultDrop) != 0;
        auto server = std::make_unique<RoleServer>(limits);
        // With a base, role r binds portBase + r and -1 marks failure; without one,
        // bind_to_any_port returns the port chosen, and any value not above 0 counts as failure.
        int port = m_options.portBase > 0 ? m_options.portBase + r : 0;
        if (port > 0)
            port = server->bind_to_port("127.0.0.1", port) ? port : -1;
        else
            port = server->bind_to_any_port("127.0.0.1");
        // Stored before the check, so CloseAll closes this server together with those bound before
        // it.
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
        // The server is told the port it actually listens on, which matters when the kernel chose
        // it.
        impl->servers[static_cast<std::size_t>(r)]->SetPort(port);
    }
    m_impl = std::move(impl);

    MarketHosts hosts;
    hosts.search = Host(Role::Search);
    hosts.item = Host(Role::Item);
    hosts.mallItem = Host(Role::MallItem);
    // The home host is the item host, so links home lead to the item role's "/".
    hosts.home = Host(Role::Item);
    m_impl->serviceHost = Host(Role::Service);
    m_impl->pages.emplace(m_catalog, hosts);
    m_impl->status.emplace(m_catalog);
    m_impl->service.emplace(*m_impl->pages, m_impl->store, FormToken());
    m_impl->Route();
    // One thread per role blocks in listen_after_bind until Close ends it.
    for (auto& server : m_impl->servers)
        m_impl->threads.emplace_back([s = server.get()] { s->listen_after_bind(); });
    return true;
}

// stopping is set under the mutex before notify_all, so a waiting slow reply either sees it in its
// predicate or is woken. Then listeners close, threads are joined and Impl goes; a second call
// returns at once.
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

// Market and mall domains take the item hosts, as GetEndpoints does.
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
