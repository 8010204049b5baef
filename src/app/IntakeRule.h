// SPDX-License-Identifier: GPL-3.0-or-later
// IntakeRule: which text a drop on the floating cart, or the clipboard read by "新建搜索", hands to
// the address bar. Both follow one rule: the text must hold an item-page marker (marketplace or
// mall domain + "/item.htm?") after its first character and "id=" after its first character, so a
// text that begins with the marker itself is refused. Plain text goes in whole, words around the
// link included; a URI flavour (text/uri-list, text/x-moz-url) counts only when the plain text does
// not pass, and then its first http or https line goes in. Files and everything else are refused.
#pragma once

#include <QString>

#include <optional>
#include <string_view>

class QMimeData;

namespace kelvo {
struct Endpoints;
}

namespace kelvo::app {

// The text flavours a drop or the clipboard offers; a flavour that is not offered is empty.
struct OfferedText {
    std::optional<QString> plain;    // text/plain
    std::optional<QString> uriList;  // text/uri-list: URI lines, '#' lines are comments
    std::optional<QString> mozUrl;   // text/x-moz-url: the URL line, then the link's title
};

// The marker rule on GBK text: the marketplace's or the mall's item-page marker first found at a
// byte offset above 0, and "id=" first found at an offset above 0 (character-aware searches).
bool IsItemLinkIntake(std::string_view gbkText, const Endpoints& endpoints);

// The text for the address bar, or nothing when the offer is refused. The plain text is taken up
// to its first zero character, as the 8-bit text it stands for would end there.
std::optional<QString> IntakeText(const OfferedText& offer, const Endpoints& endpoints);

// The flavours of a drag's or the clipboard's data (null data offers nothing).
OfferedText OfferedTextOf(const QMimeData* data);

}  // namespace kelvo::app
