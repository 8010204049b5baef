// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxListModel: row storage and ordering of the report list (see GfxListModel.h).
#include "listview/GfxListModel.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <thread>

#include "art/QtText.h"
#include "listview/GfxListDefs.h"
#include "listview/GfxSortKeys.h"

namespace kelvo {

// --- RowText --------------------------------------------------------------------------------

CGfxListModel::RowText CGfxListModel::RowText::Build(std::span<const std::string_view> cells) {
    // Packs the cells into one heap block: a uint32 cell count, then one uint32 end offset per
    // cell counted from the start of the text, then all texts back to back. For example, "ab", ""
    // and "xyz" give count 3, ends 2, 2 and 5, a 16-byte header and 5 text bytes. No cells leave
    // the block null, which CellCount reads as zero cells.
    RowText row;
    if (cells.empty()) return row;
    const int cellCount = static_cast<int>(cells.size());
    std::size_t bytes = 0;
    for (const std::string_view t : cells) bytes += t.size();
    const std::size_t header = sizeof(std::uint32_t) * (1 + static_cast<std::size_t>(cellCount));
    // The block is left uninitialised because every byte of it is written below: the count, each
    // end slot and each cell's bytes.
    row.m_block = std::make_unique_for_overwrite<char[]>(header + bytes);
    char* p = row.m_block.get();
    const auto count = static_cast<std::uint32_t>(cellCount);
    std::memcpy(p, &count, sizeof count);
    std::uint32_t end = 0;
    char* out = p + header;
    for (int c = 0; c < cellCount; ++c) {
        const std::string_view t = cells[static_cast<std::size_t>(c)];
        // An empty view's data pointer may be null, so memcpy is skipped rather than given a null
        // source.
        if (!t.empty()) std::memcpy(out + end, t.data(), t.size());
        end += static_cast<std::uint32_t>(t.size());
        // Cell c's exclusive end goes in slot 1 + c. Slot 0 holds the count.
        std::memcpy(p + sizeof(std::uint32_t) * (1 + static_cast<std::size_t>(c)), &end,
                    sizeof end);
    }
    return row;
}

int CGfxListModel::RowText::CellCount() const {
    if (!m_block) return 0;
    std::uint32_t count;
    // Read through memcpy because a char block gives no alignment for a uint32.
    std::memcpy(&count, m_block.get(), sizeof count);
    return static_cast<int>(count);
}

std::string_view CGfxListModel::RowText::Cell(int cell) const {
    const int count = CellCount();
    // A cell past the row's end reads as empty, so a row with fewer cells than columns shows
    // blanks.
    if (cell < 0 || cell >= count) return {};
    const char* p = m_block.get();
    std::uint32_t begin = 0, end;
    // A cell begins where the previous one ended. Cell 0 has no previous slot and begins at 0.
    if (cell > 0) std::memcpy(&begin, p + sizeof(std::uint32_t) * cell, sizeof begin);
    std::memcpy(&end, p + sizeof(std::uint32_t) * (1 + static_cast<std::size_t>(cell)), sizeof end);
    const char* text = p + sizeof(std::uint32_t) * (1 + static_cast<std::size_t>(count));
    // The view points into m_block and stays usable only until the row's block is replaced, as
    // SetCell does.
    return std::string_view(text + begin, end - begin);
}

std::size_t CGfxListModel::RowText::BlockBytes() const {
    const int count = CellCount();
    if (count == 0) return 0;
    std::uint32_t end;
    std::memcpy(&end, m_block.get() + sizeof(std::uint32_t) * static_cast<std::size_t>(count),
                sizeof end);
    // The last end offset is the total text length. With the example above this gives 4 × 4 + 5 =
    // 21 bytes.
    return sizeof(std::uint32_t) * (1 + static_cast<std::size_t>(count)) + end;
}

// --- Model ----------------------------------------------------------------------------------

CGfxListModel::CGfxListModel(QObject* parent) : QAbstractTableModel(parent) {}
CGfxListModel::~CGfxListModel() = default;

int CGfxListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no rows and no columns.
    return parent.isValid() ? 0 : RowCount();
}

int CGfxListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CGfxListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
        case Qt::DisplayRole:
            // The column number is used directly as the cell number of the row's text.
            return toQString(Cell(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            // Horizontal alignment comes from the column format, and every cell is centred
            // vertically.
            return QVariant::fromValue(ColumnAlignment(m_columns[index.column()].format) |
                                       Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant CGfxListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const Column& c = m_columns[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return toQString(c.heading);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(ColumnAlignment(c.format) | Qt::AlignVCenter);
        // The two custom roles hand out the column's id and its raw format. The format stays an
        // int for callers to decode.
        case kColumnIdRole:
            return static_cast<int>(c.id);
        case kColumnFormatRole:
            return c.format;
        default:
            return {};
    }
}

Qt::ItemFlags CGfxListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Cells are never editable. ItemNeverHasChildren spares a view from asking for children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int CGfxListModel::InsertRow(int row, std::string_view text, std::uint32_t itemData) {
    // Out-of-range positions are clamped: -1 inserts at the top, anything past the end appends.
    row = std::clamp(row, 0, RowCount());
    // The new row goes into storage just before the stored row now shown at `row`, or after every
    // stored row when appending.
    const std::size_t kept = row < RowCount() ? Kept(row) : m_rows.size();
    beginInsertRows(QModelIndex(), row, row);
    Row r;
    // An inserted row holds one cell: `text` as cell 0.
    r.text = RowText::Build(std::span(&text, 1));
    r.itemData = itemData;
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(kept), std::move(r));
    if (m_filtered) {
        const auto at = m_shown.begin() + row;
        // m_shown is ascending. Every entry from `row` on is a stored index at or after `kept`, so
        // each moves up by one. For example, {1,4,6} with an insert at row 1 gives kept 4 and
        // becomes {1,4,5,7}. The new row is shown whether or not the filter would accept it.
        for (auto it = at; it != m_shown.end(); ++it) ++*it;
        m_shown.insert(at, static_cast<int>(kept));
    }
    endInsertRows();
    return row;
}

void CGfxListModel::AppendRows(
    std::size_t count, int cellCount,
    const std::function<std::string_view(std::size_t row, int cell)>& text) {
    if (count == 0) return;
    const int first = RowCount();
    const std::size_t firstKept = m_rows.size();
    // With a filter the shown rows are known only once the rows are in place: they are
    // inserted afterwards (the kept rows are no part of what a view sees).
    if (!m_filter) beginInsertRows(QModelIndex(), first, first + static_cast<int>(count) - 1);
    m_rows.reserve(m_rows.size() + count);
    // The owner's text callback runs once per cell: its views are kept while the row is built.
    std::vector<std::string_view> cells(static_cast<std::size_t>(std::max(0, cellCount)));
    for (std::size_t r = 0; r < count; ++r) {
        // Each view returned by the callback only has to live until Build copies it.
        for (std::size_t c = 0; c < cells.size(); ++c) cells[c] = text(r, static_cast<int>(c));
        Row row;
        row.text = RowText::Build(cells);
        m_rows.push_back(std::move(row));
    }
    if (!m_filter) {
        endInsertRows();
        return;
    }
    std::vector<int> accepted;
    // The new stored rows lie after every older one, so appending the accepted ones keeps m_shown
    // ascending.
    for (std::size_t kept = firstKept; kept < m_rows.size(); ++kept)
        if (m_filter(static_cast<int>(kept))) accepted.push_back(static_cast<int>(kept));
    // When no new row passes, no signal is sent, and the rows are stored but hidden.
    if (accepted.empty()) return;
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(accepted.size()) - 1);
    m_shown.insert(m_shown.end(), accepted.begin(), accepted.end());
    endInsertRows();
}

