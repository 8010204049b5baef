// SPDX-License-Identifier: GPL-3.0-or-later
// The enrichment: splitting replies, merging them into rows, and the three requests on the wire.
#include <gtest/gtest.h>

#include "search/Enrichment.h"
#include "support/RawHttpServer.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

using test_support::RawHttpServer;
using test_support::RawReply;
using test_support::RawRequest;

// One split: text is cut on sep, keepEmpty keeps empty pieces, and pieces is the expected output.
struct SplitCase {
    const char* text;
    const char* sep;
    bool keepEmpty;
    std::vector<std::string> pieces;
};

class SplitTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, Splits) {
    // The vector starts non-empty, so the test also proves SplitText replaces the old contents.
    // The return value must equal the number of pieces.
    std::vector<std::string> pieces{"stale"};
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitText(c.text, c.sep, pieces, c.keepEmpty), static_cast<int>(c.pieces.size()));
    EXPECT_EQ(pieces, c.pieces);
}

// "  a ; b\r\n" gives "a " and "b": the blanks before the first piece and the final CR LF go,
// while the space before the separator stays. Text that is only whitespace gives no pieces, an
// empty separator gives the whole text as one piece, and a separator may be longer than one byte.
INSTANTIATE_TEST_SUITE_P(Cases, SplitTextTest,
                         ::testing::Values(SplitCase{"a;b;c", ";", false, {"a", "b", "c"}},
                                           SplitCase{"  a ; b\r\n", ";", false, {"a ", "b"}},
                                           SplitCase{";a;;b;", ";", false, {"a", "b"}},
                                           SplitCase{";a;;b;", ";", true, {"", "a", "", "b", ""}},
                                           SplitCase{" \t\r\n", ";", false, {}},
                                           SplitCase{"a;b", "", false, {"a;b"}},
                                           SplitCase{"x@@y", "@@", false, {"x", "y"}}));

// Builds records with only the item id, price and shop id cells set, so every other cell starts
// empty.
std::vector<ItemRecord> Rows(std::initializer_list<std::array<const char*, 3>> idPriceShop) {
    std::vector<ItemRecord> rows;
    for (const auto& [id, price, shop] : idPriceShop) {
        ItemRecord r;
        r[kItemId] = id;
        r[kPriceNumber] = price;
        r[kShopUserId] = shop;
        rows.push_back(r);
    }
    return rows;
}

// Pieces are separated by "@" and hold id*link*price*text. A piece applies only to a row whose id
// matches and whose price string is identical, so "25.0" does not take the "25.00" rebate. A piece
// with an unknown id, or with too few fields like "12345678*short", changes nothing.
TEST(EnrichmentTest, ItemRebateNeedsIdAndExactPrice) {
    auto rows = Rows({{"12345678", "25.00", "1"}, {"12345678", "25.0", "1"}});
    MergeItemRebates(rows, "12345678*L1*25.00*R1@99999999*L9*1.00*R9@12345678*short");
    EXPECT_EQ(rows[0][kRebateText], "R1");
    EXPECT_EQ(rows[0][kReturnLink], "L1");
    EXPECT_EQ(rows[1][kRebateText], "");
    MergeItemRebates(rows, "12345678*L2*25.00*R2");  // a later piece overwrites
    EXPECT_EQ(rows[0][kRebateText], "R2");
}

// Shop pieces are shop*link*rate. Row 0 takes the first piece for shop 777, so its estimate is
// 25.00 × 10% = 2.50 behind a GBK label, not the later 50. A price that is not a number gives
// 0.00, and the lone "12" piece is skipped.
TEST(EnrichmentTest, ShopRebateIsAnEstimateUnlessTheItemHasOne) {
    auto rows = Rows({{"1", "25.00", "777"}, {"2", "25.00", "777"}, {"3", "abc", "777"}});
    rows[1][kRebateText] = "R";
    MergeShopRebates(rows, "777*L2*10@777*L3*50@12");
    EXPECT_EQ(rows[0][kRebateText], Utf8ToGbk("约:2.50"));
    EXPECT_EQ(rows[0][kReturnRate], "10");
    EXPECT_EQ(rows[0][kReturnLink], "L2");
    EXPECT_EQ(rows[1][kRebateText], "R");  // the item rebate wins
    EXPECT_EQ(rows[2][kRebateText], Utf8ToGbk("约:0.00"));
}

// The row's cells hold "err" too, so an error reply cannot match a row by accident.
TEST(EnrichmentTest, ServiceSaysNothing) {
    for (const char* reply : {"", "err", "error"}) {
        auto rows = Rows({{"err", "err", "err"}});
        MergeItemRebates(rows, reply);
        MergeShopRebates(rows, reply);
        EXPECT_EQ(rows[0][kRebateText], "") << reply;
    }
}

