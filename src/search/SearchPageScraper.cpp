// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SearchPageScraper.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "kelvo/Texts.h"
#include "regex/PatternMatcher.h"
#include "search/Enrichment.h"
#include "search/GbkText.h"
#include "text/TextCodec.h"

namespace kelvo {

namespace {

// A legend phrase and the letter it adds to kProtectionCodes. The mall has no entry here: Scrape
// finds it through "mall-icon" instead.
struct Badge {
    std::string_view text;
    std::string_view letter;
};
constexpr std::array<Badge, 6> kBadges = {{
    {text::kBadgeConsumer, text::kBadgeConsumerLetter},
    {text::kBadgeSevenDays, text::kBadgeSevenDaysLetter},
    {text::kBadgeRepair, text::kBadgeRepairLetter},
    {text::kBadgeGenuine, text::kBadgeGenuineLetter},
    {text::kBadgeFakeRefund, text::kBadgeFakeRefundLetter},
    {text::kBadgeInspection, text::kBadgeInspectionLetter},
}};

// The separator goes in only once the list has grown past its starting value, so "ids=" with
// entries "1" and "2" becomes "ids=1,2".
void AppendListEntry(std::string& list, std::string_view empty, char separator,
                     std::string_view entry) {
    if (list != empty) list += separator;
    list += entry;
}

// Sales text: short ones stay as they are; long ones become "what precedes the review link" and
// the link's text on a second line. The counts of sales and reviews score.
void ApplySalesRule(std::string_view capture, ItemRecord& row, int& score) {
    std::string s(capture);
    // Text of up to 10 bytes is stored as it is, adds no score and leaves kSalesCount empty.
    if (s.size() <= 10) {
        row[kSalesText] = s;
        return;
    }
    const std::string_view front = s.starts_with(text::kDealWord)
                                       ? std::string_view(" ")
                                       : Cut(s, 0, std::int64_t{GbkFind(s, "<a")} - 1);
    const int gt = GbkFind(s, ">");
    const std::string_view link = Cut(s, gt + 1, std::int64_t{GbkFind(s, "</a>")} - gt - 1);
    // The two-line form replaces the capture only when a closing "</a>" is there; otherwise the
    // raw capture is kept.
    if (GbkContains(s, "</a>")) s = std::string(front) + "\r\n" + std::string(link);
    row[kSalesText] = s;

    const std::int64_t salesFrom =
        GbkFind(s, text::kDealChar) + std::int64_t(text::kDealChar.size());
    const std::string_view sales = Cut(s, salesFrom, GbkFind(s, text::kSalesUnit) - salesFrom);
    // The count between the deal character and the sales unit is stored as text; the price history
    // later counts it only if it is all digits.
    row[kSalesCount] = std::string(sales);
    const int count1 = LeadingNumber(sales);

    std::string_view reviews = " ";
    if (GbkContains(s, text::kReviewWord)) {
        // The review count is read from the second line, after the break that was inserted above.
        const std::int64_t from = GbkFind(s, "\r\n") + std::int64_t{2};
        reviews = Cut(s, from, GbkFind(s, text::kReviewUnit) - from);
    }
    const int count2 = LeadingNumber(reviews);

    if (count1 >= 100)
        score += 30;
    else if (count1 >= 10)
        score += 25;
    else if (count1 >= 1)
        score += 20;
    // Example: 150 sales and 12 reviews give 30 + 35 + 5 = 70. With no sales, 3 reviews give only
    // 30, because the bonus of 5 needs a sale.
    const int reviewScore = count2 >= 100 ? 40 : count2 >= 10 ? 35 : count2 >= 1 ? 30 : 0;
    if (reviewScore) score += reviewScore + (count1 > 0 ? 5 : 0);
}

// Scrapes one page's item blocks into a ResultSet. It compiles each field pattern once and reuses
// them, with one search context, for every block.
class BlockScraper {
public:
    BlockScraper(ResultSet& results, std::string_view viewItemId)
        : m_results(results), m_viewItemId(viewItemId) {
        for (int i = 0; i < kFieldPatternCount; ++i)
            m_matchers[i].Compile(FieldPatternText(static_cast<FieldPattern>(i)), DotAll);
    }

