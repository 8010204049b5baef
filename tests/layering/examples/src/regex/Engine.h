// SPDX-License-Identifier: GPL-3.0-or-later
// Example for the layering check: a core layer must not include Qt.
#include <QString>
#include "Lexer.h"
#include "text/Codec.h"
