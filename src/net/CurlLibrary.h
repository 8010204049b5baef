// SPDX-License-Identifier: GPL-3.0-or-later
// CurlLibrary: libcurl's functions, looked up in the system's libcurl the first time Kelvo sets up
// the network (InitNetwork) instead of when the program starts. Loading libcurl with its TLS,
// Kerberos and directory libraries costs a process about 5 ms, which a command that never goes
// on the network (`kelvo-cli history`, `parse`, `match`) should not pay. Internal to net/.
#pragma once

#include <curl/curl.h>

namespace kelvo::net {

// The functions under libcurl's own names without "curl_". The variadic two take their one
// value after the option as libcurl's own do.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
};

// Loads libcurl and looks up its functions. InitNetwork calls it, once per process. False when
// the library or one of its functions is missing (the trace says which).
bool LoadCurl();

// The loaded functions. Only after InitNetwork() answered true: every libcurl object Kelvo holds
// comes from NewEasy, NewMulti or AppendHeader, which check it.
const CurlLibrary& Curl();

}  // namespace kelvo::net
