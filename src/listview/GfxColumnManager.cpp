// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxColumnManager: column definitions, the shown order and the stored layout (see
// GfxColumnManager.h).
#include "listview/GfxColumnManager.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <limits>

#include "art/QtText.h"
#include "listview/GfxListView.h"

namespace kelvo {

// Definitions with the same id are all kept, but FindColumnDef returns only the first, so a later
// duplicate is never shown by ApplyToList and never changed by LoadLayout.
int CGfxColumnManager::AddColumnDef(ColumnId id, std::optional<std::string_view> text,
                                    std::optional<std::string_view> textdt, int align, int width,
                                    std::uint32_t flags, int image,
                                    std::optional<std::string_view> descr) {
    ColDef def;
    def.id = id;
    def.align = align;
    def.width = width;
    def.image = image;
    def.flags = flags;
    // A text passed as none stays none; ApplyToList shows a none heading as the empty text.
    if (text) def.text = std::string(*text);
    if (textdt) def.textdt = std::string(*textdt);
    if (descr) def.descr = std::string(*descr);
    m_defs.push_back(std::move(def));
    // The index is the size after the append minus one: the third definition added returns 2.
    return static_cast<int>(m_defs.size()) - 1;
}

bool CGfxColumnManager::SetDefaultColumns(std::span<const ColumnId> ids) {
    m_shown.assign(ids.begin(), ids.end());
    return !m_shown.empty();
}

// A count below 1 or a null array empties the shown list and returns false, the same as an empty
// span.
bool CGfxColumnManager::SetDefaultColumns(int count, const ColumnId* ids) {
    if (count < 1 || ids == nullptr) {
        m_shown.clear();
        return false;
    }
    return SetDefaultColumns(std::span<const ColumnId>(ids, static_cast<std::size_t>(count)));
}

int CGfxColumnManager::FindColumnDef(ColumnId id) const {
    // Linear search in order of addition, so the first definition with the id wins.
    for (std::size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].id == id) return static_cast<int>(i);
    return -1;
}

namespace {

// A stored integer: a decimal number within the 32-bit range (a flags word may also be stored
// unsigned); anything else, or no value, is `fallback`.
std::int64_t ReadInteger(const QSettings& store, const QString& key, std::int64_t fallback,
                         std::int64_t lowest = std::numeric_limits<std::int32_t>::min(),
                         std::int64_t highest = std::numeric_limits<std::int32_t>::max()) {
    const QVariant value = store.value(key);
    // An unquoted value with commas comes back as a list; it is not a number, so "1,2" reads as
    // the fallback.
    if (!value.isValid() || value.userType() == QMetaType::QStringList) return fallback;
    bool ok = false;
    // Surrounding blanks are allowed: " 42 " reads as 42. A value outside [lowest, highest] falls
    // back, so "4294967295" is rejected with the default bounds but accepted for a flags word.
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    if (!ok || n < lowest || n > highest) return fallback;
    return n;
}

int ReadInt(const QSettings& store, const QString& key, int fallback) {
    // The default bounds hold the value to the 32-bit range, so the cast does not truncate.
    return static_cast<int>(ReadInteger(store, key, fallback));
}

// A stored text as GBK; an absent value is the empty text. (An unquoted value with commas comes
// back from the INI reader as a list: put it back together.)
std::string ReadText(const QSettings& store, const QString& key) {
    const QVariant value = store.value(key);
    if (!value.isValid()) return {};
    if (value.userType() == QMetaType::QStringList)
        return fromQString(value.toStringList().join(u','));
    return fromQString(value.toString());
}

// The name is used as given, with no separator added: Indexed("DefColId ", 0) is "DefColId 0" and
// Indexed("ColDef_id_", 3) is "ColDef_id_3".
QString Indexed(const char* name, int i) { return QString::fromLatin1(name) + QString::number(i); }

}  // namespace

void CGfxColumnManager::LoadLayout(std::string_view name) {
    QSettings store(QSettings::IniFormat, QSettings::UserScope,
                    QStringLiteral("Local AppWizard-Generated Applications"),
                    QStringLiteral("Kelvo"));
    LoadLayout(store, name);
}

