// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli watch: the watch list from the command line. `add` and `remove` change the list in
// the data directory, `list` prints it, and `check` runs one round over it (CheckRound) and, with
// --notify, tells the desktop of the drops (DropNotices through DesktopNotifier). How each exits
// is in the command's help.
#include <cstdio>
#include <ctime>
#include <string>

#include "Arguments.h"
#include "Commands.h"
#include "DesktopNotifier.h"
#include "RowPrinter.h"
#include "data/DataDirectory.h"
#include "data/PriceHistory.h"
#include "data/WatchList.h"
#include "search/CheckRound.h"
#include "search/DropNotification.h"
#include "search/PaidPrice.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

namespace {

// Names the command in every usage error and in the help that RunWatch prints.
constexpr std::string_view kCommand = "watch";

// An absent price becomes empty text. The table turns that into "-" through OrDash.
std::string Money(const std::optional<std::int64_t>& cents) {
    return cents ? FormatCents(*cents) : std::string();
}

std::string OrDash(const std::string& text) { return text.empty() ? std::string("-") : text; }

// A JSON string, or null when empty.
void AppendJsonText(std::string& json, const std::string& utf8) {
    if (utf8.empty()) {
        json += "null";
    } else {
        AppendJsonString(json, utf8);
    }
}

// "2026-12-13 23:10": a moment as the messages name it.
std::string LocalTime(std::int64_t when) {
    // localtime_r is the POSIX reentrant form. The 32-byte buffer holds the 16 characters this
    // format yields for a four-digit year, plus the terminating NUL.
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string Hours(std::int64_t seconds) {
    // Whole hours are truncated, and under an hour the value is shown in minutes. For example,
    // 5400 s gives "1 h" and 1800 s gives "30 min".
    const std::int64_t hours = seconds / 3600;
    return hours > 0 ? std::to_string(hours) + " h" : std::to_string(seconds / 60) + " min";
}

// The item id of an ITEM-LINK|ITEM-ID operand, or the usage error's status.
std::optional<std::string> ItemIdOperand(const std::string& operand, int& status) {
    // The operand is turned into GBK before the id is looked for. `status` is written only on
    // failure, so callers preset it.
    std::string id = WatchItemIdOf(Utf8ToGbk(operand));
    if (id.empty()) {
        status = UsageError(kCommand, "'" + operand +
                                          "' holds no item id (an item link with id= and 8 to "
                                          "12 digits, or those digits alone)");
        return std::nullopt;
    }
    return id;
}

int RunAdd(int argc, char** argv) {
    static constexpr OptionSpec kOptions[] = {{"--below", "PRICE"}};
    static constexpr Syntax kSyntax{kCommand, kOptions, "ITEM-LINK|ITEM-ID",
                                    1,        1,        "one item at a time"};
    Arguments args;
    // A non-negative status means ReadArguments already finished the command, through help or a
    // usage error, and the command ends with that status.
    if (const int status = ReadArguments(kSyntax, argc, argv, args); status >= 0) return status;
    int status = kExitUsage;
    const std::optional<std::string> itemId = ItemIdOperand(args.operands[0], status);
    if (!itemId) return status;
    std::optional<std::int64_t> target;
    if (const std::optional<std::string> below = args.Value("--below")) {
        // Zero is accepted as a target; only unparsable or negative amounts are refused.
        target = ParseCents(*below);
        if (!target || *target < 0)
            return UsageError(kCommand, "invalid value '" + *below +
                                            "' for --below (a paid price in yuan, like 255.39)");
    }
    // Adding creates the data directory when it is missing. Remove and list only look it up, since
    // without it there is nothing to change or read.
    const std::filesystem::path dataDirectory = EnsureDataDirectory();
    if (dataDirectory.empty()) {
        std::fputs("kelvo-cli: cannot create the data directory\n", stderr);
        return kExitNothing;
    }
    WatchList list(dataDirectory);
    // The entry starts with an empty title and today's history day. An absent target means any
    // lower paid price, as the message below says.
    const WatchAddResult added = list.Add(*itemId, "", HistoryDay(std::time(nullptr)), target);
    if (added == WatchAddResult::Failed) {
        std::fprintf(stderr, "kelvo-cli: cannot add to the watch list %s%s%s\n",
                     list.File().c_str(), list.LastError().empty() ? "" : ": ",
                     list.LastError().c_str());
        return kExitNothing;
    }
    const std::string targetText =
        target ? "a paid price of " + FormatCents(*target) + " or less" : "any lower paid price";
    // Any result other than Added and Failed is reported as an update of an entry already on the
    // list.
    std::printf("%s item %s: watching for %s\n",
                added == WatchAddResult::Added ? "added" : "updated", itemId->c_str(),
                targetText.c_str());
    return kExitOk;
}

int RunRemove(int argc, char** argv) {
    static constexpr Syntax kSyntax{kCommand, {}, "ITEM-ID", 1, 1, "one item at a time"};
    Arguments args;
    if (const int status = ReadArguments(kSyntax, argc, argv, args); status >= 0) return status;
    int status = kExitUsage;
    const std::optional<std::string> itemId = ItemIdOperand(args.operands[0], status);
    if (!itemId) return status;
    const std::filesystem::path dataDirectory = DataDirectory();
    if (dataDirectory.empty()) {
        std::fputs("kelvo-cli: no data directory (set KELVO_DATA_DIR or HOME)\n", stderr);
        return kExitNothing;
    }
    WatchList list(dataDirectory);
    switch (list.Remove(*itemId)) {
        case WatchRemoveResult::Removed:
            std::printf("removed item %s\n", itemId->c_str());
            return kExitOk;
        case WatchRemoveResult::Unknown:
            std::fprintf(stderr, "kelvo-cli: item %s is not on the watch list\n", itemId->c_str());
            return kExitNothing;
        case WatchRemoveResult::Failed:
            // Failed shares the error line after the switch with any result not handled above.
            break;
    }
    std::fprintf(stderr, "kelvo-cli: cannot change the watch list %s%s%s\n", list.File().c_str(),
                 list.LastError().empty() ? "" : ": ", list.LastError().c_str());
    return kExitNothing;
}

// Each object goes on its own line, and an empty list prints {"watches": []}. Titles are kept in
// GBK and become UTF-8 here; empty fields become null.
void PrintListJson(const std::vector<WatchEntry>& entries) {
    std::string json = "{\"watches\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const WatchEntry& e = entries[i];
        json += i ? ",\n  {" : "\n  {";
        json += "\"itemId\": ";
        AppendJsonString(json, e.itemId);
        json += ", \"title\": ";
        AppendJsonText(json, GbkToUtf8(e.title));
        json += ", \"targetPrice\": ";
        AppendJsonNumber(json, Money(e.targetCents));
        json += ", \"lastPaidPrice\": ";
        AppendJsonNumber(json, Money(e.lastPaidCents));
        json += ", \"lastCheckedDay\": ";
        AppendJsonText(json, e.checkedDay);
        json += ", \"lastOutcome\": ";
        AppendJsonText(json, e.outcome ? std::string(WatchOutcomeName(*e.outcome)) : "");
        json += '}';
    }
    json += entries.empty() ? "]}\n" : "\n]}\n";
    std::fputs(json.c_str(), stdout);
}

void PrintListTable(const std::vector<WatchEntry>& entries) {
    // The printf widths count bytes, not terminal columns. The title comes last so that its width
    // cannot shift the other columns.
    std::printf("%-13s %-10s %-10s %-11s %-8s %s\n", "item", "target", "last paid", "checked",
                "outcome", "title");
    for (const WatchEntry& e : entries) {
        std::printf("%-13s %-10s %-10s %-11s %-8s %s\n", e.itemId.c_str(),
                    OrDash(Money(e.targetCents)).c_str(), OrDash(Money(e.lastPaidCents)).c_str(),
                    OrDash(e.checkedDay).c_str(),
                    e.outcome ? std::string(WatchOutcomeName(*e.outcome)).c_str() : "-",
                    OrDash(GbkToUtf8(e.title)).c_str());
    }
}

int RunList(int argc, char** argv) {
    static constexpr OptionSpec kOptions[] = {{"--json", ""}};
    static constexpr Syntax kSyntax{kCommand, kOptions, "", 0, 0, "list takes no argument"};
    Arguments args;
    if (const int status = ReadArguments(kSyntax, argc, argv, args); status >= 0) return status;
    const std::filesystem::path dataDirectory = DataDirectory();
    if (dataDirectory.empty()) {
        std::fputs("kelvo-cli: no data directory (set KELVO_DATA_DIR or HOME)\n", stderr);
        return kExitNothing;
    }
    WatchList list(dataDirectory);
    // A failed read gives no vector at all, which is kept apart from an empty watch list.
    const std::optional<std::vector<WatchEntry>> entries = list.Entries();
    if (!entries) {
        std::fprintf(stderr, "kelvo-cli: cannot read the watch list %s%s%s\n", list.File().c_str(),
                     list.LastError().empty() ? "" : ": ", list.LastError().c_str());
        return kExitNothing;
    }
    if (args.Has("--json")) {
        PrintListJson(*entries);
    } else {
        PrintListTable(*entries);
    }
    return kExitOk;
}

// This follows the same layout as PrintListJson. The outcome is always a string here, because
// every check has one.
void PrintChecksJson(const std::vector<WatchCheck>& checks) {
    std::string json = "{\"checked\": [";
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const WatchCheck& c = checks[i];
        json += i ? ",\n  {" : "\n  {";
        json += "\"itemId\": ";
        AppendJsonString(json, c.itemId);
        json += ", \"paidPrice\": ";
        AppendJsonNumber(json, Money(c.paidCents));
        json += ", \"previousPaidPrice\": ";
        AppendJsonNumber(json, Money(c.previousPaidCents));
        json += c.drop ? ", \"drop\": true" : ", \"drop\": false";
        json += ", \"outcome\": ";
        AppendJsonString(json, WatchOutcomeName(c.outcome));
        json += '}';
    }
    json += checks.empty() ? "]}\n" : "\n]}\n";
    std::fputs(json.c_str(), stdout);
}

