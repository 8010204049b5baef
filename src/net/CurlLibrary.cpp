// SPDX-License-Identifier: GPL-3.0-or-later
// CurlLibrary: loading libcurl by its shared-object name and looking up its functions.
#include "net/CurlLibrary.h"

#include <dlfcn.h>

#include "net/Trace.h"

namespace kelvo::net {

namespace {

CurlLibrary g_curl;

// Points `function` at libcurl's `name`; false when the library has no such function.
template <typename Function>
bool Look(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function) Trace("libcurl has no %s", name);
    return function != nullptr;
}

}  // namespace

bool LoadCurl() {
    // Local: the functions are reached through the table only, and nothing else in the process
    // resolves against them. Now: a missing function shows here, not in the middle of a transfer.
    void* library = ::dlopen(KELVO_LIBCURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        Trace("cannot load %s: %s", KELVO_LIBCURL_SONAME, ::dlerror());
        return false;
    }
    CurlLibrary& c = g_curl;
    // The library stays loaded for the life of the process, as a linked one would.
    return Look(library, "curl_global_init", c.global_init) &&
           Look(library, "curl_easy_init", c.easy_init) &&
           Look(library, "curl_easy_cleanup", c.easy_cleanup) &&
           Look(library, "curl_easy_setopt", c.easy_setopt) &&
           Look(library, "curl_easy_getinfo", c.easy_getinfo) &&
           Look(library, "curl_easy_strerror", c.easy_strerror) &&
           Look(library, "curl_slist_append", c.slist_append) &&
           Look(library, "curl_slist_free_all", c.slist_free_all) &&
           Look(library, "curl_multi_init", c.multi_init) &&
           Look(library, "curl_multi_cleanup", c.multi_cleanup) &&
           Look(library, "curl_multi_add_handle", c.multi_add_handle) &&
           Look(library, "curl_multi_remove_handle", c.multi_remove_handle) &&
           Look(library, "curl_multi_perform", c.multi_perform) &&
           Look(library, "curl_multi_info_read", c.multi_info_read) &&
           Look(library, "curl_multi_poll", c.multi_poll) &&
           Look(library, "curl_multi_wakeup", c.multi_wakeup);
}

const CurlLibrary& Curl() { return g_curl; }

}  // namespace kelvo::net