bool CGfxListModel::RemoveRow(int row) {
    if (row < 0 || row >= RowCount()) return false;
    // The stored index must be read before erasing, because Kept maps through m_shown.
    const std::size_t kept = Kept(row);
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(kept));
    if (m_filtered) {
        const auto at = m_shown.erase(m_shown.begin() + row);
        // Entries after the erased one are larger stored indices, so each drops by one. For
        // example, {1,4,6} without row 1 becomes {1,5}.
        for (auto it = at; it != m_shown.end(); ++it) --*it;
    }
    endRemoveRows();
    return true;
}

void CGfxListModel::RemoveAllRows() {
    if (m_rows.empty()) return;
    beginResetModel();
    // Swapping with empty vectors frees their capacity, which clear() would keep. The filter
    // function itself stays set.
    std::vector<Row>().swap(m_rows);
    std::vector<int>().swap(m_shown);
    endResetModel();
}

std::string_view CGfxListModel::Cell(int row, int cell) const {
    if (row < 0 || row >= RowCount()) return {};
    return m_rows[Kept(row)].text.Cell(cell);
}

std::vector<int> CGfxListModel::AcceptedRows(const RowFilter& accepts, std::size_t begin,
                                             std::size_t end) const {
    std::vector<int> accepted;
    // Sorted rows lie all over the heap: the block of a row a little ahead is fetched while this
    // one is asked about, its first lines, where the cell ends and the first cells lie (a filter
    // reads a title near the start rather than one cell that a sort reads).
    for (std::size_t kept = begin; kept < end; ++kept) {
        PrefetchRow(kept + 8, 3);
        if (accepts(static_cast<int>(kept))) accepted.push_back(static_cast<int>(kept));
    }
    return accepted;
}

void CGfxListModel::SetRowFilter(RowFilter accepts) {
    // Every keystroke in a filter asks about every row, and asking waits on memory more than on
    // the processor: a long list is asked about in two halves at once. Below this many rows a
    // thread costs more than it saves.
    constexpr std::size_t kRowsForTwoThreads = 20000;
    std::vector<int> shown;
    // Asked once per process.
    static const bool twoCores = std::thread::hardware_concurrency() > 1;
    if (accepts && m_rows.size() >= kRowsForTwoThreads && twoCores) {
        const std::size_t half = m_rows.size() / 2;
        std::vector<int> second;
        // `accepts` runs on two threads at once here, so it must tolerate concurrent calls.
        // `second` is read only after join.
        std::thread other([&] { second = AcceptedRows(accepts, half, m_rows.size()); });
        shown = AcceptedRows(accepts, 0, half);
        other.join();
        // The first half before the second keeps m_shown ascending.
        shown.insert(shown.end(), second.begin(), second.end());
    } else if (accepts) {
        shown = AcceptedRows(accepts, 0, m_rows.size());
    }
    // When a filter is cleared, `shown` stays empty and every stored row is inserted below.
    if (!accepts && !m_filter) return;  // every row shown already
    // The shown rows go and the new ones come as a removal and an insertion of whole ranges,
    // which a view follows without a reset of its header.
    if (RowCount() > 0) {
        beginRemoveRows(QModelIndex(), 0, RowCount() - 1);
        // m_filtered with an empty m_shown leaves no shown row by the time endRemoveRows runs.
        m_filtered = true;
        std::vector<int>().swap(m_shown);
        endRemoveRows();
    }
    // With the filter cleared, every stored row becomes shown.
    const int count = accepts ? static_cast<int>(shown.size()) : KeptRowCount();
    if (count > 0) beginInsertRows(QModelIndex(), 0, count - 1);
    // The new state must be in place before endInsertRows so views read the new rows.
    m_filtered = static_cast<bool>(accepts);
    m_filter = std::move(accepts);
    m_shown = std::move(shown);
    if (count > 0) endInsertRows();
}