void PrintChecksTable(const std::vector<WatchCheck>& checks) {
    std::printf("%-13s %-8s %-10s %-10s %-5s %s\n", "item", "outcome", "paid", "before", "drop",
                "title");
    // Rows appear in the order of `report.checks`, one per check the round made.
    for (const WatchCheck& c : checks) {
        std::printf("%-13s %-8s %-10s %-10s %-5s %s\n", c.itemId.c_str(),
                    std::string(WatchOutcomeName(c.outcome)).c_str(),
                    OrDash(Money(c.paidCents)).c_str(), OrDash(Money(c.previousPaidCents)).c_str(),
                    c.drop ? "yes" : "-", OrDash(GbkToUtf8(c.title)).c_str());
    }
}

// Tells the desktop of the round's drops; a desktop without a notification service gets one
// line on stderr, and the command goes on.
void Notify(const std::vector<WatchCheck>& checks) {
    // Only the drops among the checks become notices. The first failed send stops the loop, so a
    // desktop without the service costs one stderr line and the remaining notices are dropped.
    for (const DropNotice& notice : DropNotices(checks)) {
        if (const std::optional<std::string> failed =
                SendDesktopNotification(GbkToUtf8(notice.summary), GbkToUtf8(notice.body))) {
            std::fprintf(stderr, "kelvo-cli: watch: drops not shown on the desktop: %s\n",
                         failed->c_str());
            return;
        }
    }
}