void CGfxColumnManager::LoadLayout(QSettings& store, std::string_view name) {
    // The group must be closed by the endGroup below; every path through the function reaches it.
    store.beginGroup(QStringLiteral("GfxLists/") + toQString(name));
    // A missing or non-numeric NumDef reads as 0, and then neither the shown list nor any
    // definition changes. A NumDef of 1000 is held to 256.
    const int shown = std::min(ReadInt(store, QStringLiteral("NumDef"), 0), kMaxLayoutColumns);
    if (shown > 0) {
        m_shown.clear();
        m_shown.reserve(static_cast<std::size_t>(shown));
        for (int i = 0; i < shown; ++i) {
            // Negative or unreadable ids are dropped, so the shown list can end shorter than
            // NumDef. An id with no definition is kept here and skipped later by ApplyToList.
            const int id = ReadInt(store, Indexed("DefColId ", i), -1);
            if (id >= 0) m_shown.push_back(ColumnId{id});
        }
        // DefNum is read only when NumDef is positive; when it is missing it reads as -1, and no
        // definition is touched.
        const int stored =
            std::min(ReadInt(store, QStringLiteral("DefNum"), -1), kMaxLayoutColumns);
        for (int i = 0; i < stored; ++i) {
            const int id = ReadInt(store, Indexed("ColDef_id_", i), -1);
            if (id < 0) continue;
            const int index = FindColumnDef(ColumnId{id});
            if (index < 0) continue;  // a stored layout never adds columns
            ColDef& def = m_defs[static_cast<std::size_t>(index)];
            const int align = ReadInt(store, Indexed("ColDef_align_", i), def.align);
            // An alignment outside 0 to 2 keeps the definition's own value.
            if (align >= 0 && align <= 2) def.align = align;
            const int width = ReadInt(store, Indexed("ColDef_width_", i), def.width);
            if (width >= 0) def.width = width;
            def.image = ReadInt(store, Indexed("ColDef_image_", i), def.image);
            // Both the signed and the unsigned spelling of a flags word are accepted: "-1" and
            // "4294967295" give the same bits after the cast.
            def.flags = static_cast<std::uint32_t>(
                ReadInteger(store, Indexed("ColDef_dwdata_", i), def.flags,
                            std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::uint32_t>::max()));
            // The three texts are replaced even when their keys are absent; an absent key makes
            // the text empty, not none.
            def.text = ReadText(store, Indexed("ColDef_text_", i));
            def.textdt = ReadText(store, Indexed("ColDef_textdt_", i));
            def.descr = ReadText(store, Indexed("ColDef_descr_", i));
        }
    }
    store.endGroup();
}

void CGfxColumnManager::ApplyToList(CGfxListView& list) const {
    std::vector<CGfxListView::ColumnSpec> columns;
    CGfxListView::ColumnMasks masks;
    // Columns are built in the shown order, and ids that have no definition are left out.
    for (const ColumnId id : m_shown) {
        const int index = FindColumnDef(id);
        if (index < 0) continue;
        const ColDef& def = m_defs[static_cast<std::size_t>(index)];
        CGfxListView::ColumnSpec column;
        column.heading = def.text.value_or(std::string());
        // Every column asks for owner drawing, so CGfxHeaderCtrl::paintSection paints each heading
        // itself rather than leaving it to Qt.
        column.format = def.align | CGfxListView::kHeaderOwnerDraw;
        column.width = def.width;
        column.id = def.id;
        // For a header-image column the heading becomes the image number and an underscore: image
        // 5 gives "5_", and the text is not used.
        if (def.flags & COLDEF_HEADERIMAGE) column.heading = std::to_string(def.image) + "_";
        columns.push_back(std::move(column));
        // The masks are indexed by the column id's bit, not by the column's position in the list.
        const std::uint32_t bit = ColumnBit(def.id);
        if (def.flags & COLDEF_COMBO) masks.combo |= bit;
        if (def.flags & COLDEF_COMBOEDIT) masks.comboEdit |= bit;
        if (def.flags & COLDEF_EDIT) masks.edit |= bit;
        if (def.flags & COLDEF_NUMERIC) masks.numeric |= bit;
        if (def.flags & COLDEF_DOTNUMERIC) masks.dotNumeric |= bit;
        if (def.flags & COLDEF_IMAGE) masks.image |= bit;
        if (def.flags & COLDEF_SORTABLE) masks.sortDirection |= bit;
        if (def.flags & COLDEF_NOSORTARROW) masks.noSortArrow |= bit;
        if (def.flags & COLDEF_FIXEDWIDTH) masks.fixedWidth |= bit;
    }
    // Columns and masks are passed together in one call, so the list never holds columns that do
    // not match their masks.
    list.ApplyColumns(std::move(columns), masks);
}

}  // namespace kelvo
