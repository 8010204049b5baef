// SPDX-License-Identifier: GPL-3.0-or-later
// QtText: the one place where the desktop program turns Kelvo's GBK text into a QString and back.
// Every Qt layer converts at its edge through these two functions, so a GBK std::string never
// becomes a QString by accident (the Qt targets compile with the implicit casts switched off).
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace kelvo {

// GBK bytes -> QString. Whatever is not valid GBK shows as one '?' per bad sequence; the text ends
// at its first zero byte, as everywhere in Kelvo's text functions.
QString toQString(std::string_view gbk);

// QString -> GBK bytes; a character GBK cannot hold becomes one '?'.
std::string fromQString(const QString& text);

}  // namespace kelvo