// Says on stderr how the round ended when it did not simply run; returns the exit status.
int RoundStatus(const RoundReport& report) {
    // The reason and the URL are prepared once but are printed only for Blocked and Unsearchable.
    const std::string reason =
        report.failure ? std::string(SearchFailureReason(*report.failure)) : std::string();
    const std::string url = report.failedUrl.empty() ? "" : ": " + GbkToUtf8(report.failedUrl);
    switch (report.end) {
        case RoundEnd::Done:
        case RoundEnd::Stopped:
            return kExitOk;
        case RoundEnd::Paused:
            // The end of the pause is computed as blockedAt + intervalSeconds. For example, a
            // block at 23:10 with 7200 s prints "2 h, until" 01:10.
            std::fprintf(stderr,
                         "kelvo-cli: watch: the marketplace blocked the round of %s; rounds "
                         "pause for %s, until %s: nothing checked\n",
                         LocalTime(report.pause.blockedAt).c_str(),
                         Hours(report.pause.intervalSeconds).c_str(),
                         LocalTime(report.pause.blockedAt + report.pause.intervalSeconds).c_str());
            return kExitOk;
        case RoundEnd::Busy:
            std::fputs(
                "kelvo-cli: watch: another round over this data directory is under way: "
                "nothing checked\n",
                stderr);
            return kExitOk;
        // Only a failed store makes the command print no rows, and RunCheck relies on this status
        // to skip them.
        case RoundEnd::StoreFailed:
            std::fprintf(stderr, "kelvo-cli: %s\n", report.error.c_str());
            return kExitNothing;
        case RoundEnd::Blocked:
            std::fprintf(stderr,
                         "kelvo-cli: watch: %s%s; the round ends, and rounds pause for %s, "
                         "until %s\n",
                         reason.c_str(), url.c_str(), Hours(report.pause.intervalSeconds).c_str(),
                         LocalTime(report.pause.blockedAt + report.pause.intervalSeconds).c_str());
            // Blocked and Unsearchable fall through to the Answered test below, so a round that
            // checked some items before failing still exits OK.
            break;
        case RoundEnd::Unsearchable:
            std::fprintf(stderr, "kelvo-cli: watch: %s%s; the round ends\n", reason.c_str(),
                         url.c_str());
            break;
    }
    // The marketplace could not be searched at all: no check got an answer.
    return report.Answered() ? kExitOk : kExitUnsearchable;
}

