// SPDX-License-Identifier: GPL-3.0-or-later
// UrlOpener: the one way the desktop program hands a link to the desktop: an item page, a rebate
// link, a service page, or the messaging client's "aliim:" link that Kelvo builds itself. Links
// that came from outside (a page, a reply, the address bar) are opened only when they are http
// or https; nothing else is ever handed on. Tests replace the opener to see what would open.
//
// A chat link is handed on only when the desktop has an application for "aliim:" links, found as
// the desktop finds it (see SchemeHandler); otherwise a chat does nothing, quietly. The lookup
// reads the desktop's application files on a worker thread, so a click never waits for the disk.
#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::app {

using UrlOpenerFunction = std::function<void(const QString& url)>;

// Replaces the opener (the desktop's URL handler by default); an empty function restores it.
void SetUrlOpener(UrlOpenerFunction opener);

// Opens an http or https link; anything else is refused (false).
bool OpenWebLink(const QString& url);

// Opens the messaging client's conversation link (scheme "aliim:", built by Kelvo itself) once the
// lookup on the worker found a client; false, at once, for any other link.
bool OpenMessagingLink(const QString& url);

// Where the desktop keeps its choices of applications and the applications themselves, in order
// of precedence (the XDG base directories).
struct DesktopDirectories {
    std::vector<std::filesystem::path> configDirs;  // $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS
    std::vector<std::filesystem::path> dataDirs;    // $XDG_DATA_HOME, then $XDG_DATA_DIRS
    std::vector<std::string>
        desktops;      // $XDG_CURRENT_DESKTOP in lower case: "<name>-mimeapps.list"
    std::string path;  // $PATH, where a TryExec program is looked for

    // From the environment, with the XDG defaults for what is unset.
    static DesktopDirectories FromEnvironment();
};

// The desktop file id ("chat.desktop") of the application that opens links of `scheme`, the
// answer `xdg-mime query default x-scheme-handler/<scheme>` gives: the first installed one named
// under [Default Applications] of the mimeapps.list files (per desktop first, then the common
// one, in each directory in turn), else the first application associated with the type: [Added
// Associations], then the applications that list it in their MimeType (or in mimeinfo.cache) in
// each data directory, less those under [Removed Associations] of the same or an earlier
// directory. An application is installed when its file is found (a file in an earlier directory
// hides one of the same id later), is an Application that is not Hidden, can be started (an Exec
// line, or D-Bus activation) and its TryExec program exists. Empty when there is none.
std::string SchemeHandler(const DesktopDirectories& directories, std::string_view scheme);

}  // namespace kelvo::app
