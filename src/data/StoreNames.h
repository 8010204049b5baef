// SPDX-License-Identifier: GPL-3.0-or-later
// StoreNames: the names a SQLite store keeps in the data directory (the database, its write-ahead
// log and the log's index), and the look at them before the store is opened: none of them may be
// a symbolic link. Shared by the price history and the watch list.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvo {

// The store's own files beside the database `file`: its write-ahead log and the log's index.
std::string StoreLogName(const std::filesystem::path& file);
std::string StoreIndexName(const std::filesystem::path& file);

// What the store's names in the data directory are: plain files, no database yet, or refused.
enum class StoreNames { Files, Missing, Refused };

// Resolves the directory of `file` (the data directory may well be reached through a link) and
// looks at the store's own names there: the database, its log and the log's index. `resolved`
// gets `file`'s name in the resolved directory (`file` itself when the directory does not exist).
// A name that is a symbolic link, or that cannot be looked at, refuses the store with a note on
// stderr that names the store as `what` ("the price history"); a link is never followed, moved
// or removed. Missing: the directory or the database does not exist.
StoreNames CheckStoreNames(const std::filesystem::path& file, std::string_view what,
                           std::filesystem::path& resolved);

}  // namespace kelvo