int RunCheck(int argc, char** argv) {
    static constexpr OptionSpec kOptions[] = {{"--json", ""}, {"--notify", ""}};
    static constexpr Syntax kSyntax{kCommand, kOptions, "", 0, 0, "check takes no argument"};
    Arguments args;
    if (const int status = ReadArguments(kSyntax, argc, argv, args); status >= 0) return status;
    const std::filesystem::path dataDirectory = EnsureDataDirectory();
    if (dataDirectory.empty()) {
        std::fputs("kelvo-cli: cannot create the data directory\n", stderr);
        return kExitNothing;
    }
    // The same endpoints feed both the round and its settings for this data directory.
    const Endpoints endpoints = Endpoints::FromEnvironment();
    CheckRound round(endpoints, dataDirectory,
                     RoundSettings::ForDataDirectory(dataDirectory, endpoints));
    const RoundReport report = round.Run();
    const int status = RoundStatus(report);
    // Every other end, including Blocked and Unsearchable, still prints whatever checks the round
    // made.
    if (status == kExitNothing) return status;
    if (args.Has("--json")) {
        PrintChecksJson(report.checks);
    } else {
        PrintChecksTable(report.checks);
    }
    // Notices are sent only after the rows are printed, so a notification failure never hides the
    // output.
    if (args.Has("--notify")) Notify(report.checks);
    return status;
}

}  // namespace

// Here `argv[0]` is the first word after "watch". Each subcommand gets the words after its own
// name, and its `argc` counts only those.
int RunWatch(int argc, char** argv) {
    struct Subcommand {
        std::string_view name;
        int (*run)(int argc, char** argv);
    };
    static constexpr Subcommand kSubcommands[] = {
        {"add", RunAdd}, {"list", RunList}, {"remove", RunRemove}, {"check", RunCheck}};
    if (argc < 1) return UsageError(kCommand, "missing what to do (add, list, remove or check)");
    const std::string_view first = argv[0];
    // Help is recognised only as the first word; after a subcommand name, that subcommand's own
    // ReadArguments handles it.
    if (first == "--help" || first == "-h") {
        PrintHelp(kCommand, stdout);
        return kExitOk;
    }
    // The name must match exactly. Unknown words, including options in first place, end in a usage
    // error.
    for (const Subcommand& sub : kSubcommands)
        if (sub.name == first) return sub.run(argc - 1, argv + 1);
    return UsageError(kCommand, "unknown watch command '" + std::string(first) +
                                    "' (add, list, remove or check)");
}

}  // namespace kelvo::cli
