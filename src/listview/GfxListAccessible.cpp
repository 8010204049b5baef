// SPDX-License-Identifier: GPL-3.0-or-later
// The report list as a screen reader reads it (see GfxListAccessible.h).
#include "listview/GfxListAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <map>
#include <vector>

#include "art/QtText.h"
#include "listview/GfxAccessibleLeaf.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListModel.h"
#include "listview/GfxListView.h"

namespace kelvo {
namespace {

// Declared ahead because each cell keeps a reference to its table.
class ListAccessible;

// A header cell (row -1) or a cell of the table. It reads the list whenever it is asked, so it
// stays right while the rows change under it; the table drops its cells at every model change.
class CellAccessible final : public CGfxAccessibleLeaf, public QAccessibleTableCellInterface {
public:
    CellAccessible(ListAccessible& table, int row, int position)
        : m_table(table), m_row(row), m_position(position) {}

    bool isValid() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override {
        return m_row < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override;
    // Only the table-cell interface is offered; every other type gives nullptr.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    // The single header cell is the header row's cell at the same model position.
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    // The table deletes every cell it made in DropCells, including from its destructor.
    ListAccessible& m_table;
    int m_row;       // -1: the header
    int m_position;  // the header position (model column)
};

class ListAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // Reports the list as a tree, matching the tree-view child numbering below.
    explicit ListAccessible(CGfxListView* list) : QAccessibleWidget(list, QAccessible::Tree) {}
    ~ListAccessible() override { DropCells(); }

    CGfxListView* List() const { return static_cast<CGfxListView*>(widget()); }

    // The cell of `row` (-1: the header) at header position `position`, made once.
    QAccessibleInterface* Cell(int row, int position) const {
        // Rows run from -1 (the header) to the item count less one; positions are model columns,
        // shown or not.
        const CGfxListView* list = List();
        if (!list || row < -1 || row >= list->GetItemCount() || position < 0 ||
            position >= list->GetColumnCount())
            return nullptr;
        const auto key = std::make_pair(row, position);
        auto it = m_cells.find(key);
        if (it == m_cells.end()) {
            // Each cell is created once per (row, position) and registered so Qt assigns it an id;
            // later calls return the same object until DropCells. The const_cast lets the const
            // lookup hand the cell a writable table.
            auto* cell = new CellAccessible(const_cast<ListAccessible&>(*this), row, position);
            QAccessible::registerAccessibleInterface(cell);
            it = m_cells.emplace(key, cell).first;
        }
        return it->second;
    }
    std::vector<int> Shown() const {
        return List() ? List()->ShownPositions() : std::vector<int>{};
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Children in Qt's tree-view numbering: slot (row + 1) * columns + position.
    int childCount() const override {
        const CGfxListView* list = List();
        return list ? (list->GetItemCount() + 1) * list->GetColumnCount() : 0;
    }
    QAccessibleInterface* child(int index) const override {
        const CGfxListView* list = List();
        const int columns = list ? list->GetColumnCount() : 0;
        if (columns == 0 || index < 0) return nullptr;
        // With 5 columns, index 7 is row 0, position 2; index 3 is the header's position 3.
        const int row = index / columns - 1;
        int position = index % columns;
        const std::vector<int> shown = Shown();
        if (std::find(shown.begin(), shown.end(), position) == shown.end()) {
            // A column the user does not see: no header; a row's slot names the row's first
            // shown cell (the list's current index lies in its first column, which is hidden).
            if (row < 0 || shown.empty()) return nullptr;
            position = shown.front();
        }
        return Cell(row, position);
    }
    // Searches only the cells made so far; a redirected hidden-column slot answers with the slot
    // of the shown position it names.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const CGfxListView* list = List();
        if (!list) return -1;
        for (const auto& [key, cell] : m_cells)
            if (cell == child) return (key.first + 1) * list->GetColumnCount() + key.second;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        CGfxListView* list = List();
        if (!list) return nullptr;
        // Screen coordinates are mapped into the viewport; only a hit on both a row and a column
        // gives a cell.
        const QPoint inViewport = list->viewport()->mapFromGlobal(QPoint(x, y));
        int position = -1;
        const int row = list->HitTestItem(inViewport, &position);
        return row >= 0 && position >= 0 ? Cell(row, position) : nullptr;
    }