std::string_view CGfxListModel::KeptCell(int keptRow, int cell) const {
    // Reads by stored index and ignores the filter, which matches the stored index a filter is
    // called with.
    if (keptRow < 0 || keptRow >= KeptRowCount()) return {};
    return m_rows[static_cast<std::size_t>(keptRow)].text.Cell(cell);
}

void CGfxListModel::SetNumberCell(int cell, NumberParser parse) {
    // The same cell and parser keep the cached numbers. Any change marks every row as unparsed.
    if (cell == m_numberCell && parse == m_parseNumber) return;
    m_numberCell = cell;
    m_parseNumber = parse;
    for (Row& r : m_rows) r.number = kNotParsed;
}

std::optional<std::int64_t> CGfxListModel::ParseNumber(const Row& row) const {
    if (!m_parseNumber) return std::nullopt;
    // Without a parser the cache is left as it is.
    const std::optional<std::int64_t> number = m_parseNumber(row.text.Cell(m_numberCell));
    if (!number)
        row.number = kNoNumber;
    else if (*number != kNotParsed && *number != kNoNumber)  // the marks themselves: not kept
        row.number = *number;
    // A parsed value equal to one of the two marks is returned but not cached, so that row is
    // parsed again next time.
    return number;
}

int CGfxListModel::KeptRowOf(int row) const {
    // Returns -1 for a row outside the shown range.
    if (row < 0 || row >= RowCount()) return -1;
    return static_cast<int>(Kept(row));
}

int CGfxListModel::ShownRowOf(int keptRow) const {
    if (keptRow < 0 || keptRow >= KeptRowCount()) return -1;
    if (!m_filtered) return keptRow;
    // The binary search relies on m_shown being ascending. A stored row hidden by the filter gives
    // -1.
    const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), keptRow);
    return it != m_shown.end() && *it == keptRow ? static_cast<int>(it - m_shown.begin()) : -1;
}

bool CGfxListModel::SetCell(int row, int cell, std::string_view text) {
    if (row < 0 || row >= RowCount() || cell < 0) return false;
    Row& r = m_rows[Kept(row)];
    // Setting a cell past the row's end grows the row, and the cells in between are empty. For
    // example, a 2-cell row with cell 4 set gets 5 cells, with cells 2 and 3 blank.
    const int count = std::max(r.text.CellCount(), cell + 1);
    // The new block reads the old one, so build it before replacing.
    std::vector<std::string_view> cells(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c)
        cells[static_cast<std::size_t>(c)] = c == cell ? text : r.text.Cell(c);
    r.text = RowText::Build(cells);
    // The new text invalidates the cached number.
    r.number = kNotParsed;
    // Cells past the model's columns are stored but not signalled, since no index shows them.
    if (cell < columnCount()) emit dataChanged(index(row, cell), index(row, cell));
    return true;
}

std::uint32_t CGfxListModel::ItemData(int row) const {
    // 0 for a bad row cannot be told apart from stored data of 0.
    if (row < 0 || row >= RowCount()) return 0;
    return m_rows[Kept(row)].itemData;
}

