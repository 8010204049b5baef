// SPDX-License-Identifier: GPL-3.0-or-later
// Example for the layering check: art may include Qt but not the layers above it.
#include <QImage>
#include "search/Item.h"
#include "app/MainFrame.h"
