// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the marketplace's short replies: query texts, the seller-status reply (with the
// client's 2048-byte path cut) and the rebate replies, against the catalog.
#include "market/MarketReplies.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "MarketTestSupport.h"
#include "market/MarketText.h"
#include "net/Endpoints.h"
#include "net/HttpSession.h"
#include "text/TextCodec.h"

namespace kelvo::market {
namespace {

using test_support::Split;

// Converts a UTF-8 literal into the GBK bytes that the marketplace compares against.
std::string G(std::string_view utf8) { return Utf8ToGbk(utf8); }

// Percent-escapes every byte as given, so GBK or UTF-8 input can be escaped alike.
std::string Escaped(std::string_view bytes) {
    std::string out;
    AppendPercentEscaped(out, bytes);
    return out;
}

// Sellers of the default catalog with Chinese nicknames, online and offline ones mixed.
std::vector<std::string> ChineseNicks(std::size_t count) {
    std::vector<std::string> nicks;
    for (const Seller& s : DefaultCatalog().Sellers()) {
        // A first byte of 0x81 or above picks nicknames that begin with a non-ASCII character. The
        // loop still visits every seller but adds none once count is reached.
        if (static_cast<unsigned char>(s.nick[0]) >= 0x81 && nicks.size() < count)
            nicks.push_back(s.nick);
    }
    return nicks;
}

// RawQueryValue returns the undecoded value of the last parameter with exactly that name. xq and
// qq do not match, a bare "q" gives an empty value, a target without a query gives nullopt, and
// escapes and '+' come back as sent.
TEST(QueryText, TheRawValueIsTheLastParameterOfThatName) {
    struct Case {
        const char* target;
        std::optional<std::string> q;
    } cases[] = {
        {"/search?tab=coefp&q=abc", "abc"},
        {"/search?q=a&style=list", "a"},
        {"/search?q=a&q=b", "b"},
        {"/search?xq=a&qq=b", std::nullopt},
        {"/search?q=", ""},
        {"/search?q", ""},
        {"/search", std::nullopt},
        {"/search?q=%C1%AC+x", "%C1%AC+x"},
    };
    for (const Case& c : cases) {
        const auto v = RawQueryValue(c.target, "q");
        // Converts the string_view result to an owning optional so it can be compared with the
        // expected case.
        EXPECT_EQ(v ? std::optional<std::string>(std::string(*v)) : std::nullopt, c.q) << c.target;
    }
}

// DecodeKeyword must turn raw GBK, escaped GBK and escaped UTF-8 alike into GBK bytes. It also
// turns a form's '+' into a space, drops control bytes and cuts at kMaxKeywordBytes.
TEST(QueryText, KeywordsArriveRawOrEscapedInGbkOrUtf8) {
    const std::string dress = G("连衣裙");
    struct Case {
        std::string raw;
        std::string keyword;
    } cases[] = {
        {dress, dress},                                                        // raw GBK bytes
        {Escaped(dress), dress},                                               // escaped GBK
        {Escaped("连衣裙"), dress},                                            // escaped UTF-8
        {Escaped(dress) + "+" + Escaped(G("韩版")), dress + " " + G("韩版")},  // a form's '+'
        {"a%20b", "a b"},
        {"%01ab%0D%0A", "ab"},  // control bytes go
        {std::string(300, 'a'), std::string(kMaxKeywordBytes, 'a')},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeKeyword(c.raw), c.keyword) << c.raw;

    // A long Chinese keyword is cut on a character boundary.
    std::string longDress;
    // Fifty copies of a three-character GBK word give 300 bytes of two-byte characters, which is
    // more than the cut.
    for (int i = 0; i < 50; ++i) longDress += dress;
    const std::string cut = DecodeKeyword(Escaped(longDress));
    // With only two-byte characters the cut must end on an even length. If the limit were 255, the
    // result would be 254 bytes rather than leaving half a character.
    EXPECT_EQ(cut.size(), kMaxKeywordBytes - kMaxKeywordBytes % 2);
    // Getting the same bytes back from the round trip shows that no broken character was left at
    // the end of the cut.
    EXPECT_EQ(AcpRoundTrip(cut), cut);
}

// The nicknames are joined with ';', UTF-8 escaped and put into the status path. The reply must
// hold one piece per nickname in the same order, whose last byte is '1' exactly when
// IsSellerOnline holds.
TEST(SellerStatus, OnePiecePerNicknameInOrderWithAStableOnlineFlag) {
    const StatusService service(DefaultCatalog());
    std::vector<std::string> nicks = ChineseNicks(30);
    // The empty nickname at index 5 must still get its own piece, so the pieces after it stay
    // aligned with their nicknames.
    nicks.insert(nicks.begin() + 5, "");  // a listing whose nickname was empty keeps its place
    nicks.push_back("plain_ascii#nick");
    std::string list;
    for (std::size_t i = 0; i < nicks.size(); ++i) list += (i ? ";" : "") + nicks[i];
    const std::string reply = service.Reply(Endpoints::StatusPath(Utf8PercentEscape(list)));

    const std::vector<std::string> pieces = Split(reply, ';');
    ASSERT_EQ(pieces.size(), nicks.size()) << reply;
    // Collecting both boolean values shows the list really mixes online and offline sellers.
    std::set<bool> seen;
    for (std::size_t i = 0; i < nicks.size(); ++i) {
        ASSERT_FALSE(pieces[i].empty());
        EXPECT_EQ(pieces[i].back() == '1', IsSellerOnline(nicks[i])) << i;
        seen.insert(IsSellerOnline(nicks[i]));
    }
    EXPECT_EQ(seen.size(), 2u) << "online and offline sellers both occur";
    // Asking again must give the same bytes, so the online flag is fixed per nickname rather than
    // drawn anew.
    EXPECT_EQ(service.Reply(Endpoints::StatusPath(Utf8PercentEscape(list))), reply);
}

TEST(SellerStatus, MalformedRequestsComplainAboutUserIdAndAnEmptyListGetsNothing) {
    const StatusService service(DefaultCatalog());
    // The cases are: no query at all, a query without a uids parameter, and a wrongly named xuids
    // parameter. Each reply must mention user_id, while a present but empty list gets an empty
    // reply.
    for (const char* target : {"/muliuserstatus.aw", "/muliuserstatus.aw?beginnum=0&site=cntaobao",
                               "/muliuserstatus.aw?xuids=abc"})
        EXPECT_NE(service.Reply(target).find("user_id"), std::string::npos) << target;
    EXPECT_EQ(service.Reply(Endpoints::StatusPath("")), "");
}

TEST(SellerStatus, ANicknameCutByThePathLimitGetsNoPiece) {
    const StatusService service(DefaultCatalog());
    const std::vector<std::string> nicks = ChineseNicks(2);
    const std::string first = Utf8PercentEscape(nicks[0]);
    const std::string second = Utf8PercentEscape(nicks[1]);  // "%E5%B0%8F..."
    // Nine escaped bytes are at least one three-byte UTF-8 character, so cuts at 4 to 8 fall
    // inside the second nickname's first character.
    ASSERT_GE(second.size(), 9u);
    struct Case {
        std::string tail;
        std::size_t pieces;
    } cases[] = {
        {second, 2},
        {second.substr(0, 8), 1},  // inside the last escape: "%E5%B0%8"
        {second.substr(0, 7), 1},  // "%E5%B0%"
        {second.substr(0, 6), 1},  // a complete escape, an incomplete UTF-8 character
        {second.substr(0, 4), 1},  // "%E5%"
    };
    for (const Case& c : cases) {
        const std::string reply = service.Reply(Endpoints::StatusPath(first + ";" + c.tail));
        EXPECT_EQ(Split(reply, ';').size(), c.pieces) << c.tail << " -> " << reply;
    }

    // At the client's cut a complete character may still end a cut nickname: only a known
    // seller's whole nickname counts there.
    ASSERT_TRUE(service.IsKnownNick(nicks[1]));
    std::string list;
    // Copies of the first nickname are added until 9 more bytes would reach the client's limit.
    // Adding the second nickname, which is at least 9 bytes, then reaches or passes the limit, as
    // asserted below.
    while (Endpoints::StatusPath(list).size() + 9 < HttpSession::kMaxGetPathLength)
        list += first + ";";
    const std::string whole = Endpoints::StatusPath(list + second);
    ASSERT_GE(whole.size(), HttpSession::kMaxGetPathLength);
    // The list ends with ';', so Split yields a trailing empty element. That element stands in the
    // count for the last nickname appended after it.
    const std::size_t sent = Split(list, ';').size();  // the whole ones before, plus the last
    // The second nickname belongs to a known seller and ends at the limit, so it still counts as
    // whole and gets a piece.
    EXPECT_EQ(Split(service.Reply(whole), ';').size(), sent);
    // The first character of the last nickname alone is not a seller's nickname.
    const std::string cutAtCharacter = Endpoints::StatusPath(list + second.substr(0, 9));
    ASSERT_FALSE(service.IsKnownNick(nicks[1].substr(0, 2)));
    // An unknown fragment at the cut gets no piece, giving one piece fewer than before.
    EXPECT_EQ(Split(service.Reply(cutAtCharacter), ';').size(), sent - 1);
}

TEST(Rebates, AMalformedBodyAnswersErrAndAnEmptyListNothing) {
    const Catalog& catalog = DefaultCatalog();
    // Anything other than "ids=" followed by comma-separated decimal digits answers "err". The
    // cases are: an empty body, the wrong name, letters, ';', a sign, a space, and a 21-digit
    // number.
    for (const char* body : {"", " ", "id=1", "ids=12a", "ids=1;2", "ids=-5", "ids=1 2",
                             "ids=123456789012345678901"}) {
        EXPECT_EQ(ItemRebateReply(catalog, body, "h"), "err") << body;
        EXPECT_EQ(ShopRebateReply(catalog, body, "h"), "err") << body;
    }
    // Empty lists, and ids that are not catalog items, parse correctly but produce no pieces, so
    // the reply is empty.
    for (const char* body : {"ids=", "ids=,", "ids=1,2,3"}) {
        EXPECT_EQ(ItemRebateReply(catalog, body, "h"), "") << body;
        EXPECT_EQ(ShopRebateReply(catalog, body, "h"), "") << body;
    }
    std::string tooMany = "ids=1";
    // The loop builds kMaxRebateIds + 1 ids in total, which is one over the limit and must be
    // refused.
    for (std::size_t i = 0; i < kMaxRebateIds; ++i) tooMany += ",1";
    EXPECT_EQ(ItemRebateReply(catalog, tooMany, "h"), "err");
}

TEST(Rebates, ItemPiecesNameTheListedPriceAndAnAmountThatFitsIt) {
    const Catalog& catalog = DefaultCatalog();
    const SearchResult result = catalog.Search(catalog.Categories()[0].word);
    std::string body = "ids=";
    std::set<std::string> asked;
    // The search page repeats a listing, so its id is sent twice. The asked set removes the
    // duplicate, and the check on answered then demands a single piece per item.
    for (int i : result.listings) {  // the page's ids, its repeated listing included
        body += catalog.Items()[static_cast<std::size_t>(i)].id + ",";
        asked.insert(catalog.Items()[static_cast<std::size_t>(i)].id);
    }
    body += "99999999";  // not an item
    const std::string reply = ItemRebateReply(catalog, body, "127.0.0.1:9");

    std::set<std::string> answered;
    for (const std::string& piece : Split(reply, '@')) {
        // Each item piece is id*link*price*amount, and pieces are separated by '@'.
        const std::vector<std::string> f = Split(piece, '*');
        ASSERT_EQ(f.size(), 4u) << piece;
        const CatalogItem* item = catalog.FindItem(f[0]);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(asked.count(f[0]));
        EXPECT_TRUE(answered.insert(f[0]).second) << "one piece per item: " << f[0];
        // The link is built from the host argument and the item id.
        EXPECT_EQ(f[1], "http://127.0.0.1:9/go.php?id=" + item->id);
        EXPECT_EQ(f[2], item->price);
        EXPECT_EQ(f[3], ItemRebateText(*item));
        const double price = std::stod(item->price), amount = std::stod(f[3]);
        // The amount is price times permille over 1000, rounded to cents, hence the 0.006
        // tolerance. For example, 100.00 at 25 permille gives 2.50.
        EXPECT_NEAR(amount, price * ItemRebatePermille(*item) / 1000.0, 0.006);
        EXPECT_GT(amount, 0);
    }
    std::size_t paying = 0;
    // Only items with a positive permille get a piece. The page must hold both paying and
    // non-paying items so that the filter is exercised.
    for (const std::string& id : asked) paying += ItemRebatePermille(*catalog.FindItem(id)) > 0;
    EXPECT_EQ(answered.size(), paying);
    EXPECT_GT(paying, 0u);
    EXPECT_LT(paying, asked.size());

    // Commas escaped as a form would escape them are read the same.
    std::string escaped = body;
    // Replacing each comma with %2C, as a form would send it, must give a reply identical to the
    // plain one.
    for (std::size_t at; (at = escaped.find(',')) != std::string::npos;)
        escaped.replace(at, 1, "%2C");
    EXPECT_EQ(ItemRebateReply(catalog, escaped, "127.0.0.1:9"), reply);
}

TEST(Rebates, ShopPiecesCarryARateForTheShopsThatPay) {
    const Catalog& catalog = DefaultCatalog();
    std::string body = "ids=";
    // Every seller's shop id is asked for. Pieces are expected only for sellers whose
    // ShopRebateRate is non-empty, each as shopId*link*rate.
    for (const Seller& s : catalog.Sellers()) body += s.shopId + ",";
    const std::string reply = ShopRebateReply(catalog, body, "svc");
    std::size_t paying = 0;
    for (const Seller& s : catalog.Sellers()) paying += !ShopRebateRate(s).empty();
    const std::vector<std::string> pieces = Split(reply, '@');
    ASSERT_EQ(pieces.size(), paying);
    EXPECT_GT(paying, 0u);
    EXPECT_LT(paying, catalog.Sellers().size());
    for (const std::string& piece : pieces) {
        const std::vector<std::string> f = Split(piece, '*');
        ASSERT_EQ(f.size(), 3u) << piece;
        EXPECT_EQ(f[1], "http://svc/go.php?shop=" + f[0]);
        double rate = 0;
        // from_chars must consume the whole field, so a rate such as "1.5x" fails even though it
        // begins with a number.
        const auto [end, ec] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), rate);
        EXPECT_TRUE(ec == std::errc() && end == f[2].data() + f[2].size() && rate > 0) << f[2];
    }
}

}  // namespace
}  // namespace kelvo::market