bool CGfxListModel::SetItemData(int row, std::uint32_t data) {
    if (row < 0 || row >= RowCount()) return false;
    m_rows[Kept(row)].itemData = data;
    // No role shows item data, yet the whole row is signalled changed.
    if (columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

unsigned CGfxListModel::State(int row) const {
    if (row < 0 || row >= RowCount()) return 0;
    return m_rows[Kept(row)].state;
}

bool CGfxListModel::SetState(int row, unsigned state, unsigned mask) {
    if (row < 0 || row >= RowCount()) return false;
    // The selected and focused bits are removed from the mask, so this call never changes them.
    mask &= ~(GLIS_SELECTED | GLIS_FOCUSED);
    std::uint32_t& s = m_rows[Kept(row)].state;
    const std::uint32_t next = (s & ~mask) | (state & mask);
    // An unchanged state still returns true, but sends no signal.
    if (next == s) return true;
    s = next;
    if (columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

int CGfxListModel::InsertColumn(int position, Column column) {
    // Row text is not moved: columns after `position` now read the cell one number higher.
    position = std::clamp(position, 0, columnCount());
    beginInsertColumns(QModelIndex(), position, position);
    m_columns.insert(m_columns.begin() + position, std::move(column));
    endInsertColumns();
    return position;
}

bool CGfxListModel::RemoveColumn(int position) {
    if (position < 0 || position >= columnCount()) return false;
    beginRemoveColumns(QModelIndex(), position, position);
    m_columns.erase(m_columns.begin() + position);
    endRemoveColumns();
    return true;
}

void CGfxListModel::ReplaceColumns(std::vector<Column> columns) {
    // A removal followed by an insertion, not a model reset, so row state in views is kept.
    if (!m_columns.empty()) {
        beginRemoveColumns(QModelIndex(), 0, columnCount() - 1);
        m_columns.clear();
        endRemoveColumns();
    }
    if (columns.empty()) return;
    beginInsertColumns(QModelIndex(), 0, static_cast<int>(columns.size()) - 1);
    m_columns = std::move(columns);
    endInsertColumns();
}

namespace {

template <typename Pair>
std::vector<int> RowsOf(const std::vector<Pair>& pairs) {
    std::vector<int> order(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) order[i] = pairs[i].row;
    return order;
}

}  // namespace

std::vector<int> CGfxListModel::OrderByKeys(std::span<const std::int32_t> keys,
                                            bool ascending) const {
    struct Key {
        std::int32_t key;
        int row;
    };
    std::vector<Key> pairs(m_rows.size());
    // Keys are indexed by stored row. A row with no key sorts as 0.
    for (std::size_t r = 0; r < pairs.size(); ++r)
        pairs[r] = {r < keys.size() ? keys[r] : 0, static_cast<int>(r)};
    // A stable sort with the comparator reversed, rather than the result reversed, keeps rows with
    // equal keys in stored order in both directions.
    if (ascending)
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const Key& a, const Key& b) { return a.key < b.key; });
    else
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const Key& a, const Key& b) { return a.key > b.key; });
    return RowsOf(pairs);
}

std::vector<std::int32_t> CGfxListModel::NumberKeys(int cell, bool dotNumeric) const {
    std::vector<std::int32_t> keys(m_rows.size());
    for (std::size_t r = 0; r < keys.size(); ++r) {
        PrefetchCellAhead(r, cell);
        const std::string_view text = m_rows[r].text.Cell(cell);
        // One key per stored row, so hidden rows are sorted too.
        keys[r] = dotNumeric ? ReadDotNumeric(text) : ReadLeadingInt(text);
    }
    return keys;
}

std::vector<int> CGfxListModel::OrderByText(int cell, bool ascending) const {
    // Each key carries its first eight bytes as the comparison sees them: most comparisons
    // end there, without reading the rows' texts, which lie all over the heap.
    struct Key {
        std::uint64_t prefix;
        std::string_view key;
        int row;
    };
    std::vector<Key> pairs(m_rows.size());
    for (std::size_t r = 0; r < pairs.size(); ++r) {
        PrefetchCellAhead(r, cell);
        std::string_view t = m_rows[r].text.Cell(cell);
        // find gives npos when there is no NUL, and min turns that into the whole text.
        t = t.substr(0, std::min(t.find('\0'), t.size()));
        pairs[r] = {NoCasePrefix(t), t, static_cast<int>(r)};
    }
    auto compare = [](const Key& a, const Key& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
        // Equal prefixes and both texts no longer than eight bytes count as equal without reading
        // the texts. Only a longer text needs the full comparison.
        if (a.key.size() <= 8 && b.key.size() <= 8) return 0;
        return CompareNoCase(a.key, b.key);
    };
    if (ascending)
        std::stable_sort(pairs.begin(), pairs.end(),
                         [&](const Key& a, const Key& b) { return compare(a, b) < 0; });
    else
        std::stable_sort(pairs.begin(), pairs.end(),
                         [&](const Key& a, const Key& b) { return compare(b, a) < 0; });
    return RowsOf(pairs);
}

