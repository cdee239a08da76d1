/*
 * Presents a view's display rows to a grid and passes cell edits back. It caches the view's column
 * indexes, the row count and the marked row; resetRows rebuilds all three, while row and state
 * signals first compare the count and reset only when it differs. An edit goes through setData,
 * which moves the view to the edited row before writing, so the view's own signals may run back
 * into these slots before setData ends.
 */
#include "bound/table_view_model.h"

#include "bound/field_link.h"
#include "data/data_error.h"
#include "data/table_view.h"

#include <QDate>

TableViewModel::TableViewModel(TableView *view, const QList<GridColumn> &columns, QObject *parent)
    : QAbstractTableModel(parent), m_view(view), m_columns(columns)
{
    if (view) {
        connect(view, &TableView::rowsReset, this, &TableViewModel::resetRows);
        connect(view, &TableView::rowChanged, this, &TableViewModel::onRowChanged);
        connect(view, &TableView::currentChanged, this, &TableViewModel::updateIndicator);
        connect(view, &TableView::stateChanged, this, &TableViewModel::updateIndicator);
        // By then the QPointer is null, so the reset leaves no rows and every column index at -1.
        connect(view, &QObject::destroyed, this, &TableViewModel::resetRows);
    }
    // Gives the list its full length before resetRows assigns into it by position.
    m_viewColumns.fill(-1, m_columns.size());
    resetRows();
}

QString TableViewModel::columnName(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).name : QString();
}

QString TableViewModel::columnTitle(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).title : QString();
}

void TableViewModel::setColumnTitle(int column, const QString &title)
{
    setHeaderData(column, Qt::Horizontal, title, Qt::DisplayRole);
}

int TableViewModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_rowCount;
}

int TableViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableViewModel::data(const QModelIndex &index, int role) const
{
    if (!isOwnIndex(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int column = viewColumn(index.column());
    // The row is checked against the view's count of this moment, not only m_rowCount, which lags
    // until a signal arrives.
    if (column < 0 || !m_view || !m_view->isOpen() || index.row() >= viewRowCount())
        return {};
    try {
        return bound::displayText(m_view->displayValue(index.row(), column));
    } catch (const DataError &) {
        // A row removed behind the view's back paints empty until the next reset.
        return {};
    }
}

bool TableViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isOwnIndex(index))
        return false;
    const int column = viewColumn(index.column());
    if (column < 0 || !m_view || !m_view->isOpen())
        return false;
    const QString text = value.toString();
    // The grid hands back every cell it closes; an untouched cell starts no edit.
    if (text == data(index, Qt::EditRole).toString())
        return true;
    QVariant stored = text;
    if (isDateColumn(index.column()) && !text.isEmpty()) {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // A date typed halfway is not written; the cell keeps the last whole date.
        if (!date.isValid())
            return false;
        stored = date;
    } else if (text.isEmpty() && isDateColumn(index.column())) {
        // A cleared date is stored as null, while a cleared cell of another column is stored as
        // empty text.
        stored = QVariant();
    }
    try {
        // Fields are written to the current record only, so the view must stand on the edited row.
        // The position is read again after the move: if the view did not arrive there, writing
        // would change a different record.
        if (index.row() != m_view->currentRow())
            m_view->moveTo(index.row());
        if (index.row() != m_view->currentRow())
            return false;
        m_view->setFieldAt(column, stored);
    } catch (const DataError &e) {
        emit writeFailed(e.message());
        return false;
    }
    // Signals raised by the move or the write can reach resetRows and shrink the row count; a row
    // now past the end is not announced.
    if (index.row() < m_rowCount)
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags TableViewModel::flags(const QModelIndex &index) const
{
    if (!isOwnIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (viewColumn(index.column()) >= 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TableViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return columnTitle(section);
    // Only the marked row gets a sign; the other rows get an empty string.
    if (section < 0 || section >= m_rowCount || section != m_indicatorRow || !m_view)
        return QString();
    // The record indicator: browsing, editing, inserting.
    switch (m_view->state()) {
    case TableView::State::Edit:
        return QStringLiteral("I");
    case TableView::State::Insert:
        return QStringLiteral("*");
    case TableView::State::Browse:
        break;
    }
    return QStringLiteral("▶");
}

bool TableViewModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= m_columns.size())
        return false;
    m_columns[section].title = value.toString();
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

void TableViewModel::resetRows()
{
    beginResetModel();
    // Indexes are looked up by name at each reset, as the view's columns may have changed. A name
    // the view does not know gives a column that is shown empty and cannot be edited.
    for (int i = 0; i < m_columns.size(); ++i)
        m_viewColumns[i] = m_view ? m_view->columnIndex(m_columns.at(i).name) : -1;
    m_rowCount = viewRowCount();
    m_indicatorRow = m_view && m_view->isOpen() ? m_view->currentRow() : -1;
    endResetModel();
}

// The view announces a new row set with rowsReset; a count that changed without it is
// taken as a reset all the same, so the grid never asks for rows that are not there.
bool TableViewModel::syncRowCount()
{
    // True tells the caller that a reset has already refreshed everything, so it stops there. With
    // 10 rows cached and an 11th being inserted, the counts differ and the model resets.
    if (viewRowCount() == m_rowCount)
        return false;
    resetRows();
    return true;
}

void TableViewModel::onRowChanged(int row)
{
    if (syncRowCount())
        return;
    if (row < 0 || row >= m_rowCount || m_columns.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1), {Qt::DisplayRole, Qt::EditRole});
}

void TableViewModel::updateIndicator()
{
    if (syncRowCount())
        return;
    // Moving from row 2 to row 5 repaints both headers. When only the state changes on row 2,
    // previous equals the new row and one signal is enough to redraw its sign.
    const int previous = m_indicatorRow;
    m_indicatorRow = m_view && m_view->isOpen() ? m_view->currentRow() : -1;
    if (m_indicatorRow >= m_rowCount)
        m_indicatorRow = -1;
    if (previous >= 0 && previous < m_rowCount && previous != m_indicatorRow)
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (m_indicatorRow >= 0)
        emit headerDataChanged(Qt::Vertical, m_indicatorRow, m_indicatorRow);
}

bool TableViewModel::isOwnIndex(const QModelIndex &index) const
{
    // An index kept from before a reset can lie past the present rows, hence the range check
    // besides the model check.
    return index.isValid() && index.model() == this && index.row() < m_rowCount &&
           index.column() < m_columns.size();
}

int TableViewModel::viewRowCount() const
{
    return m_view && m_view->isOpen() ? m_view->displayRowCount() : 0;
}

int TableViewModel::viewColumn(int column) const
{
    return column >= 0 && column < m_viewColumns.size() ? m_viewColumns.at(column) : -1;
}

bool TableViewModel::isDateColumn(int column) const
{
    const int viewCol = viewColumn(column);
    if (viewCol < 0 || !m_view)
        return false;
    // The type comes from the view's definition, so the grid column is first mapped to the view's
    // column.
    const auto &columns = m_view->definition().columns;
    return viewCol < columns.size() && columns.at(viewCol).type == ColumnType::Date;
}