    // Patterns are tried in FieldPattern order, and only the first match's group 1 is used. The id
    // comes before the nick, so nickRows knows whether this block has a row, and the price comes
    // before the shipping line that rewrites it.
    void Scrape(std::string_view block) {
        int score = 0;
        std::string letters;
        // The mall letter goes in first, so it comes before any legend letters in
        // kProtectionCodes; it is worth 15.
        if (GbkContains(block, "mall-icon")) {
            letters = text::kMallLetter;
            score += 15;
        }
        ItemRecord row;
        bool hasRow = false;
        for (int i = 0; i < kFieldPatternCount; ++i) {
            const PatternMatcher& matcher = m_matchers[i];
            if (!matcher.PrepareSearch(m_context, block)) continue;
            const MatchRecord m = matcher.NextMatch(m_context);
            if (!m.IsMatched()) continue;
            const std::string_view capture = m.Group(block, 1);
            switch (static_cast<FieldPattern>(i)) {
                case kItemIdPattern:
                    hasRow = true;
                    row[kItemId] = capture;
                    // "1" marks the block whose id matches the item whose page opened the view.
                    row[kSameItem] = capture == m_viewItemId ? "1" : "0";
                    AppendListEntry(m_results.itemIdList, "ids=", ',', capture);
                    break;
                case kPricePattern:
                    row[kPriceText] = capture;
                    row[kPriceNumber] = capture;
                    break;
                case kTitlePattern:
                    row[kTitle] = capture;
                    break;
                case kNickPattern: {
                    std::string decoded;
                    DecodeQueryText(capture, decoded);
                    const std::string nick = AcpRoundTrip(decoded);
                    row[kSellerNick] = nick;
                    if (!m_results.nickRows.empty()) m_results.nickList += ';';
                    m_results.nickList += nick;
                    // The index is the position this row will get when it is pushed at the end of
                    // Scrape; -1 when no id matched first, because then the row is never pushed.
                    m_results.nickRows.push_back(hasRow ? static_cast<int>(m_results.rows.size())
                                                        : -1);
                    break;
                }
                case kSalesPattern:
                    ApplySalesRule(capture, row, score);
                    break;
                case kLegendPattern:
                    for (const Badge& badge : kBadges) {
                        // Each legend phrase found adds 5 and its letter.
                        if (GbkFind(capture, badge.text) > 0) {
                            score += 5;
                            letters += badge.letter;
                        }
                    }
                    row[kProtectionCodes] = letters;
                    // A space, so that CellWords, which returns nothing for an empty cell,
                    // describes the badges.
                    row[kProtectionCell] = " ";
                    letters.clear();
                    break;
                case kShippingPattern:
                    // The price cell becomes two lines: the yuan sign and price, then the shipping
                    // label and fee.
                    row[kPriceText] = std::string(text::kYuanSign) + row[kPriceText] + "\r\n" +
                                      std::string(text::kShippingLabel) + std::string(capture);
                    row[kShippingFee] = capture;
                    // Free shipping, written exactly "0.00", adds 5.
                    if (capture == "0.00") score += 5;
                    break;
                case kPicturePattern:
                    row[kPictureUrl] = capture;
                    break;
                case kShopPattern:
                    row[kShopUserId] = capture;
                    AppendListEntry(m_results.shopIdList, "ids=", ',', capture);
                    break;
                case kFieldPatternCount:
                    break;
            }
        }
        char scoreText[16];
        // The trailing space is kept; RatingHalfStars reads only the leading digits. For example,
        // 70 gives 7 halves, shown as 3.5 stars.
        std::snprintf(scoreText, sizeof scoreText, "%d ", score);
        row[kScore] = scoreText;
        row[kRecommendCell] = " ";
        // A block without an item id gives no row, although its nick and shop id may already be in
        // the lists.
        if (hasRow) m_results.rows.push_back(std::move(row));
    }

private:
    ResultSet& m_results;
    std::string_view m_viewItemId;
    std::array<PatternMatcher, kFieldPatternCount> m_matchers;  // compiled once per page
    SearchContext m_context;
};

}  // namespace

std::string_view FieldPatternText(FieldPattern which) {
    static constexpr std::array<std::string_view, kFieldPatternCount> kAscii = {
        "item.htm\\?id=([0-9]{8,12})\" target",
        "price\"><em>([0-9]{0,12}.[0-9]{0,2})</em>",
        "target=\"_blank\" class=\"EventCanSelect\" title=\"(.*?)\">",
        "J_WangWang\" data-encode=\"true\" data-nick=\"(.*?)\" data-display",
        "class=\"sale\">(.*?)</li>",
        "<li class=\"legend2\">(.*?)</li>",
        {},  // the shipping pattern holds Chinese text: it lives in the text table
        "<img data-ks-lazyload\\=\"(.*)\"  class=\"small2big\"",
        "view_shop.htm\\?user_number_id=([0-9]{5,12})\"",
    };
    // The shipping pattern comes from the text table, and every other pattern is indexed by its
    // FieldPattern value.
    return which == kShippingPattern ? text::kShippingPattern : kAscii[which];
}

// Cuts the page at its first zero byte, drops every "\n", "\r\n" and "x0D", and passes the rest
// through the round trip. A stop request gives an empty result.
std::string CleanPage(std::string_view page, const ScrapeStop& stopRequested) {
    // The round trip ends a text at its first zero byte; no line break spans one.
    page = page.substr(0, std::min(page.find('\0'), page.size()));
    std::string cleaned;
    cleaned.reserve(page.size());
    // The runs between line breaks go through the round trip as they are found, so no copy of
    // the page without its breaks is made; a character may span a removed break.
    AcpRoundTripper roundTrip(cleaned);
    const char* p = page.data();
    const char* const end = p + page.size();
    // The walk goes at most 64 KiB at a time and asks between pieces whether to stop, which costs
    // nothing beside a piece.
    constexpr std::ptrdiff_t kPiece = 64 << 10;
    // The first check comes at once; after that, one comes each time the walk passes the next 64
    // KiB mark.
    const char* nextAsk = p;
    while (p < end) {
        if (p >= nextAsk) {
            if (stopRequested && stopRequested()) return {};  // a stopped page gives nothing
            nextAsk = p + kPiece;
        }
        // Searches are bounded to one piece, so a page without line breaks still reaches the stop
        // checks.
        const char* const window = p + std::min(kPiece, end - p);
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', window - p));
        const char* const lineEnd = lf ? lf : window;
        // The next stop is an 'x' or the line end, whichever comes first.
        const auto* x = static_cast<const char*>(std::memchr(p, 'x', lineEnd - p));
        const char* const stop = x ? x : lineEnd;
        std::size_t run = stop - p;
        if (stop == lf && run > 0 && lf[-1] == '\r') --run;  // "\r\n" goes whole
        // A "\r\n" may go on past the piece: its '\r' waits for the next one.
        if (stop == window && stop != end && stop[-1] == '\r') --run;
        roundTrip.Append(std::string_view(p, run));
        if (stop == end) break;
        if (stop == lf) {
            p = lf + 1;
        } else if (stop == x && end - x >= 3 && x[1] == '0' && x[2] == 'D') {
            p = x + 3;
        } else if (stop == x) {
            // Any other 'x' is kept.
            roundTrip.Append("x");
            p = x + 1;
        } else {
            p += run;  // the end of the piece
        }
    }
    // Flushes a character whose bytes were split across runs.
    roundTrip.Finish();
    return cleaned;
}

ResultSet ScrapeSearchPage(std::string_view page, std::string_view viewItemId,
                           const ScrapeStop& stopRequested) {
    ResultSet results;
    results.m_strItemId = viewItemId;
    const std::string cleaned = CleanPage(page, stopRequested);

    const PatternMatcher blocks(kBlockPattern, DotAll);
    SearchContext context;
    // A page where the block pattern cannot be prepared gives a result with no rows.
    if (!blocks.PrepareSearch(context, cleaned)) return results;
    BlockScraper scraper(results, viewItemId);
    // Asked once per block: a block costs nine pattern compilations and searches, so the
    // question is lost in the noise.
    for (MatchRecord m = blocks.NextMatch(context); m.IsMatched(); m = blocks.NextMatch(context)) {
        // Rows scraped before a stop request are kept.
        if (stopRequested && stopRequested()) break;
        scraper.Scrape(m.Group(cleaned, 1));
    }
    return results;
}

ParseOutcome ParseResults(std::string_view page, std::string_view keyword,
                          std::string_view viewItemId, const Endpoints& endpoints,
                          const HttpOptions& http, std::chrono::milliseconds enrichmentBudget,
                          const std::function<void(const ResultSet&)>& scraped) {
    ParseOutcome outcome;
    outcome.results = ScrapeSearchPage(page, viewItemId, http.stopRequested);
    // The outcome of a stopped parse keeps its default result and has no title.
    if (http.stopRequested && http.stopRequested()) return outcome;  // nobody waits for it
    if (outcome.results.rows.empty()) {
        outcome.documentTitle = text::kNoResultsTitle;
        return outcome;
    }
    // The callback runs with the scraped rows before the enrichment requests start, so the caller
    // can start work that runs alongside them.
    if (scraped) scraped(outcome.results);
    outcome.enrichmentFailures = EnrichResults(outcome.results, endpoints, http, enrichmentBudget);
    outcome.result = 1;
    const std::string format(text::kResultCountFormat);
    const std::string shown(keyword);
    // The first call only measures. The title is then sized one byte larger for snprintf's
    // terminating zero, which the last resize removes.
    const int needed = std::snprintf(nullptr, 0, format.c_str(), shown.c_str(),
                                     static_cast<int>(outcome.results.rows.size()));
    outcome.documentTitle.resize(needed + 1);
    std::snprintf(outcome.documentTitle.data(), needed + 1, format.c_str(), shown.c_str(),
                  static_cast<int>(outcome.results.rows.size()));
    outcome.documentTitle.resize(needed);
    return outcome;
}

}  // namespace kelvo
