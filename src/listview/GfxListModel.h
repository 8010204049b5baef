// SPDX-License-Identifier: GPL-3.0-or-later
// CGfxListModel: the rows of a report list, flat, as the list control keeps them: per row a 32-bit
// item data word, a state word (cut, drop-highlighted, overlay and state-image indexes; selection
// and focus live in the view's selection model) and the texts of its cells.
// Column c of the model shows cell c, so a cell is read by its header position; the column's id
// matters only to the masks and the owner's queries.
//
// A row keeps its texts in one heap block (cell count, cell end offsets, bytes), so a row of 19
// short texts costs its bytes plus 80 bytes instead of 19 strings. Sorting permutes the rows inside
// the model: a stable sort of (key, row) pairs built once per sort, then the rows move, and
// persistent indexes (the current row among them) move with them.
//
// The model keeps every row it was given and shows those its owner's filter accepts, in their
// order: `row` in every method below and in Qt's own calls is a shown row. The kept rows, shown or
// not, are reached by their place in the current order ("kept row"); sorts order all kept rows,
// so the rows a filter hid come back in the same order when it changes. With no filter, shown and
// kept rows are the same.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listview/GfxListDefs.h"

namespace kelvo {

class CGfxListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Roles beyond Qt's: the column id (header data) and the raw state word (item data).
    static constexpr int kColumnIdRole = Qt::UserRole + 1;
    static constexpr int kColumnFormatRole = Qt::UserRole + 2;

    struct Column {
        std::string heading;  // GBK
        int format = 0;       // alignment 0 left, 1 right, 2 centre; 0x8000 drawn by the header
        ColumnId id{};
    };

    explicit CGfxListModel(QObject* parent = nullptr);
    ~CGfxListModel() override;

    // --- QAbstractItemModel ---
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // --- Rows ---
    int RowCount() const { return static_cast<int>(m_filtered ? m_shown.size() : m_rows.size()); }
    // Inserts an empty row before `row` (clamped to the end) with cell 0 = text; its index. The
    // row is shown whatever the filter says, until the filter is set again.
    int InsertRow(int row, std::string_view text, std::uint32_t itemData);
    // Appends `count` rows of `cellCount` cells, cell c of row r being text(r, c); one insertion.
    // The filter is asked about each; the rows it refuses are kept, not shown.
    void AppendRows(std::size_t count, int cellCount,
                    const std::function<std::string_view(std::size_t row, int cell)>& text);
    bool RemoveRow(int row);
    void RemoveAllRows();

    // The text of a cell (empty when the row or cell does not exist). Valid until the row changes.
    std::string_view Cell(int row, int cell) const;
    bool SetCell(int row, int cell, std::string_view text);
    std::uint32_t ItemData(int row) const;
    bool SetItemData(int row, std::uint32_t data);
    unsigned State(int row) const;  // GLIS_* bits other than selected and focused
    bool SetState(int row, unsigned state, unsigned mask);

    // --- Filter ---
    // Whether the kept row `keptRow` is shown; asked with the row's texts in place, so it may read
    // them through KeptCell and KeptNumber. It only reads: a long list is asked about by two
    // threads at once, each about its own rows. Null shows every row.
    using RowFilter = std::function<bool(int keptRow)>;
    // Asks `accepts` about every kept row and shows those it accepts: the shown rows are removed
    // and the accepted ones inserted (a view keeps its selection itself). A changed cell is not
    // asked about again until the next call.
    void SetRowFilter(RowFilter accepts);
    int KeptRowCount() const { return static_cast<int>(m_rows.size()); }
    std::string_view KeptCell(int keptRow, int cell) const;
    // The kept row of a shown row, and the shown row of a kept row; -1 for none (or hidden).
    int KeptRowOf(int row) const;
    int ShownRowOf(int keptRow) const;

    // --- A number per row ---
    // One cell read as a number by the owner's parser (the result view's paid price in cents,
    // which its filter compares at every keystroke): each row's text is parsed once, when its
    // number is first asked for, and the number moves with the row through sorts and filters
    // until a cell of the row changes. A filter may ask from two threads at once (about different
    // rows), so the parser must keep no state of its own.
    using NumberParser = std::optional<std::int64_t> (*)(std::string_view text);
    // Reads `cell` with `parse` from now on; every number kept so far is forgotten when either
    // differs from before. A null parser reads no numbers.
    void SetNumberCell(int cell, NumberParser parse);
    // The number of a kept row (none when there is no such row or parser, or the parser finds
    // none in the row's text).
    std::optional<std::int64_t> KeptNumber(int keptRow) const {
        if (keptRow < 0 || keptRow >= KeptRowCount()) return std::nullopt;
        // Inline: a filter asks for it for every row at each keystroke, and the number is kept.
        const Row& r = m_rows[static_cast<std::size_t>(keptRow)];
        if (r.number == kNoNumber) return std::nullopt;
        return r.number != kNotParsed ? r.number : ParseNumber(r);
    }

