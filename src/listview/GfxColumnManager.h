// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxColumnManager: every column a report list knows (its ColDefs, in order of addition), the ids
// of the columns it shows (in display order), and the stored layout that may replace both. The
// list owns its manager; applying it rebuilds the list's columns and column masks.
//
// Stored layouts live in the per-user settings file (INI under the XDG config directory,
// organisation "Local AppWizard-Generated Applications", application "Kelvo"), section
// "GfxLists\<list name>". Kelvo only reads them. A value that is missing or not a number reads as
// its default, as do a negative width and an alignment outside 0 to 2; the two counts are held to
// kMaxLayoutColumns, so a damaged or hostile file can neither crash nor stall the list.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listview/GfxListDefs.h"

class QSettings;

namespace kelvo {

class CGfxListView;

class CGfxColumnManager {
public:
    static constexpr int kMaxLayoutColumns = 256;

    // Appends a definition; returns its index (0-based, in order of addition). Texts are GBK and
    // may be none.
    int AddColumnDef(ColumnId id, std::optional<std::string_view> text,
                     std::optional<std::string_view> textdt, int align, int width,
                     std::uint32_t flags, int image = -1,
                     std::optional<std::string_view> descr = std::nullopt);
    // Replaces the shown list by `ids`. An empty list empties it and returns false.
    bool SetDefaultColumns(std::span<const ColumnId> ids);
    bool SetDefaultColumns(int count, const ColumnId* ids);
    // Index of the first definition with this id, or -1.
    int FindColumnDef(ColumnId id) const;

    // Reads the stored layout `name` from Kelvo's settings file, or from `store`.
    void LoadLayout(std::string_view name);
    void LoadLayout(QSettings& store, std::string_view name);

    // Rebuilds the list's columns from the shown list and sets the column masks.
    void ApplyToList(CGfxListView& list) const;

    int GetColumnDefCount() const { return static_cast<int>(m_defs.size()); }
    const ColDef& GetColumnDef(int index) const { return m_defs[static_cast<std::size_t>(index)]; }
    ColDef& GetColumnDef(int index) { return m_defs[static_cast<std::size_t>(index)]; }
    const std::vector<ColumnId>& GetShownColumns() const { return m_shown; }

private:
    std::vector<ColDef> m_defs;
    std::vector<ColumnId> m_shown;
};

}  // namespace kelvo
