// SPDX-License-Identifier: GPL-3.0-or-later
// IntakeRule: the drop and clipboard rule (see IntakeRule.h).
#include "app/IntakeRule.h"

#include <QByteArray>
#include <QMimeData>
#include <QStringView>

#include <string>

#include "art/QtText.h"
#include "net/Endpoints.h"
#include "search/GbkText.h"

namespace kelvo::app {

namespace {

QString UriListType() { return QStringLiteral("text/uri-list"); }
QString MozUrlType() { return QStringLiteral("text/x-moz-url"); }

bool IsWebLink(QStringView line) {
    return line.startsWith(u"http://", Qt::CaseInsensitive) ||
           line.startsWith(u"https://", Qt::CaseInsensitive);
}

// The first line of a URI flavour that is not blank and not a '#' comment, without its line end
// and surrounding blanks; nothing when that line is not an http or https link (a dragged file's
// "file:" line never passes).
std::optional<QString> FirstUriLine(const QString& text) {
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        const QStringView line = QStringView(text).mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (!IsWebLink(line)) return std::nullopt;
        return line.toString();
    }
    return std::nullopt;
}

// The text up to its first zero character.
QString UpToZero(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    return zero < 0 ? text : text.left(zero);
}

bool Passes(const QString& text, const Endpoints& endpoints) {
    return IsItemLinkIntake(fromQString(text), endpoints);
}

// text/x-moz-url comes as UTF-16 from most browsers and as UTF-8 from some.
QString DecodeMozUrl(const QByteArray& bytes) {
    const bool utf16 = bytes.size() >= 2 && bytes.size() % 2 == 0 &&
                       (bytes[1] == '\0' || bytes.startsWith("\xFF\xFE"));
    if (!utf16) return QString::fromUtf8(bytes);
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        text[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                              static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

}  // namespace

bool IsItemLinkIntake(std::string_view gbkText, const Endpoints& endpoints) {
    const std::string marketMarker = endpoints.MarketItemMarker();
    const std::string mallMarker = endpoints.MallItemMarker();
    const bool marker = GbkFind(gbkText, marketMarker) > 0 || GbkFind(gbkText, mallMarker) > 0;
    return marker && GbkFind(gbkText, "id=") > 0;
}

std::optional<QString> IntakeText(const OfferedText& offer, const Endpoints& endpoints) {
    if (offer.plain) {
        const QString text = UpToZero(*offer.plain);
        if (Passes(text, endpoints)) return text;
    }
    for (const std::optional<QString>* flavour : {&offer.uriList, &offer.mozUrl}) {
        if (!*flavour) continue;
        const std::optional<QString> link = FirstUriLine(**flavour);
        if (link && Passes(*link, endpoints)) return link;
    }
    return std::nullopt;
}

OfferedText OfferedTextOf(const QMimeData* data) {
    OfferedText offer;
    if (!data) return offer;
    if (data->hasText()) offer.plain = data->text();
    if (data->hasFormat(UriListType()))
        offer.uriList = QString::fromUtf8(data->data(UriListType()));
    if (data->hasFormat(MozUrlType())) offer.mozUrl = DecodeMozUrl(data->data(MozUrlType()));
    return offer;
}

}  // namespace kelvo::app
