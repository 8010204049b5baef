// UrlOpener: the one way the desktop program hands a link to the desktop: an item page, a rebate
// link, a service page, or the messaging client's "aliim:" link that Kelvo builds itself. Links
// that came from outside (a page, a reply, the address bar) are opened only when they are http
// or https; nothing else is ever handed on. Tests replace the opener to see what would open.
#pragma once

#include <QString>

#include <functional>

namespace kelvo::app {

using UrlOpenerFunction = std::function<void(const QString& url)>;

// Replaces the opener (the desktop's URL handler by default); an empty function restores it.
void SetUrlOpener(UrlOpenerFunction opener);

// Opens an http or https link; anything else is refused (false).
bool OpenWebLink(const QString& url);

// Opens the messaging client's conversation link (scheme "aliim:", built by Kelvo itself).
bool OpenMessagingLink(const QString& url);

}  // namespace kelvo::app