    // --- Columns ---
    const std::vector<Column>& Columns() const { return m_columns; }
    int InsertColumn(int position, Column column);
    bool RemoveColumn(int position);
    void ReplaceColumns(std::vector<Column> columns);

    // --- Order ---
    // Orders (order[new kept row] = current kept row) of a stable sort of every kept row, shown or
    // not: by one 32-bit key per kept row, by the texts of a cell compared with CompareNoCase, or
    // by a comparison of kept rows.
    std::vector<int> OrderByKeys(std::span<const std::int32_t> keys, bool ascending) const;
    // The sort keys of a cell's texts: ReadDotNumeric or ReadLeadingInt of each row's text.
    std::vector<std::int32_t> NumberKeys(int cell, bool dotNumeric) const;
    std::vector<int> OrderByText(int cell, bool ascending) const;
    std::vector<int> OrderBy(const std::function<bool(int a, int b)>& less) const;
    // Puts the kept rows in `order` as a layout change, so that every view, proxy and persistent
    // index follows its rows. Returns the new shown row of each current shown row; none (and
    // nothing changes) when `order` is not a permutation of the kept rows.
    std::optional<std::vector<int>> ApplyOrder(const std::vector<int>& order);

    // Heap bytes the rows' texts occupy (blocks as allocated, without the allocator's own headers).
    std::size_t TextBlockBytes() const;

private:
    class RowText {
    public:
        RowText() = default;
        static RowText Build(std::span<const std::string_view> cells);
        int CellCount() const;
        std::string_view Cell(int cell) const;
        std::size_t BlockBytes() const;
        const char* Block() const { return m_block.get(); }

    private:
        std::unique_ptr<char[]> m_block;  // uint32 count, uint32 end[count], the bytes
    };

    // What a row keeps of its number cell: the parser's number, or one of these two marks.
    static constexpr std::int64_t kNotParsed = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t kNoNumber = kNotParsed + 1;

    struct Row {
        RowText text;
        std::uint32_t itemData = 0;
        std::uint32_t state = 0;
        // The number cell as parsed (kept beside the texts, so that asking for it reads no
        // block); filled in by the first KeptNumber.
        mutable std::int64_t number = kNotParsed;
    };

    // The kept rows in [begin, end) that `accepts` accepts, ascending.
    std::vector<int> AcceptedRows(const RowFilter& accepts, std::size_t begin,
                                  std::size_t end) const;
    // Parses a row's number cell and keeps what the parser says with the row.
    std::optional<std::int64_t> ParseNumber(const Row& row) const;
    // The current row of each new row, checked; empty when `order` is not a permutation.
    std::vector<int> NewRowOf(const std::vector<int>& order) const;
    // Asks the processor for the first `lines` cache lines of row `row`'s block ahead of reading
    // it: rows lie all over the heap once they have been sorted, and sorts and filters read
    // every row. (Prefetching past a short block's end is harmless: it never faults.)
    void PrefetchRow(std::size_t row, int lines = 1) const {
        if (row >= m_rows.size()) return;
        const char* block = m_rows[row].text.Block();
        for (int line = 0; line < lines; ++line) __builtin_prefetch(block + 64 * line);
    }
    // Ahead of reading `cell` of every row in turn, at row `row`: a cell lies past its block's
    // offsets, a second wait on memory that hangs on the first, so the offsets are fetched
    // sixteen rows ahead and the cell itself eight rows ahead, once its offsets have arrived.
    void PrefetchCellAhead(std::size_t row, int cell) const {
        PrefetchRow(row + 16);
        if (row + 8 < m_rows.size()) __builtin_prefetch(m_rows[row + 8].text.Cell(cell).data());
    }
    // Moves the kept rows into `order` and the shown rows with them; returns the new shown row of
    // each current shown row, with which the persistent indexes have moved.
    std::vector<int> MoveRows(const std::vector<int>& order, const std::vector<int>& newRowOf);
    // The kept row of a shown row that exists.
    std::size_t Kept(int row) const {
        return m_filtered ? static_cast<std::size_t>(m_shown[static_cast<std::size_t>(row)])
                          : static_cast<std::size_t>(row);
    }

    std::vector<Row> m_rows;  // every kept row, in the current order
    int m_numberCell = 0;
    NumberParser m_parseNumber = nullptr;
    RowFilter m_filter;
    bool m_filtered = false;   // the shown rows are m_shown (else every kept row)
    std::vector<int> m_shown;  // the kept row of each shown row, ascending
    std::vector<Column> m_columns;
};

}  // namespace kelvo