// Whether a reply reads as the service's: an empty one (nothing for these ids) does; the
// service's error and what is not its reply (a page, compressed bytes) do not.
TEST(EnrichmentTest, RebateMergesSayWhetherTheReplyReads) {
    // Each reply is paired with whether MergeItemRebates accepts it as the service's own reply.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"11111111*http://l/1*9.90*R1", true},
        {"555*http://l/s*2", false},  // three fields: a shop piece is no item piece
        {"err", false},
        {"error", false},
        {"<html><title>login</title></html>", false},
        {"\x1f\x8b\x08\x00", false},
    };
    for (const auto& [reply, reads] : cases) {
        auto rows = Rows({{"11111111", "9.90", "555"}});
        EXPECT_EQ(MergeItemRebates(rows, reply), reads) << reply;
    }
    auto rows = Rows({{"11111111", "9.90", "555"}});
    EXPECT_TRUE(MergeShopRebates(rows, "555*http://l/s*2"));
    EXPECT_TRUE(MergeShopRebates(rows, ""));
    EXPECT_FALSE(MergeShopRebates(rows, "err"));
    EXPECT_FALSE(MergeShopRebates(rows, "<html></html>"));

    // MergeSellerStatus returns how many rows it set, not a yes-or-no answer. Here an empty reply
    // counts 0, while the rebate merges accept an empty reply.
    ResultSet rs;
    rs.rows = Rows({{"1", "", ""}, {"2", "", ""}});
    rs.nickRows = {0, 1};
    EXPECT_EQ(MergeSellerStatus(rs, "a:1;b:0"), 2);
    EXPECT_EQ(MergeSellerStatus(rs, "<html></html>"), 0);
    EXPECT_EQ(MergeSellerStatus(rs, ""), 0);
}

// Every service that gave no usable answer is reported once, with why; a missing service host
// is no failure, and neither is a reply that merely carries nothing.
TEST(EnrichmentTest, ReportsTheServicesThatGaveNoUsableAnswer) {
    test_support::ClearProxyEnvironment();
    // Status code and reply for the seller-status host, then the code and item and shop replies
    // for the service host, whether that host is given at all, and the failures expected in order.
    struct Case {
        int statusCode;
        const char* statusReply;
        int serviceCode;
        const char* itemReply;
        const char* shopReply;
        bool withService;
        std::vector<EnrichmentFailure> failures;
    };
    using enum EnrichmentService;
    // FetchFailure::None marks a fetch that succeeded but whose reply did not read. When both
    // hosts answer 404, the seller-status failure comes before the cash-back failure.
    const Case cases[] = {
        {200, "x:1", 200, "", "", true, {}},
        {200, "x:0", 200, "11111111*l*9.90*R1", "555*l*2", true, {}},
        {404, "no", 200, "", "", true, {{SellerStatus, FetchFailure::HttpStatus}}},
        {200, "<html>busy</html>", 200, "", "", true, {{SellerStatus, FetchFailure::None}}},
        {200, "x:1", 200, "err", "err", true, {{CashBack, FetchFailure::None}}},
        {200, "x:1", 200, "", "err", true, {{CashBack, FetchFailure::None}}},
        {200, "x:1", 500, "", "", true, {{CashBack, FetchFailure::HttpStatus}}},
        {200, "x:1", 500, "", "", false, {}},  // no service host: no cash-back is asked for
        {404,
         "",
         404,
         "",
         "",
         true,
         {{SellerStatus, FetchFailure::HttpStatus}, {CashBack, FetchFailure::HttpStatus}}},
    };
    for (const Case& c : cases) {
        // One server stands in for both hosts and sends each request by its target. Every other
        // target is answered with the shop reply.
        RawHttpServer server([&](const RawRequest& r) {
            if (r.target.starts_with("/muliuserstatus.aw"))
                return RawReply::Http(c.statusCode, c.statusReply);
            const bool item = r.target == "/app/searchg.php";
            return RawReply::Http(c.serviceCode, item ? c.itemReply : c.shopReply);
        });
        Endpoints endpoints;
        endpoints.statusHost = server.HostPort();
        endpoints.serviceHost = c.withService ? server.HostPort() : "";
        ResultSet rs;
        rs.rows = Rows({{"11111111", "9.90", "555"}});
        rs.itemIdList = "ids=11111111";
        rs.shopIdList = "ids=555";
        rs.nickList = "x";
        rs.nickRows = {0};
        HttpOptions http;
        // Bounding the connect and stall times makes an unanswered request fail the case instead
        // of hanging it.
        http.connectTimeout = http.stallTimeout = std::chrono::seconds(5);
        EXPECT_EQ(EnrichResults(rs, endpoints, http), c.failures)
            << c.statusReply << " / " << c.itemReply << " / " << c.shopReply;
    }

    // A spent budget: the requests that did not go are timed out.
    Endpoints endpoints;
    // With a zero budget no request is sent, so this address never has to answer. Each service is
    // reported as TimedOut, seller status first.
    endpoints.statusHost = endpoints.serviceHost = "127.0.0.1:9";
    ResultSet rs;
    rs.rows = Rows({{"11111111", "9.90", "555"}});
    rs.nickRows = {0};
    EXPECT_EQ(EnrichResults(rs, endpoints, {}, std::chrono::milliseconds(0)),
              (std::vector<EnrichmentFailure>{{SellerStatus, FetchFailure::TimedOut},
                                              {CashBack, FetchFailure::TimedOut}}));
    // Stopped: the search is being dropped, nothing is reported.
    HttpOptions stopped;
    // stopRequested is a callable, and this one reports a stop from the start.
    stopped.stopRequested = [] { return true; };
    EXPECT_TRUE(EnrichResults(rs, endpoints, stopped).empty());
}

