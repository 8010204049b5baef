// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's notifications for kelvo-cli: org.freedesktop.Notifications.Notify on the session
// bus through libdbus-1, as Kelvo's application (icon and desktop entry org.kelvo.Kelvo), without
// actions. Only kelvo-cli links libdbus; the window has its own notifications.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvo::cli {

// Shows one notification (UTF-8 texts). Nothing when the notification service took it; else why
// not, in one line (no session bus, no notification service, no answer in time).
std::optional<std::string> SendDesktopNotification(std::string_view summary, std::string_view body);

}  // namespace kelvo::cli
