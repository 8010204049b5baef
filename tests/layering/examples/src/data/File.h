// SPDX-License-Identifier: GPL-3.0-or-later
// Example for the layering check: data may include net and everything below it.
#include "net/Session.h"
#include "regex/Engine.h"