std::vector<int> CGfxListModel::OrderBy(const std::function<bool(int a, int b)>& less) const {
    // `less` is given stored row numbers.
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), less);
    return order;
}

// Inverts the order: for order {2,0,1} it gives {1,2,0}, which is the new place of each old stored
// row. A wrong length, an out-of-range row or a repeated row returns empty, which ApplyOrder
// rejects by its size.
std::vector<int> CGfxListModel::NewRowOf(const std::vector<int>& order) const {
    const int n = KeptRowCount();
    if (order.size() != m_rows.size()) return {};
    std::vector<int> newRowOf(order.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int old = order[i];
        if (old < 0 || old >= n || newRowOf[static_cast<std::size_t>(old)] != -1) return {};
        newRowOf[static_cast<std::size_t>(old)] = static_cast<int>(i);
    }
    return newRowOf;
}

std::vector<int> CGfxListModel::MoveRows(const std::vector<int>& order,
                                         const std::vector<int>& newRowOf) {
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    // The rows are moved, not copied, so each RowText block keeps its heap memory.
    for (int old : order) sorted.push_back(std::move(m_rows[static_cast<std::size_t>(old)]));
    m_rows.swap(sorted);
    std::vector<int> shownNewRowOf;
    if (m_filtered) {
        // The shown rows stay the same rows: mark their new kept rows, number them in the new
        // order, and read each current shown row's new number.
        std::vector<int> shownAt(m_rows.size(), -1);
        // Marks the new stored position of each shown row with 0. -1 means hidden.
        for (const int kept : m_shown)
            shownAt[static_cast<std::size_t>(newRowOf[static_cast<std::size_t>(kept)])] = 0;
        std::vector<int> shown;
        shown.reserve(m_shown.size());
        for (std::size_t kept = 0; kept < shownAt.size(); ++kept) {
            if (shownAt[kept] < 0) continue;
            // Numbering the marks in stored order gives the new shown row of each one and keeps
            // the new m_shown ascending.
            shownAt[kept] = static_cast<int>(shown.size());
            shown.push_back(static_cast<int>(kept));
        }
        shownNewRowOf.reserve(m_shown.size());
        // Maps old shown rows to new ones. For 3 rows with m_shown {0,2} and order {2,0,1}: the
        // marks fall at 1 and 0, the new m_shown is {0,1}, and the result is {1,0}.
        for (const int kept : m_shown)
            shownNewRowOf.push_back(
                shownAt[static_cast<std::size_t>(newRowOf[static_cast<std::size_t>(kept)])]);
        m_shown.swap(shown);
    } else {
        shownNewRowOf = newRowOf;
    }
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from)
        to.append(index(shownNewRowOf[static_cast<std::size_t>(i.row())], i.column()));
    changePersistentIndexList(from, to);
    return shownNewRowOf;
}

std::optional<std::vector<int>> CGfxListModel::ApplyOrder(const std::vector<int>& order) {
    std::vector<int> newRowOf = NewRowOf(order);
    // A rejected order returns nullopt with nothing changed.
    if (newRowOf.size() != m_rows.size()) return std::nullopt;
    if (m_rows.empty()) return newRowOf;
    // The layout signals must bracket the move so views remap their indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> shownNewRowOf = MoveRows(order, newRowOf);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return shownNewRowOf;
}

std::size_t CGfxListModel::TextBlockBytes() const {
    std::size_t bytes = 0;
    // Counts every stored row, shown or hidden.
    for (const Row& r : m_rows) bytes += r.text.BlockBytes();
    return bytes;
}

}  // namespace kelvo
