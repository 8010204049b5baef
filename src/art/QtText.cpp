// SPDX-License-Identifier: GPL-3.0-or-later
// QtText: GBK <-> QString over the code-page functions of the core (see QtText.h).
#include "art/QtText.h"

#include <QByteArray>

#include <algorithm>

#include "text/TextCodec.h"

namespace kelvo {

QString toQString(std::string_view gbk) {
    gbk = gbk.substr(0, std::min(gbk.find('\0'), gbk.size()));
    // Most cells are ASCII (ids, prices, counts, links): no converter needed for them.
    const bool ascii = std::all_of(gbk.begin(), gbk.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
    const std::string utf8 = GbkToUtf8(gbk);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string fromQString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace kelvo
