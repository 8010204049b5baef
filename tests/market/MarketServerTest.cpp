// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the running local marketplace: each role against what Kelvo reads from it (the real
// scraper over its search pages, the real HTTP session against its status and service roles),
// the bytes it puts on the wire, its fault options, and its listeners.
#include "market/MarketServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "MarketTestSupport.h"
#include "base/Files.h"
#include "data/DataFile.h"
#include "market/MarketReplies.h"
#include "market/MarketText.h"
#include "market/PageGenerator.h"
#include "net/HttpSession.h"
#include "search/SearchPageScraper.h"
#include "text/TextCodec.h"

namespace kelvo::market {
namespace {

using test_support::Exchange;
using test_support::Get;
using test_support::GetRequest;
using test_support::HostLine;
using test_support::LoopbackOptions;
using test_support::Split;
using test_support::StartServer;
using test_support::TempDir;
using test_support::WireReply;

std::string G(std::string_view utf8) { return Utf8ToGbk(utf8); }

std::string Escaped(std::string_view bytes) {
    std::string out;
    AppendPercentEscaped(out, bytes);
    return out;
}

// Returns the text between the first <title> and the first </title>, where 7 is the length of
// "<title>". It is empty if either tag is missing or they are out of order.
std::string Title(const std::string& page) {
    const std::size_t open = page.find("<title>"), close = page.find("</title>");
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return page.substr(open + 7, close - open - 7);
}

std::string Gunzip(const std::string& gz) {
    z_stream z{};
    // Adding 16 to MAX_WBITS makes zlib expect a gzip header and trailer.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    // Output is inflated in 16 KiB steps until zlib reports anything other than Z_OK. Only
    // Z_STREAM_END counts as success; a truncated or corrupt stream returns a marker string that
    // cannot equal an expected body.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string("(broken gzip)");
}

// Every announcement of compression a client may make.
constexpr std::string_view kAcceptAll = "Accept-Encoding: gzip, deflate, br\r\n";

// Each test gets its own state directory, which Start hands to every server it makes.
class MarketServerTest : public ::testing::Test {
protected:
    std::unique_ptr<MarketServer> Start(MarketOptions options = {}) {
        return StartServer(m_state, std::move(options));
    }

    // A status path for `nicks` as Kelvo's enrichment builds it.
    static std::string StatusPath(const std::vector<std::string>& nicks) {
        std::string list;
        for (std::size_t i = 0; i < nicks.size(); ++i) list += (i ? ";" : "") + nicks[i];
        return Endpoints::StatusPath(Utf8PercentEscape(list));
    }

    // Takes the first count sellers in catalog order, whatever script their nicknames are in.
    static std::vector<std::string> Nicks(std::size_t count) {
        std::vector<std::string> nicks;
        for (const Seller& s : DefaultCatalog().Sellers())
            if (nicks.size() < count) nicks.push_back(s.nick);
        return nicks;
    }