    // QAccessibleTableInterface: columns are the shown ones, left to right.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // Table column n is the nth shown position: with shown {2, 0, 3}, column 1 is model
        // position 0.
        const std::vector<int> shown = Shown();
        if (column < 0 || column >= static_cast<int>(shown.size())) return nullptr;
        return Cell(row, shown[static_cast<std::size_t>(column)]);
    }
    int columnCount() const override { return static_cast<int>(Shown().size()); }
    int rowCount() const override { return List() ? List()->GetItemCount() : 0; }
    QString columnDescription(int column) const override {
        QAccessibleInterface* header = cellAt(-1, column);
        return header ? header->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    // Every shown cell of a selected row counts.
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (int row : selectedRows())
            for (int column = 0; column < columnCount(); ++column)
                cells.append(cellAt(row, column));
        return cells;
    }
    // Only whole rows are selected; no column ever is.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override {
        return List() ? static_cast<int>(List()->GetSelectedItems().size()) : 0;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        QList<int> rows;
        if (List())
            for (int row : List()->GetSelectedItems()) rows.append(row);
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override {
        return List() && List()->GetItemState(row, GLIS_SELECTED) != 0;
    }
    bool selectRow(int row) override {
        // Sets the selected bit under the GLIS_SELECTED mask; unselectRow writes 0 under the same
        // mask.
        return List() && List()->SetItemState(row, GLIS_SELECTED, GLIS_SELECTED);
    }
    bool unselectRow(int row) override {
        return List() && List()->SetItemState(row, 0, GLIS_SELECTED);
    }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Rows came, went or moved: the cells are made anew when next asked.
    void modelChange(QAccessibleTableModelChangeEvent*) override { DropCells(); }

private:
    void DropCells() {
        for (const auto& [key, cell] : m_cells)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cell));
        m_cells.clear();
    }

    // Keyed by (row, position); mutable so the const Cell can fill it.
    mutable std::map<std::pair<int, int>, CellAccessible*> m_cells;
};

bool CellAccessible::isValid() const {
    const CGfxListView* list = m_table.List();
    // Only upper bounds are checked: the header row -1 passes, and a cached cell whose row or
    // column has gone turns invalid.
    return list && m_row < list->GetItemCount() && m_position < list->GetColumnCount();
}

QAccessibleInterface* CellAccessible::parent() const { return &m_table; }

QString CellAccessible::text(QAccessible::Text t) const {
    const CGfxListView* list = m_table.List();
    // Only the name is given; every other text is empty.
    if (t != QAccessible::Name || !isValid()) return {};
    // The header caption comes from the model; a row's cell says its CellWords, converted from
    // GBK.
    if (m_row < 0) return list->GetListModel()->headerData(m_position, Qt::Horizontal).toString();
    return toQString(list->CellWords(m_row, m_position));
}

QRect CellAccessible::rect() const {
    CGfxListView* list = m_table.List();
    if (!isValid()) return {};
    // A header cell's rectangle is its section, from the section's viewport position and size,
    // mapped to screen coordinates.
    if (m_row < 0) {
        const QHeaderView* header = list->GetHeaderCtrl();
        const QRect r(header->sectionViewportPosition(m_position), 0,
                      header->sectionSize(m_position), header->height());
        return {header->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    QRect cell;
    // A cell the list cannot place gets an empty rectangle.
    if (!list->GetCellRect(m_row, m_position, &cell)) return {};
    return {list->viewport()->mapToGlobal(cell.topLeft()), cell.size()};
}

QAccessible::State CellAccessible::state() const {
    QAccessible::State state;
    const CGfxListView* list = m_table.List();
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // Header cells carry no states beyond being valid.
    if (m_row < 0) return state;
    state.selectable = true;
    state.selected = isSelected();
    state.focusable = true;
    const std::vector<int> shown = list->ShownPositions();
    // Only the first shown cell of the focused row is focused, the same cell child() names for the
    // row's slot of a hidden column.
    state.focused = list->hasFocus() && list->GetFocusedItem() == m_row && !shown.empty() &&
                    shown.front() == m_position;
    QRect cell;
    // A cell without a rectangle, or outside the viewport (for example after scrolling), is
    // invisible.
    state.invisible =
        !list->GetCellRect(m_row, m_position, &cell) || !list->viewport()->rect().intersects(cell);
    return state;
}

bool CellAccessible::isSelected() const {
    // Header cells are never selected; a row cell is selected along with its row.
    return m_row >= 0 && isValid() && m_table.List()->GetItemState(m_row, GLIS_SELECTED) != 0;
}

QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const {
    QAccessibleInterface* header = m_table.Cell(-1, m_position);
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

int CellAccessible::columnIndex() const {
    const std::vector<int> shown = m_table.Shown();
    const auto it = std::find(shown.begin(), shown.end(), m_position);
    // A position the user does not see gives -1.
    return it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
}

QAccessibleInterface* CellAccessible::table() const { return &m_table; }

QAccessibleInterface* Factory(const QString&, QObject* object) {
    // Only CGfxListView objects get this interface; any other object gives nullptr, leaving it to
    // other factories.
    auto* list = dynamic_cast<CGfxListView*>(object);
    return list ? new ListAccessible(list) : nullptr;
}

}  // namespace

void InstallListAccessibility() {
    // The flag installs the factory once, however often the list calls this.
    static bool installed = false;
    if (!installed) QAccessible::installFactory(&Factory);
    installed = true;
}

}  // namespace kelvo
