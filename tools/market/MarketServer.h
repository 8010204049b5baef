// SPDX-License-Identifier: GPL-3.0-or-later
// MarketServer: the bundled local marketplace and Kelvo web service. It plays every outside party
// Kelvo talks to, each role on its own listener on 127.0.0.1 (so that host texts stay distinct):
//
//   role     serves
//   search   GET /search?...&q=<keyword>: the search-result page (GBK) of the catalog's listings
//   item     GET /item.htm?id=<id>: the item page, or the marketplace's home page for an unknown
//   mall     id; GET /: the home page. The mall's item host serves the same pages.
//   status   GET /muliuserstatus.aw?...&uids=<nicks>: which sellers are online
//   service  POST /app/searchg.php, /app/searchs.php: cash-back per item and per shop;
//            POST (or GET) /down/version.php: the data file's 12-digit stamp;
//            GET /down/kelvo.dat: the data file;
//            /, /setting.php, /ask.htm, /addorder.htm, /go.php: the pages for the browser
//
// On the wire (see RoleServer)
// - A role answers only requests whose Host is "127.0.0.1:<port>" or "localhost:<port>" with its
//   own port; any other gets 421, so a web page cannot reach the service through a name of its own
//   that points at 127.0.0.1.
// - A request's head and body must arrive within MarketOptions::requestTimeout of its first byte
//   (408 otherwise), and every connection has a worker of its own, so slow clients hold no role.
// - Replies are never compressed unless a gzip fault asks for it: the request's Accept-Encoding is
//   dropped before routing, because the HTTP library would otherwise compress every text reply to
//   a client that announces gzip, and Kelvo's status client announces gzip but reads plain bytes.
// - A request body is read on every method, GET included (the status client sends a GET with a
//   one-space body); a GET body longer than kMaxGetBodyBytes ends the connection after the reply.
//   A POST body, form or not, may hold up to kMaxPostBodyBytes (413 above).
// - Faults make a role misbehave on purpose, for tests (several may be combined):
//     slow     every reply comes about two seconds late, complete
//     drop     the connection closes after the request, without a reply
//     chunked  replies are sent chunked, without Content-Length
//     404      every request answers 404 with an error page
//     err      every request answers "err" (status 200)
//     gzip     reply bodies are gzip-compressed (Content-Encoding: gzip), whatever was announced
//     captcha  the security-check page replaces every reply (status 200)
//   404 wins over captcha, captcha over err.
// - Stop() (or destruction) ends every listener and connection; a slow reply still waiting is sent
//   at once.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "market/Catalog.h"
#include "net/Endpoints.h"

namespace kelvo::market {

enum class Role { Search, Item, MallItem, Status, Service };
inline constexpr int kRoleCount = 5;
// "search", "item", "mall", "status", "service".
std::string_view RoleName(Role role);

enum Fault : unsigned {
    kFaultSlow = 1u << 0,
    kFaultDrop = 1u << 1,
    kFaultChunked = 1u << 2,
    kFaultNotFound = 1u << 3,
    kFaultErr = 1u << 4,
    kFaultGzip = 1u << 5,
    kFaultCaptcha = 1u << 6,
};

// Parses "role=fault" ("search=slow", "status=gzip"); false when either name is unknown.
bool ParseFaultOption(std::string_view text, Role& role, Fault& fault);

// Parses "<item id>=<price>" ("40012345=19.9"): an id of digits and a price in yuan of up to nine
// digits with up to two decimals, given back with two ("19.90"); false for any other text.
bool ParsePriceOption(std::string_view text, std::string& itemId, std::string& price);

struct MarketOptions {
    // Where the service keeps its SQLite file; created when missing.
    std::filesystem::path stateDir;
    // 0: the kernel picks a free port for each role. Otherwise role i listens on portBase + i, in
    // the order of Role.
    int portBase = 0;
    // The data file the service publishes; unset: Kelvo's built-in rules file.
    std::optional<std::filesystem::path> dataFile;
    // Its version stamp: year, month, day, hour and minute, 12 digits. The default is older than
    // any file a running Kelvo writes, so a fresh Kelvo keeps its built-in copy instead of
    // downloading the same file on every start; a test publishes a newer file with a later stamp.
    std::string dataStamp = "201203150000";
    // Faults per role (Fault bits), indexed by Role.
    std::array<unsigned, kRoleCount> faults{};
    // How late a slow role answers.
    std::chrono::milliseconds slowDelay{2000};
    // How long a request's head and body may take to arrive, from its first byte.
    std::chrono::milliseconds requestTimeout{5000};
    // Catalog items whose price every page shows otherwise: item id and price with two decimals
    // (as ParsePriceOption gives them). An unknown id makes Start() fail.
    std::vector<std::pair<std::string, std::string>> prices;
};

class MarketServer {
public:
    static constexpr std::size_t kMaxGetBodyBytes = 64 * 1024;
    static constexpr std::size_t kMaxPostBodyBytes = 1 << 20;

    // The server refers to `catalog`, which must outlive it (with price options, it serves a
    // copy of its own).
    explicit MarketServer(MarketOptions options, const Catalog& catalog = DefaultCatalog());
    ~MarketServer();
    MarketServer(const MarketServer&) = delete;
    MarketServer& operator=(const MarketServer&) = delete;

    // Checks the options, opens the state, binds every role on 127.0.0.1 and starts serving.
    // False, with Error() saying why, when anything fails; nothing is left listening then.
    bool Start();
    // Stops every role and waits for its threads. Safe to call twice.
    void Stop();
    const std::string& Error() const { return m_error; }

    int Port(Role role) const;
    // "127.0.0.1:<port>"
    std::string Host(Role role) const;
    // The settings that point Kelvo at this marketplace, in the order they are printed:
    // KELVO_SEARCH_HOST, KELVO_ITEM_HOST, KELVO_MALL_ITEM_HOST, KELVO_STATUS_HOST,
    // KELVO_SERVICE_HOST, KELVO_MARKET_DOMAIN, KELVO_MALL_DOMAIN (the last two equal the item
    // hosts, so that pasted local item links carry the item-link marker).
    std::vector<std::pair<std::string, std::string>> Settings() const;
    // The same as Endpoints.
    Endpoints GetEndpoints() const;

    const Catalog& GetCatalog() const { return m_catalog; }

    // Bookkeeping shared by the roles' request handlers (an implementation detail).
    struct Impl;

private:
    MarketOptions m_options;
    std::unique_ptr<Catalog> m_pricedCatalog;  // the copy that carries the price options
    const Catalog& m_catalog;
    std::string m_error;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace kelvo::market
