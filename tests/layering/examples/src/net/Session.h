// SPDX-License-Identifier: GPL-3.0-or-later
// Example for the layering check: net must not include data or search, however it names them.
#include <curl/curl.h>
#include "regex/Engine.h"
#include "kelvo/Texts.h"
#  include "search/Item.h"
#include "../data/File.h"