// nickRows maps each nickname piece, in order, to its row, with -1 for none. "a:1" sets row 0,
// "b:1" maps to -1 and is dropped, and "c:0" sets row 1. Row 2 gets no piece.
TEST(EnrichmentTest, StatusFlagsLandOnTheRowsOfTheirSellers) {
    ResultSet rs;
    rs.rows = Rows({{"1", "", ""}, {"2", "", ""}, {"3", "", ""}});
    rs.nickRows = {0, -1, 1};  // the second nickname came from a block without an item id
    MergeSellerStatus(rs, "a:1;b:1;c:0");
    EXPECT_EQ(rs.rows[0][kOnlineFlag], "1");
    EXPECT_EQ(rs.rows[1][kOnlineFlag], "0");
    EXPECT_EQ(rs.rows[2][kOnlineFlag], "");  // fewer pieces than rows: drawn offline

    // A reply that begins with the service's error message leaves every flag unset.
    ResultSet ignored;
    ignored.rows = Rows({{"1", "", ""}});
    ignored.nickRows = {0};
    MergeSellerStatus(ignored, "error: user_id missing;1");
    EXPECT_EQ(ignored.rows[0][kOnlineFlag], "");
}

// One server serves both hosts. The shop reply is "err" while the item reply reads, so the
// cash-back failure is reported even though item rebates merged.
TEST(EnrichmentTest, SendsTheThreeRequestsAndMergesTheReplies) {
    test_support::ClearProxyEnvironment();
    RawHttpServer server([](const RawRequest& r) {
        if (r.target.starts_with("/muliuserstatus.aw")) return RawReply::Http(200, "x:1;y:0");
        if (r.target == "/app/searchg.php")
            return RawReply::Http(200, "11111111*http://l/1*9.90*R1");
        if (r.target == "/app/searchs.php") return RawReply::Http(200, "err");
        return RawReply::Http(404, "no");
    });
    Endpoints endpoints;
    endpoints.statusHost = endpoints.serviceHost = server.HostPort();
    ResultSet rs;
    rs.rows = Rows({{"11111111", "9.90", "555"}, {"22222222", "1.00", "555"}});
    rs.itemIdList = "ids=11111111,22222222";
    rs.shopIdList = "ids=555,555";
    // A GBK nickname list holding a non-ASCII character, a space and "#", to show how the status
    // request encodes it.
    rs.nickList = Utf8ToGbk("x中;y #");
    rs.nickRows = {0, 1};
    HttpOptions http;
    http.connectTimeout = http.stallTimeout = std::chrono::seconds(5);
    const std::vector<EnrichmentFailure> failures = EnrichResults(rs, endpoints, http);

    // Waiting makes sure all three requests are recorded before they are read. They arrive as
    // status, then item, then shop.
    ASSERT_TRUE(server.WaitForRequests(3, std::chrono::seconds(10)));
    const std::vector<RawRequest> requests = server.Requests();
    EXPECT_EQ(requests[0].method, "GET");
    // Every nickname byte is percent-encoded, even the ASCII letters ("x" becomes %78). The
    // Chinese character appears as its UTF-8 bytes, matching charset=utf-8, and the ";" separators
    // stay literal.
    EXPECT_EQ(requests[0].target,
              "/muliuserstatus.aw?beginnum=0&site=cntaobao&charset=utf-8&uids="
              "%78%E4%B8%AD;%79%20%23");
    // The status GET still carries a body of one space.
    EXPECT_EQ(requests[0].body, " ");
    EXPECT_EQ(requests[1].body, "ids=11111111,22222222");
    EXPECT_EQ(requests[2].target, "/app/searchs.php");
    EXPECT_EQ(requests[2].body, "ids=555,555");
    EXPECT_EQ(rs.rows[0][kOnlineFlag], "1");
    EXPECT_EQ(rs.rows[1][kOnlineFlag], "0");
    EXPECT_EQ(rs.rows[0][kRebateText], "R1");
    EXPECT_EQ(rs.rows[1][kRebateText], "");  // the shop reply was "err"
    EXPECT_EQ(failures,
              (std::vector<EnrichmentFailure>{{EnrichmentService::CashBack, FetchFailure::None}}));
}

}  // namespace
}  // namespace kelvo
