// SPDX-License-Identifier: GPL-3.0-or-later
// The drop and clipboard rule: which offered text reaches the address bar, in one table, plus the
// flavours read from real mime data.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include <optional>
#include <string>

#include "ShellTestSupport.h"
#include "app/IntakeRule.h"
#include "text/TextCodec.h"

namespace kelvo::app {
namespace {

using namespace test_support;  // the shell tests' helpers (ShellTestSupport.h)

// One row of the table: a label shown when the row fails, the offer given to IntakeText, and the
// address bar text it should return.
struct Case {
    const char* name;
    OfferedText offer;
    std::optional<QString> expected;  // the address bar's text; nothing when refused
};

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// A GBK character whose second byte is 't', written the way the tests write Chinese: as UTF-8.
QString CharEndingInT() {
    const std::string utf8 = GbkToUtf8("\xB0\x74");
    // The explicit length makes the conversion take exactly the converted bytes.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

TEST(IntakeRule, DecidesEveryOffer) {
    // These two checks guard the double-byte row below. The conversion must give a single
    // character other than a question mark, or that row would not put 't' inside one character.
    ASSERT_EQ(CharEndingInT().size(), 1);
    ASSERT_NE(CharEndingInT(), S("?"));
    const QString link = S("http://item.taobao.com/item.htm?id=12345678");
    const QString withWords = S("看看这个 ") + link + S(" 很便宜");
    // QChar(u'\0') puts a real zero character inside the QString. The table expects the text to
    // end there, so the tail is dropped and the link before it still passes.
    const QString zeroTail = S("买 ") + link + QChar(u'\0') + S(" tail");
    // Each offer lists plain text, uri-list text and moz-url text, in that order. {} leaves a
    // flavour out, which is not the same as the empty string of the "empty text" row.
    const Case cases[] = {
        {"link", {link, {}, {}}, link},
        {"words around the link go in whole", {withWords, {}, {}}, withWords},
        {"mall marker",
         {S("x http://detail.tmall.com/item.htm?id=1234"), {}, {}},
         S("x http://detail.tmall.com/item.htm?id=1234")},
        {"marker at 0", {S("taobao.com/item.htm?id=12345678"), {}, {}}, std::nullopt},
        {"first marker at 0, a later one does not count",
         {S("taobao.com/item.htm?id=1 ") + link, {}, {}},
         std::nullopt},
        {"marker without id=", {S("http://item.taobao.com/item.htm?spm=1"), {}, {}}, std::nullopt},
        {"id= at 0", {S("id=1 http://item.taobao.com/item.htm?x=2"), {}, {}}, std::nullopt},
        {"other host", {S("http://example.com/item.htm?id=12345678"), {}, {}}, std::nullopt},
        {"marker inside a double-byte character",
         {S("x") + CharEndingInT() + S("aobao.com/item.htm?id=12345678"), {}, {}},
         std::nullopt},
        {"text ends at a zero character", {zeroTail, {}, {}}, S("买 ") + link},
        {"id= only after a zero character",
         {S("x http://item.taobao.com/item.htm?") + QChar(u'\0') + S("id=1"), {}, {}},
         std::nullopt},
        {"empty text", {S(""), {}, {}}, std::nullopt},
        {"nothing offered", {{}, {}, {}}, std::nullopt},
        {"uri-list alone: its first link line",
         {{},
          S("# from a browser\r\n") + link + S("\r\nhttp://item.taobao.com/item.htm?id=2\r\n"),
          {}},
         link},
        {"uri-list whose first line fails",
         {{}, S("http://example.com/\r\n") + link + S("\r\n"), {}},
         std::nullopt},
        {"plain text fails, uri-list passes", {S("taobao.com/item.htm?id=1"), link, {}}, link},
        {"a dragged file",
         {{}, S("file:///home/u/x.taobao.com/item.htm?id=12345678\r\n"), {}},
         std::nullopt},
        {"moz-url: the URL line", {{}, {}, link + S("\nSome title")}, link},
        {"plain text wins over the uri flavours",
         {withWords, S("http://item.taobao.com/item.htm?id=2\r\n"), {}},
         withWords},
    };
    // The default marketplace domains make the taobao and tmall markers in the table count.
    const Endpoints endpoints = TestEndpoints();
    for (const Case& c : cases) {
        // The row's name goes with a failed expectation, so the failing case can be told apart
        // inside the loop.
        EXPECT_EQ(IntakeText(c.offer, endpoints), c.expected) << c.name;
    }
}

TEST(IntakeRule, MarkersComeFromTheEndpoints) {
    Endpoints endpoints = TestEndpoints();
    // Both domains are replaced, so only these markers count from now on.
    endpoints.marketDomain = "market.test";
    endpoints.mallDomain = "mall.test";
    // A local address passes because the marker and id= after it come from the endpoints, not from
    // the link's host.
    const QString local = S("http://127.0.0.1:8080/x.market.test/item.htm?id=12345678");
    EXPECT_EQ(IntakeText({local, {}, {}}, endpoints), local);
    // The same link that passes with the defaults is refused once the market domain changes.
    EXPECT_EQ(IntakeText({S("http://item.taobao.com/item.htm?id=12345678"), {}, {}}, endpoints),
              std::nullopt);
}

TEST(IntakeRule, ReadsTheFlavoursOfMimeData) {
    const QString link = S("http://item.taobao.com/item.htm?id=12345678");
    QMimeData urls;
    // setUrls fills the uri-list flavour, which OfferedTextOf reads back.
    urls.setUrls({QUrl(link)});
    EXPECT_EQ(IntakeText(OfferedTextOf(&urls), TestEndpoints()), link);

    QMimeData files;
    // A local file's URL is refused even though its path carries a marker and id=.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/taobao.com/item.htm?id=12345678"))});
    EXPECT_EQ(IntakeText(OfferedTextOf(&files), TestEndpoints()), std::nullopt);

    // Browsers write text/x-moz-url in UTF-16.
    QMimeData moz;
    const QString mozText = link + S("\n标题");
    moz.setData(QStringLiteral("text/x-moz-url"),
                QByteArray(reinterpret_cast<const char*>(mozText.utf16()), mozText.size() * 2));
    const OfferedText offer = OfferedTextOf(&moz);
    ASSERT_TRUE(offer.mozUrl);
    EXPECT_EQ(*offer.mozUrl, mozText);
    // Only the URL line reaches the address bar; the title after the newline is dropped.
    EXPECT_EQ(IntakeText(offer, TestEndpoints()), link);

    QMimeData plain;
    plain.setText(S("看 ") + link);
    EXPECT_EQ(IntakeText(OfferedTextOf(&plain), TestEndpoints()), S("看 ") + link);
    // A null mime data gives an offer that is refused.
    EXPECT_EQ(IntakeText(OfferedTextOf(nullptr), TestEndpoints()), std::nullopt);
}

}  // namespace
}  // namespace kelvo::app
