// SPDX-License-Identifier: GPL-3.0-or-later
// Example for the layering check: an include of a file next to it is the same layer.
#include <string_view>
