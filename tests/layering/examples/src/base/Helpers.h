// SPDX-License-Identifier: GPL-3.0-or-later
// Example for the layering check: base may include no other layer, not even a generated text.
#include <cstddef>
// #include <QString> (a comment, not an include)
#include "kelvo/Texts.h"
#include "kelvo/Version.h"
