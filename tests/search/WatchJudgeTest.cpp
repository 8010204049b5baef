// SPDX-License-Identifier: GPL-3.0-or-later
// What a watch check makes of a paid price (drop, told or not), the ids the watch list takes,
// and the wording of the notifications of a round's drops.
#include <gtest/gtest.h>

#include <ctime>

#include "search/CheckRound.h"
#include "search/DropNotification.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

// Each row is judged on its own from the entry it lists, though each row's entry follows from the
// one before. A drop is a paid price below the last one, or a first check at or under the target.
// A drop is told only when there is no lowest yet or the paid price is below it. The last price
// becomes the paid one, and the lowest is the smaller of the two; for example, 27000 last and
// 25539 lowest with 26000 paid gives a drop that is not told, with last 26000 and lowest 25539.
TEST(WatchJudgeTest, ADropIsBelowTheLastCheckOrFirstAtTheTargetAndToldOncePerNewLow) {
    using Cents = std::optional<std::int64_t>;
    struct Case {
        const char* what;
        Cents target, last, lowest;  // the entry before the check
        Cents paid;                  // what the check saw
        bool drop, notify;
        Cents lastAfter, lowestAfter;
    };
    // An empty optional stands for "no price" or "no target" in any column.
    const Cents none;
    const Case cases[] = {
        {"first check", none, none, none, 29019, false, false, 29019, 29019},
        {"lower", none, 29019, 29019, 25539, true, true, 25539, 25539},
        {"unchanged", none, 25539, 25539, 25539, false, false, 25539, 25539},
        {"higher", none, 25539, 25539, 27000, false, false, 27000, 25539},
        {"lower, not a new low", none, 27000, 25539, 26000, true, false, 26000, 25539},
        {"lower than ever", none, 26000, 25539, 25000, true, true, 25000, 25000},
        {"first check at the target", 26000, none, none, 26000, true, true, 26000, 26000},
        {"first check above it", 26000, none, none, 26001, false, false, 26001, 26001},
        {"reaches the target", 26000, 27000, 27000, 25900, true, true, 25900, 25900},
        {"stays at the target", 26000, 25900, 25900, 25900, false, false, 25900, 25900},
        {"drops further", 26000, 25900, 25900, 25800, true, true, 25800, 25800},
        {"back above it", 26000, 25800, 25800, 26500, false, false, 26500, 25800},
        {"back below, no new low", 26000, 26500, 25800, 25950, true, false, 25950, 25800},
        {"no paid price", 26000, 25800, 25800, none, false, false, 25800, 25800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WatchEntry before;
        before.itemId = "12345678";
        before.title = "stored";
        before.targetCents = c.target;
        before.lastPaidCents = c.last;
        before.lowestPaidCents = c.lowest;
        WatchCheck check;
        check.itemId = before.itemId;
        check.paidCents = c.paid;
        WatchEntry after;
        JudgeCheck(check, before, after);
        EXPECT_EQ(check.drop, c.drop);
        EXPECT_EQ(check.notify, c.notify);
        // The check reports the last price as it was before the check, so a notice can show the
        // old price.
        EXPECT_EQ(check.previousPaidCents, c.last);
        EXPECT_EQ(after.lastPaidCents, c.lastAfter);
        EXPECT_EQ(after.lowestPaidCents, c.lowestAfter);
        EXPECT_EQ(after.targetCents, c.target);
        EXPECT_EQ(check.title, "stored");  // a check without a row keeps the stored title
    }
}

// Going by these cases, a bare id is 8 to 12 digits with nothing around it. A link needs its
// scheme and an `id=` parameter anywhere in its query, and it may have leading spaces and trailing
// words.
TEST(WatchJudgeTest, TheWatchListTakesAnItemIdOrAnItemLink) {
    const std::pair<const char*, const char*> cases[] = {
        {"12345678", "12345678"},
        {"123456789012", "123456789012"},
        {"1234567", ""},
        {"1234567890123", ""},
        {"12345678 ", ""},
        {"http://item.test/item.htm?id=87654321", "87654321"},
        {"  https://item.test/item.htm?spm=1&id=876543210&x=2 and words", "876543210"},
        {"http://item.test/item.htm?name=shoes", ""},
        {"item.test/item.htm?id=87654321", ""},  // no link without its scheme, as the address bar
        {"", ""},
    };
    for (const auto& [given, id] : cases) EXPECT_EQ(WatchItemIdOf(given), id) << given;
}

// Builds a check as JudgeCheck leaves it for a told drop, with the title in GBK as entries store
// it; a missing `previous` means no price was seen before.
WatchCheck Told(std::string id, std::string titleUtf8, std::int64_t paid,
                std::optional<std::int64_t> previous) {
    WatchCheck c;
    c.itemId = std::move(id);
    c.title = Utf8ToGbk(titleUtf8);
    c.paidCents = paid;
    c.previousPaidCents = previous;
    c.drop = c.notify = true;
    return c;
}

// Prices are shown from cents with two decimals, so 25539 becomes 255.39. A check with `notify`
// false gives no notice and its id is in no notice's list.
TEST(WatchJudgeTest, EachNewLowIsOneNotificationAndMoreThanThreeAreOne) {
    std::vector<WatchCheck> checks = {Told("11111111", "碎花连衣裙", 25539, 29019),
                                      Told("22222222", "双肩包", 9900, std::nullopt)};
    WatchCheck quiet = Told("33333333", "quiet", 100, 200);
    quiet.notify = false;  // a drop, but no new low
    checks.push_back(quiet);
    const std::vector<DropNotice> few = DropNotices(checks);
    ASSERT_EQ(few.size(), 2u);
    EXPECT_EQ(GbkToUtf8(few[0].summary), "降价提醒");
    EXPECT_EQ(GbkToUtf8(few[0].body), "碎花连衣裙\n到手价 ￥255.39（原 ￥290.19）");
    EXPECT_EQ(few[0].itemIds, std::vector<std::string>{"11111111"});
    EXPECT_EQ(GbkToUtf8(few[1].body), "双肩包\n到手价 ￥99.00");  // no price seen before

    checks.push_back(Told("44444444", "", 1000, 2000));  // no title yet: its id
    checks.push_back(Told("55555555", "第五件", 500, 600));
    // There are now four told checks, since `quiet` is still left out, so they fold into one
    // notice. It has a count line, the first three items each on one line, and an ellipsis line;
    // the fourth item appears only in `itemIds`.
    const std::vector<DropNotice> many = DropNotices(checks);
    ASSERT_EQ(many.size(), 1u);
    EXPECT_EQ(GbkToUtf8(many[0].summary), "降价提醒");
    EXPECT_EQ(GbkToUtf8(many[0].body),
              "4件商品降价\n"
              "碎花连衣裙 到手价 ￥255.39（原 ￥290.19）\n"
              "双肩包 到手价 ￥99.00\n"
              "44444444 到手价 ￥10.00（原 ￥20.00）\n"
              "……");
    EXPECT_EQ(many[0].itemIds,
              (std::vector<std::string>{"11111111", "22222222", "44444444", "55555555"}));

    // With no checks there are no notices at all.
    checks.clear();
    EXPECT_TRUE(DropNotices(checks).empty());
}

TEST(WatchJudgeTest, ABlockedRoundSaysUntilWhenTheChecksPause) {
    RoundReport report;
    report.end = RoundEnd::Blocked;
    // The pause start is built from local time through mktime, so the notice, which prints local
    // time, shows the same wall clock. A tm_isdst of -1 lets mktime decide daylight saving itself.
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 11;
    day.tm_mday = 13;
    day.tm_hour = 9;
    day.tm_min = 30;
    day.tm_isdst = -1;
    // The pause is a start and a length in seconds, so 09:30 plus 12 * 3600 ends at the 21:30 that
    // the body shows.
    report.pause = {static_cast<std::int64_t>(std::mktime(&day)), 12 * 3600};
    const std::optional<DropNotice> notice = BlockedRoundNotice(report);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(GbkToUtf8(notice->summary), "降价提醒");
    EXPECT_EQ(GbkToUtf8(notice->body), "检查被市场拦截，降价提醒暂停到 2026-12-13 21:30");
    EXPECT_TRUE(notice->itemIds.empty());
    // Every round end other than Blocked gives no notice; the cast names the failing value in the
    // message.
    for (const RoundEnd end : {RoundEnd::Done, RoundEnd::Paused, RoundEnd::Unsearchable,
                               RoundEnd::Busy, RoundEnd::Stopped, RoundEnd::StoreFailed}) {
        report.end = end;
        EXPECT_FALSE(BlockedRoundNotice(report).has_value()) << static_cast<int>(end);
    }
}

}  // namespace
}  // namespace kelvo