    TempDir m_state;
    const Catalog& m_catalog = DefaultCatalog();
};

// Each keyword encoding is sent as the q value, and the page is read with the real scraper. Its
// rows must equal PageGenerator's expected cells for those listings that add a row.
TEST_F(MarketServerTest, SearchPagesScrapeIntoTheCatalogsRowsWhateverTheKeywordsEncoding) {
    auto server = Start();
    const PageGenerator expect;
    const std::string word0 = m_catalog.Categories()[0].word;
    const std::string word1 = m_catalog.Categories()[1].word;
    const std::string word2 = m_catalog.Categories()[2].word;
    struct Case {
        std::string name;
        std::string q;        // as it goes into the request line
        std::string keyword;  // what the catalog is searched for
    } cases[] = {
        {"raw GBK", word0, word0},
        {"escaped GBK", Escaped(word1), word1},
        {"escaped UTF-8", Escaped(m_catalog.Categories()[1].wordUtf8), word1},
        {"two tokens, a form's +", Escaped(word1) + "+" + Escaped(word2), word1 + " " + word2},
        {"no match", "zzqqxx", "zzqqxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = "/search?tab=coefp&sort=sale-desc&style=list&q=" + c.q;
        const WireReply reply = Get(server->Port(Role::Search), target, kAcceptAll);
        ASSERT_EQ(reply.status, 200) << reply.head;
        EXPECT_EQ(reply.Header("Content-Type"), "text/html; charset=GBK");
        EXPECT_EQ(reply.Header("Content-Encoding"), std::nullopt) << "never compressed";
        // The Content-Length header must match the body length actually received.
        EXPECT_EQ(reply.Header("Content-Length"), std::to_string(reply.body.size()));

        const SearchResult result = m_catalog.Search(c.keyword);
        std::vector<std::array<std::string, kCellCount>> rows;
        for (const ExpectedListing& e : expect.Expect(result))
            if (e.addsRow) rows.push_back(e.cells);
        const ResultSet scraped = ScrapeSearchPage(reply.body, "");
        ASSERT_EQ(scraped.rows.size(), rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(scraped.rows[r].cells, rows[r]) << r;
        // A matching search must fill at least 40 rows, while the unmatched keyword may give none.
        if (c.name != "no match") {
            EXPECT_GE(rows.size(), 40u);
        }
        // The same search gives the same page.
        EXPECT_EQ(Get(server->Port(Role::Search), target).body, reply.body);
    }
}

TEST_F(MarketServerTest, EnrichmentMergesTheServicesRebatesAndTheSellersOnlineFlags) {
    auto server = Start();
    const std::string keyword = m_catalog.Categories()[3].word;
    const WireReply page =
        Get(server->Port(Role::Search), "/search?q=" + Escaped(keyword), kAcceptAll);
    ASSERT_EQ(page.status, 200);
    // The real parser is run against this server's endpoints, so its rebate and online-status
    // requests reach the service and status roles.
    const ParseOutcome outcome =
        ParseResults(page.body, keyword, "", server->GetEndpoints(), LoopbackOptions());
    ASSERT_EQ(outcome.result, 1);

    int itemRebates = 0, shopRebates = 0, online = 0, offline = 0, unflagged = 0;
    const std::string service = "http://" + server->Host(Role::Service) + "/go.php?";
    for (const ItemRecord& row : outcome.results.rows) {
        const CatalogItem* item = m_catalog.FindItem(row[kItemId]);
        ASSERT_NE(item, nullptr);
        const Seller& seller = m_catalog.SellerOf(*item);
        SCOPED_TRACE(item->id);
        // An item rebate is expected only if the item pays and the scraped price equals the
        // catalog price. Otherwise a paying shop with a known shop user id gives a shop rebate,
        // and any other row carries no rebate text.
        if (ItemRebatePermille(*item) > 0 && row[kPriceNumber] == item->price) {
            EXPECT_EQ(row[kRebateText], ItemRebateText(*item));
            EXPECT_EQ(row[kReturnLink], service + "id=" + item->id);
            ++itemRebates;
        } else if (!ShopRebateRate(seller).empty() && !row[kShopUserId].empty()) {
            EXPECT_TRUE(row[kRebateText].starts_with(G("约:"))) << GbkToUtf8(row[kRebateText]);
            EXPECT_EQ(row[kReturnRate], ShopRebateRate(seller));
            EXPECT_EQ(row[kReturnLink], service + "shop=" + seller.shopId);
            ++shopRebates;
        } else {
            EXPECT_EQ(row[kRebateText], "");
        }
        // The client cuts the status path at 2048 bytes: the last nicknames of a full page do
        // not arrive and their rows keep no flag; every row before them has its seller's flag.
        if (row[kSellerNick].empty()) continue;
        // Because the cut only drops the tail of the nickname list, no row after an unflagged one
        // may carry a flag.
        if (row[kOnlineFlag].empty()) {
            ++unflagged;
            continue;
        }
        EXPECT_EQ(unflagged, 0) << "a flag after a row without one";
        EXPECT_EQ(row[kOnlineFlag] == "1", IsSellerOnline(row[kSellerNick]));
        ++(row[kOnlineFlag] == "1" ? online : offline);
    }
    EXPECT_LT(unflagged, 10);
    // The page really exercised every kind of merge.
    EXPECT_GT(itemRebates, 0);
    EXPECT_GT(shopRebates, 0);
    EXPECT_GT(online, 0);
    EXPECT_GT(offline, 0);
}

TEST_F(MarketServerTest, ItemHostsServeItemPagesAndTheHomePageForUnknownIds) {
    auto server = Start();
    const CatalogItem* market = nullptr;
    const CatalogItem* mall = nullptr;
    // The loop stops once it has one item of each kind. Whichever pointer is still empty is
    // overwritten until then.
    for (const CatalogItem& item : m_catalog.Items()) {
        (m_catalog.SellerOf(item).mall ? mall : market) = &item;
        if (market && mall) break;
    }
    ASSERT_TRUE(market && mall);
    for (Role role : {Role::Item, Role::MallItem}) {
        for (const CatalogItem* item : {market, mall}) {
            // The query carries id twice, and the page must be that of the last id. The title is
            // compared HTML-escaped.
            const WireReply reply =
                Get(server->Port(role), "/item.htm?spm=a1&id=1&id=" + item->id, kAcceptAll);
            ASSERT_EQ(reply.status, 200);
            EXPECT_EQ(reply.Header("Content-Encoding"), std::nullopt);
            EXPECT_GT(reply.body.size(), 4096u);
            std::string title;
            AppendHtmlEscaped(title, item->title);
            EXPECT_EQ(Title(reply.body), title);
        }
        // An unknown id, a missing id and the root path all get the home page, while other paths
        // get a 404.
        for (const char* target : {"/item.htm?id=12345678", "/item.htm", "/"}) {
            const WireReply home = Get(server->Port(role), target);
            ASSERT_EQ(home.status, 200) << target;
            EXPECT_NE(Title(home.body).find(G("淘宝网 - 淘我喜欢")), std::string::npos) << target;
        }
        EXPECT_EQ(Get(server->Port(role), "/nothing.htm").status, 404);
    }

    // The search page links each listing to the item host of its kind.
    const std::string page =
        Get(server->Port(Role::Search), "/search?q=" + Escaped(m_catalog.Categories()[0].word))
            .body;
    EXPECT_NE(page.find("http://" + server->Host(Role::Item) + "/item.htm?id="), std::string::npos);
    // Settings come in the printed order. Entries 5 and 6 are the two domain settings, which must
    // equal the item hosts.
    const auto settings = server->Settings();
    ASSERT_EQ(settings.size(), 7u);
    EXPECT_EQ(settings[5].second, server->Host(Role::Item));
    EXPECT_EQ(settings[6].second, server->Host(Role::MallItem));
}

TEST_F(MarketServerTest, StatusRoleAnswersTheGetWithABodyOfKelvosClient) {
    auto server = Start();
    const std::vector<std::string> nicks = Nicks(20);
    const std::string path = StatusPath(nicks);
    // GetWithBody sends a GET that carries a body. The reply must still hold one piece per
    // nickname, with the expected online flags.
    const std::string reply =
        HttpSession::GetWithBody(" ", server->Host(Role::Status), path, LoopbackOptions());
    const std::vector<std::string> pieces = Split(reply, ';');
    ASSERT_EQ(pieces.size(), nicks.size()) << reply;
    for (std::size_t i = 0; i < nicks.size(); ++i)
        EXPECT_EQ(pieces[i].back() == '1', IsSellerOnline(nicks[i])) << i;

    // The one-byte body is read, so the next request on the same connection is understood.
    const int port = server->Port(Role::Status);
    // This is a hand-built copy of the client's request with its one-byte body " ", followed by a
    // second request on the same connection. If that byte were left unread, it would be taken as
    // the start of the next request line.
    const std::string first = "GET " + path + " HTTP/1.1\r\n" + HostLine(port) +
                              "Accept-Encoding: gzip, deflate\r\nContent-Length: 1\r\n\r\n ";
    const WireReply both = Exchange(port, first + GetRequest(port, "/muliuserstatus.aw?uids="));
    ASSERT_EQ(both.status, 200);
    EXPECT_EQ(both.body, reply);
    // Searching from offset 1 skips the first status line. The 12 bytes compared are "HTTP/1.1
    // 200".
    const std::size_t second = both.raw.find("HTTP/1.1 ", 1);
    ASSERT_NE(second, std::string::npos) << both.raw;
    EXPECT_EQ(both.raw.compare(second, 12, "HTTP/1.1 200"), 0) << both.raw.substr(second);
}

TEST_F(MarketServerTest, StatusRoleAnswersTheNicknamesThatArrivedWholeBeforeTheClientsCut) {
    auto server = Start();
    // Long Chinese nicknames, shifted by an ASCII one of growing length, so that the 2048-byte
    // cut falls inside an escape, between escapes of one character and between characters.
    std::vector<std::string> nicks;
    for (const Seller& s : m_catalog.Sellers())
        if (static_cast<unsigned char>(s.nick[0]) >= 0x81 && s.nick.size() >= 6)
            nicks.push_back(s.nick);
    std::set<std::size_t> cutOffsets;
    // ASCII pads of 1 to 80 bytes shift every later nickname. The lists grow past 2600 bytes, so
    // the client's 2048-byte cut falls at a different place in each round.
    for (std::size_t pad = 1; pad <= 80; ++pad) {
        std::vector<std::string> sent = {std::string(pad, 'p')};
        std::size_t length = 0;
        for (std::size_t i = 0; length < 2600; ++i) {
            sent.push_back(nicks[i % nicks.size()]);
            length = StatusPath(sent).size();
        }
        const std::string path = StatusPath(sent);
        const std::string arrived = path.substr(0, HttpSession::kMaxGetPathLength);
        // Nicknames whose escaped text ends inside what arrived.
        std::size_t whole = 0, end = Endpoints::kStatusPathPrefix.size();
        for (const std::string& nick : sent) {
            end += Utf8PercentEscape(nick).size();
            if (end > arrived.size()) break;
            ++whole;
            cutOffsets.insert(arrived.size() - end);
            ++end;  // ';'
        }
        const std::string reply =
            HttpSession::GetWithBody(" ", server->Host(Role::Status), path, LoopbackOptions());
        const std::vector<std::string> pieces = Split(reply, ';');
        ASSERT_EQ(pieces.size(), whole) << "pad " << pad << ": " << reply;
        // Piece 0 belongs to the pad, which is not a catalog seller, so its flag is not checked.
        for (std::size_t i = 1; i < whole; ++i)
            EXPECT_EQ(pieces[i].back() == '1', IsSellerOnline(sent[i])) << i;
    }
    // An offset of 0 shows that some round cut exactly at a nickname's end, where the known-seller
    // rule decides.
    EXPECT_TRUE(cutOffsets.count(0)) << "one cut fell right after a whole nickname";
}

TEST_F(MarketServerTest, ServicePublishesTheDataFileAndItsStamp) {
    {
        auto server = Start();
        // The default server publishes the built-in data file and its built-in stamp,
        // uncompressed.
        EXPECT_EQ(HttpSession::PostForm(" ", server->Host(Role::Service), "/down/version.php",
                                        LoopbackOptions()),
                  "201203150000");
        const WireReply file = Get(server->Port(Role::Service), "/down/kelvo.dat", kAcceptAll);
        ASSERT_EQ(file.status, 200);
        EXPECT_EQ(file.body, BuiltInDataFile());
        EXPECT_EQ(file.Header("Content-Encoding"), std::nullopt);
    }
    // A data file and stamp given in the options replace both, and the file is served byte for
    // byte.
    TempDir files;
    const std::string newer = "0kelvo\r\n1[0-9]+\r\n";
    const auto path = files.Path() / "newer.dat";
    ASSERT_TRUE(base::ReplaceFileContents(path, newer));
    MarketOptions options;
    options.dataFile = path;
    options.dataStamp = "203001011200";
    auto server = Start(options);
    EXPECT_EQ(HttpSession::PostForm(" ", server->Host(Role::Service), "/down/version.php",
                                    LoopbackOptions()),
              "203001011200");
    EXPECT_EQ(Get(server->Port(Role::Service), "/down/kelvo.dat").body, newer);

    // Options that cannot work are refused before anything listens.
    for (auto change : std::vector<std::function<void(MarketOptions&)>>{
             [](MarketOptions& o) { o.dataStamp = "2030"; },
             [](MarketOptions& o) { o.dataStamp = "20300101120a"; },
             [&](MarketOptions& o) { o.dataFile = files.Path() / "missing.dat"; },
             [](MarketOptions& o) { o.stateDir.clear(); },
         }) {
        MarketOptions bad;
        bad.stateDir = m_state.Path();
        change(bad);
        MarketServer refused(bad);
        EXPECT_FALSE(refused.Start());
        EXPECT_FALSE(refused.Error().empty());
    }
}

TEST_F(MarketServerTest, FaultsShapeTheRepliesOnTheWire) {
    const std::vector<std::string> nicks = Nicks(12);
    const std::string path = StatusPath(nicks);
    const std::string plain = StatusService(m_catalog).Reply(path);
    ASSERT_FALSE(plain.empty());
    auto request = [&](int port) {
        // The request asks for close, so Exchange can read the reply up to the end of the
        // connection.
        return "GET " + path + " HTTP/1.1\r\n" + HostLine(port) +
               "Accept-Encoding: gzip, deflate\r\nContent-Length: 1\r\nConnection: close\r\n\r\n ";
    };

    struct Case {
        const char* fault;
        int status;              // 0: no reply at all
        std::string wireBody;    // the body as sent (de-chunked)
        std::string kelvoReads;  // what GetWithBody returns
        bool chunked;
        bool gzipped;
    } cases[] = {
        {"chunked", 200, plain, plain, true, false},
        {"gzip", 200, "", "", false, true},  // bodies checked below
        {"404", 404, "", "", false, false},
        {"err", 200, "err", "err", false, false},
        {"drop", 0, "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        MarketOptions options;
        Role role;
        Fault fault;
        // "status=<fault>" is parsed into a role and a flag, and the flag is OR-ed into that
        // role's bitmask, indexed by the role's number.
        ASSERT_TRUE(ParseFaultOption(std::string("status=") + c.fault, role, fault));
        options.faults[static_cast<std::size_t>(role)] |= fault;
        auto server = Start(options);
        const WireReply wire =
            Exchange(server->Port(Role::Status), request(server->Port(Role::Status)));
        const std::string kelvo =
            HttpSession::GetWithBody(" ", server->Host(Role::Status), path, LoopbackOptions());
        ASSERT_TRUE(wire.connected);
        EXPECT_EQ(wire.status, c.status) << wire.raw;
        // The drop fault accepts the connection but closes it without sending a byte.
        if (c.status == 0) {
            EXPECT_EQ(wire.raw, "");
        }
        EXPECT_EQ(wire.Header("Transfer-Encoding").has_value(), c.chunked);
        if (c.status != 0) {
            // For any reply at all, Content-Length is present exactly when the body is not
            // chunked.
            EXPECT_EQ(wire.Header("Content-Length").has_value(), !c.chunked);
        }
        if (c.gzipped) {
            EXPECT_EQ(wire.Header("Content-Encoding"), "gzip");
            // The gzip body must inflate to the plain reply, and GetWithBody must return the
            // compressed bytes unchanged.
            EXPECT_EQ(Gunzip(wire.body), plain);
            EXPECT_EQ(kelvo, wire.body) << "the client gets the compressed bytes";
        } else {
            EXPECT_EQ(wire.Header("Content-Encoding"), std::nullopt);
            if (c.status == 200) {
                EXPECT_EQ(wire.body, c.wireBody);
            }
            EXPECT_EQ(kelvo, c.kelvoReads);
        }
    }

    // A captcha page instead of results: the page has no listings, the item page a false title.
    MarketOptions options;
    options.faults[static_cast<std::size_t>(Role::Search)] = kFaultCaptcha;
    // The item role combines captcha with chunked, to show that faults on one role add up.
    options.faults[static_cast<std::size_t>(Role::Item)] = kFaultCaptcha | kFaultChunked;
    auto server = Start(options);
    const WireReply search =
        Get(server->Port(Role::Search), "/search?q=" + Escaped(m_catalog.Categories()[0].word));
    ASSERT_EQ(search.status, 200);
    EXPECT_EQ(Title(search.body), G("安全验证"));
    EXPECT_TRUE(ScrapeSearchPage(search.body, "").rows.empty());
    const WireReply item = Get(server->Port(Role::Item), "/item.htm?id=" + m_catalog.Items()[0].id);
    EXPECT_EQ(item.Header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(Title(item.body), G("安全验证"));
    // Roles without faults are untouched.
    EXPECT_EQ(HttpSession::GetWithBody(" ", server->Host(Role::Status), path, LoopbackOptions()),
              plain);
}

TEST_F(MarketServerTest, ASlowRoleAnswersLateButComplete) {
    MarketOptions options;
    // Only the service role is slowed. Its stamp must still arrive complete, and no sooner than
    // 1.5 s after the request.
    options.faults[static_cast<std::size_t>(Role::Service)] = kFaultSlow;
    auto server = Start(options);
    const auto start = std::chrono::steady_clock::now();
    const std::string stamp = HttpSession::PostForm(" ", server->Host(Role::Service),
                                                    "/down/version.php", LoopbackOptions());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(stamp, "201203150000");
    EXPECT_GE(elapsed, std::chrono::milliseconds(1500)) << "the reply was not held back";
}

TEST_F(MarketServerTest, APriceOptionShowsTheItemAtThatPriceOnEveryPage) {
    // A listing of a search page that shows its price and pays cash-back.
    const CatalogItem* item = nullptr;
    std::string keyword;
    for (const Category& category : m_catalog.Categories()) {
        for (int i : m_catalog.Search(category.word).listings) {
            const CatalogItem& candidate = m_catalog.Items()[static_cast<std::size_t>(i)];
            // The item must have a price and an id and a positive rebate, so the override can be
            // seen on the search page, the item page and the rebate reply. The !item test keeps
            // the first such item found.
            if (!item && !(candidate.missing & (kFieldPrice | kFieldId)) &&
                ItemRebatePermille(candidate) > 0) {
                item = &candidate;
                keyword = category.word;
            }
        }
    }
    ASSERT_NE(item, nullptr);
    const std::string before = item->price;
    ASSERT_NE(before, "1234.50");
    MarketOptions options;
    std::string id, price;
    // "1234.5" is normalised to two decimals, "1234.50".
    ASSERT_TRUE(ParsePriceOption(item->id + "=1234.5", id, price));
    EXPECT_EQ(id, item->id);
    EXPECT_EQ(price, "1234.50");
    options.prices = {{id, price}};
    auto server = Start(options);

    const ResultSet page =
        ScrapeSearchPage(Get(server->Port(Role::Search), "/search?q=" + Escaped(keyword)).body, "");
    int rows = 0;
    for (const ItemRecord& row : page.rows) {
        if (row[kItemId] != item->id) continue;
        EXPECT_EQ(row[kPriceNumber], "1234.50");
        ++rows;
    }
    EXPECT_GT(rows, 0);
    const std::string itemPage = Get(server->Port(Role::Item), "/item.htm?id=" + item->id).body;
    EXPECT_NE(itemPage.find("1234.50"), std::string::npos);
    const std::string rebate = HttpSession::PostForm("ids=" + item->id, server->Host(Role::Service),
                                                     "/app/searchg.php", LoopbackOptions());
    EXPECT_NE(rebate.find("*1234.50*"), std::string::npos) << rebate;
    // The catalog the server was given is not changed.
    EXPECT_EQ(item->price, before);

    // An id the catalog does not hold is refused.
    options.prices = {{"99999999999", "1.00"}};
    options.stateDir = m_state.Path();
    MarketServer refused(options);
    EXPECT_FALSE(refused.Start());
    EXPECT_NE(refused.Error().find("99999999999"), std::string::npos) << refused.Error();

    struct Case {
        const char* text;
        const char* price;  // nullptr: refused
    } cases[] = {{"1=7", "7.00"},           {"1=0.05", "0.05"}, {"1=123456789.9", "123456789.90"},
                 {"1=1234567890", nullptr}, {"1=7.", nullptr},  {"1=.5", nullptr},
                 {"1=7.555", nullptr},      {"1=-7", nullptr},  {"1=7,50", nullptr},
                 {"=7", nullptr},           {"x1=7", nullptr},  {"17", nullptr}};
    for (const Case& c : cases) {
        std::string parsedId, parsedPrice;
        const bool parsed = ParsePriceOption(c.text, parsedId, parsedPrice);
        EXPECT_EQ(parsed, c.price != nullptr) << c.text;
        if (parsed && c.price) {
            EXPECT_EQ(parsedPrice, c.price) << c.text;
        }
    }
}

TEST_F(MarketServerTest, ListensOnlyOnLoopbackAndAPortBaseIsNotShared) {
    std::unique_ptr<MarketServer> server;
    int base = 0;
    // Five free ports in a row: start from one the kernel hands out.
    for (int attempt = 0; attempt < 20 && !server; ++attempt) {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(probe);
        base = ntohs(addr.sin_port);
        // base + 4 must still be a valid port, so any base above 65531 is skipped.
        if (base > 65535 - 4) continue;
        MarketOptions options;
        options.stateDir = m_state.Path();
        options.portBase = base;
        auto candidate = std::make_unique<MarketServer>(options);
        if (candidate->Start()) server = std::move(candidate);
    }
    ASSERT_TRUE(server) << "no five free ports in a row";
    std::vector<std::string> expected;
    for (int r = 0; r < kRoleCount; ++r) {
        // Roles are placed at base + r in role order.
        EXPECT_EQ(server->Port(static_cast<Role>(r)), base + r);
        expected.push_back(server->Host(static_cast<Role>(r)));
    }
    std::vector<std::string> listening = test_support::ListeningSockets(::getpid());
    std::sort(listening.begin(), listening.end());
    std::sort(expected.begin(), expected.end());
    // The sorted listening sockets of this process must equal the role hosts exactly: loopback
    // only, with no extra listener.
    EXPECT_EQ(listening, expected);

    // A second marketplace on the same ports is refused instead of sharing them.
    MarketOptions options;
    options.stateDir = m_state.Path();
    options.portBase = base;
    MarketServer second(options);
    // A second server on the same base must fail, name the base in its error, leave the first
    // server's listeners as they were, and not stop the first from answering.
    EXPECT_FALSE(second.Start());
    EXPECT_NE(second.Error().find(std::to_string(base)), std::string::npos) << second.Error();
    std::vector<std::string> after = test_support::ListeningSockets(::getpid());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, expected);
    EXPECT_EQ(Get(base, "/").status, 200);

    server->Stop();
    // After Stop, this process holds no listening socket.
    EXPECT_TRUE(test_support::ListeningSockets(::getpid()).empty());
}

}  // namespace
}  // namespace kelvo::market
