// SPDX-License-Identifier: GPL-3.0-or-later
// Example for the layering check: text may include base.
#include "base/Helpers.h"
#include "kelvo/Texts.h"
