#include "data/table_view.h"

#include "data/chinese_order.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/indexed_filter.h"
#include "data/search_index.h"

#include <QDate>

namespace {

// Rows are read by id in fixed-size chunks so the statement is prepared once.
constexpr int kChunk = 64;
// Whole records (every column, long texts included) are read a few at a time on a walk
// from record to record; a jump to one record reads that record alone.
constexpr int kRecordChunk = 8;
// Rows kept in the cache: a few screens of the largest grid, far below any notebook.
constexpr int kCacheLimit = 2048;
// A grid asked for rows this far down has been scrolled: its columns are worth a copy.
constexpr int kDisplayIndexFrom = 4 * kChunk;

// A column read as its text: what the grids' copies of their columns hold.
bool isTextual(ColumnType type)
{
    return type == ColumnType::Text || type == ColumnType::LongText || type == ColumnType::Date;
}

QVariant normalized(const QVariant &value, ColumnType type, const QString &column)
{
    if (value.isNull())
        return QVariant();
    switch (type) {
    case ColumnType::Text:
    case ColumnType::LongText: {
        // A stored NUL would end the text for the engine's text functions and for every
        // search; such a text is refused where it enters.
        const QString text = value.toString();
        if (text.contains(QChar(0)))
            throw DataError(QStringLiteral("字段“%1”的文字中不能有空字符（U+0000）").arg(column));
        return text;
    }
    case ColumnType::Integer: {
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (!ok || v < INT_MIN || v > INT_MAX)
            throw DataError(QStringLiteral("“%1”不是字段“%2”的有效整数").arg(value.toString(), column));
        return int(v);
    }
    case ColumnType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed().toLower();
            return t == QLatin1String("true") || t == QLatin1String("1");
        }
        return value.toBool();
    case ColumnType::Date: {
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
            return value.toDate();
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return QVariant();
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            throw DataError(QStringLiteral("“%1”不是字段“%2”的有效日期").arg(t, column));
        return d;
    }
    }
    return value;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

TableView::TableView(Database *db, const QString &objectName, const QString &tableName, QObject *parent)
    : QObject(parent), m_db(db), m_cache(kCacheLimit, kChunk)
{
    setObjectName(objectName);
    setTableName(tableName);
}

void TableView::setTableName(const QString &name)
{
    if (m_open)
        throw DataError(QStringLiteral("数据表“%1”打开时不能换表").arg(m_table));
    const TableDef *def = schema::table(name);
    if (!def)
        throw DataError(QStringLiteral("没有数据表“%1”").arg(name));
    // The row cache keeps a bit per column read.
    Q_ASSERT(def->columns.size() <= 64);
    m_table = def->name;
    m_def = def;
    // A filter or sort of another table means nothing here.
    m_filterText.clear();
    m_filter = {};
    m_sortText.clear();
    m_orderSql.clear();
}

QStringList TableView::columnNames() const
{
    QStringList names;
    for (const ColumnDef &c : m_def->columns)
        names << c.name;
    return names;
}

int TableView::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_def->columns.size(); ++i) {
        if (m_def->columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TableView::requireOpen() const
{
    if (!m_open)
        throw DataError(QStringLiteral("数据表“%1”没有打开").arg(m_table));
}

void TableView::open()
{
    if (m_open)
        return;
    m_open = true;
    try {
        loadIds();
    } catch (...) {
        m_open = false;
        throw;
    }
    m_state = State::Browse;
    m_modified = false;
    resetPosition(0, true);
    emit rowsReset();
    emit currentChanged();
    emit stateChanged();
}

void TableView::close()
{
    if (!m_open)
        return;
    checkBrowseMode();
    m_open = false;
    m_ids.clear();
    m_cache.clear();
    resetPosition(0, true);
    m_state = State::Browse;
    emit rowsReset();
    emit currentChanged();
    emit stateChanged();
}

void TableView::refresh()
{
    requireOpen();
    checkBrowseMode();
    loadIds();
    resetPosition(0, true);
    emit rowsReset();
    emit currentChanged();
}

void TableView::loadIds()
{
    QString sql = QStringLiteral("SELECT rowid FROM %1").arg(sqlIdentifier(m_table));
    QString order = m_orderSql;
    // The user waits for these rows: the indexes being read wait meanwhile.
    const Database::ForegroundWork foreground(*m_db);
    m_db->dropIndexesChangedElsewhere();
    CompiledFilter filter = m_filter;
    // One group's rows: from the connection's lists of every group's rows when it keeps
    // them.
    if (const FilterExpr *e = filter.expr.get();
        e && e->kind == FilterExpr::Kind::Eq && !e->noCase &&
        (e->value.typeId() == QMetaType::LongLong || e->value.typeId() == QMetaType::Int)) {
        if (auto ids = m_db->idsWithValue(m_table, e->column, order, e->value.toLongLong())) {
            m_ids = std::move(*ids);
            m_cache.clear();
            return;
        }
    }
    // A search the table's in-memory index answers: the index puts the rows found in the
    // view's order when it holds the order's column, else the engine does.
    if (const auto found = searchIndexMatches(*m_db, m_table, filter)) {
        std::optional<std::vector<qint64>> ordered;
        if (m_orderSql.isEmpty())
            ordered = found;
        else if (m_orderColumn >= 0)
            ordered = m_db->indexedOrder(m_table, *found, m_orderColumn, m_orderDescending);
        if (ordered) {
            m_ids = QVector<qint64>(ordered->begin(), ordered->end());
            m_cache.clear();
            return;
        }
        readMatchedRows(*m_db, filter, *found);
    }
    if (!filter.where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + filter.where;
        // A pattern is tested on every row: filter first, then sort the few that are left.
        // Walking the sort column's index instead would read the whole table in index
        // order, one seek per row. The unary plus keeps the engine from taking that index
        // for the order. An equality (group, mark) goes through its own index.
        if (filter.hasPattern && !order.isEmpty())
            order.prepend(QLatin1Char('+'));
    }
    sql += QStringLiteral(" ORDER BY ") + (order.isEmpty() ? QString() : order + QStringLiteral(", ")) +
           QStringLiteral("rowid");
    Statement stmt(*m_db, sql, filter.params, readFailure());
    QVector<qint64> ids;
    while (stmt.next())
        ids.append(stmt.int64(0));
    m_ids = std::move(ids);
    // Values may have changed behind the view (update statements): read them afresh.
    m_cache.clear();
}

QString TableView::readFailure() const
{
    return QStringLiteral("读取数据表“%1”失败").arg(m_table);
}

void TableView::resetPosition(int index, bool atStart)
{
    m_current = m_ids.isEmpty() ? -1 : qBound(0, index, int(m_ids.size()) - 1);
    m_bof = atStart || m_ids.isEmpty();
    m_eof = m_ids.isEmpty();
}

void TableView::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    emit currentChanged();
}

void TableView::first()
{
    requireOpen();
    checkBrowseMode();
    setCurrent(m_ids.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_ids.isEmpty();
}

void TableView::last()
{
    requireOpen();
    checkBrowseMode();
    setCurrent(int(m_ids.size()) - 1);
    m_eof = true;
    m_bof = m_ids.isEmpty();
}

void TableView::next()
{
    moveBy(1);
}

void TableView::prior()
{
    moveBy(-1);
}

void TableView::moveBy(int n)
{
    requireOpen();
    checkBrowseMode();
    if (m_ids.isEmpty()) {
        m_eof = m_bof = true;
        return;
    }
    const qint64 target = qint64(m_current) + n;
    const int lastIndex = int(m_ids.size()) - 1;
    m_eof = target > lastIndex;
    m_bof = target < 0;
    setCurrent(int(qBound(qint64(0), target, qint64(lastIndex))));
}

void TableView::moveTo(int row)
{
    requireOpen();
    if (m_state == State::Insert && row == m_ids.size())
        return;
    checkBrowseMode();
    if (m_ids.isEmpty())
        return;
    const int lastIndex = int(m_ids.size()) - 1;
    m_bof = row <= 0;
    m_eof = false;
    setCurrent(qBound(0, row, lastIndex));
}

int TableView::recNo() const
{
    if (!m_open || m_state == State::Insert || m_current < 0)
        return -1;
    return m_current + 1;
}

int TableView::recordCount() const
{
    return int(m_ids.size());
}

int TableView::displayRowCount() const
{
    return int(m_ids.size()) + (m_state == State::Insert ? 1 : 0);
}

int TableView::currentRow() const
{
    if (m_state == State::Insert)
        return int(m_ids.size());
    return m_current;
}

qint64 TableView::currentRowId() const
{
    if (m_state == State::Insert || m_current < 0)
        return -1;
    return m_ids.at(m_current);
}

quint64 TableView::allColumns() const
{
    const int n = int(m_def->columns.size());
    return n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1;
}

void TableView::fetchAround(int index, quint64 columns) const
{
    // Read the rows near the wanted one that lack any of the columns, a chunk at a time:
    // around it for a grid, which scrolls either way; ahead of it for whole records when
    // they are walked (the record before was read whole), else the one record alone (a
    // new filter or order, a click in the grid: the records after it may never be shown).
    const bool whole = columns == allColumns();
    const bool walking = whole && index > 0 && m_cache.find(m_ids.at(index - 1), columns);
    const int from = whole ? index : qMax(0, index - kChunk / 4);
    const int to = qMin(int(m_ids.size()), from + (whole ? (walking ? kRecordChunk : 1) : kChunk));
    QVariantList params;
    params.reserve(kChunk);
    for (int i = from; i < to; ++i) {
        if (!m_cache.find(m_ids.at(i), columns))
            params.append(m_ids.at(i));
    }
    if (params.isEmpty())
        return;
    while (params.size() < kChunk)
        params.append(QVariant(qlonglong(-1)));

    m_cache.makeRoom();

    QStringList names;
    QVector<int> read;
    for (int c = 0; c < m_def->columns.size(); ++c) {
        if (columns & (quint64(1) << c)) {
            names << sqlIdentifier(m_def->columns.at(c).name);
            read << c;
        }
    }
    // A row holds values up to the last column read; the grids show the first columns.
    const int width = read.last() + 1;
    QStringList marks;
    for (int i = 0; i < kChunk; ++i)
        marks << QStringLiteral("?");
    const QString sql =
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
            .arg(names.join(QStringLiteral(", ")), sqlIdentifier(m_table), marks.join(QLatin1Char(',')));
    Statement stmt(*m_db, sql, params, readFailure());
    while (stmt.next()) {
        RowCache::Row &row = m_cache.entry(stmt.int64(0));
        if (row.values.size() < width)
            row.values.resize(width);
        for (int j = 0; j < read.size(); ++j) {
            const int c = read.at(j);
            row.values[c] = stmt.value(j + 1, int(m_def->columns.at(c).type));
        }
        row.columns |= columns;
    }
}

const RowCache::Row &TableView::cachedRow(int index, quint64 needed, quint64 fetched) const
{
    const qint64 id = m_ids.at(index);
    if (const RowCache::Row *row = m_cache.find(id, needed))
        return *row;
    fetchAround(index, fetched | needed);
    if (const RowCache::Row *row = m_cache.find(id, needed))
        return *row;
    // The row is gone from the file (deleted by another copy of the program).
    RowCache::Row &gone = m_cache.entry(id);
    gone.values.resize(m_def->columns.size());
    gone.columns |= needed;
    return gone;
}

const QVariantList &TableView::rowValues(int index) const
{
    static const QVariantList empty;
    if (index < 0 || index >= m_ids.size())
        return empty;
    return cachedRow(index, allColumns(), allColumns()).values;
}

QVariant TableView::displayValue(int row, int column) const
{
    if (!m_open || column < 0 || column >= m_def->columns.size())
        return QVariant();
    if (m_state != State::Browse && row == currentRow())
        return m_buffer.value(column);
    if (row < 0 || row >= m_ids.size())
        return QVariant();
    // A grid asks for a few columns of many rows: only the columns asked for so far are
    // read, not the long texts that only the current record shows.
    const quint64 bit = quint64(1) << column;
    m_shownColumns |= bit;
    const ColumnType type = m_def->columns.at(column).type;
    if (isTextual(type)) {
        QVariant value;
        if (m_db->displayValue(m_table, m_ids.at(row), column, int(type), value))
            return value;
        // Scrolled past the first screens: the shown columns of the whole table are read
        // into memory meanwhile, and later rows come from there.
        if (row >= kDisplayIndexFrom)
            m_db->prepareDisplayIndex(m_table, textualColumns(m_shownColumns));
    }
    return cachedRow(row, bit, m_shownColumns).values.value(column);
}

QList<int> TableView::textualColumns(quint64 columns) const
{
    QList<int> out;
    for (int c = 0; c < m_def->columns.size(); ++c) {
        if ((columns & (quint64(1) << c)) && isTextual(m_def->columns.at(c).type))
            out << c;
    }
    return out;
}

QVariant TableView::fieldAt(int column) const
{
    if (!m_open || column < 0 || column >= m_def->columns.size())
        return QVariant();
    if (m_state != State::Browse)
        return m_buffer.value(column);
    return rowValues(m_current).value(column);
}

QVariant TableView::field(const QString &name) const
{
    const int column = columnIndex(name);
    if (column < 0)
        throw DataError(QStringLiteral("数据表“%1”没有字段“%2”").arg(m_table, name));
    return fieldAt(column);
}

void TableView::setField(const QString &name, const QVariant &value)
{
    const int column = columnIndex(name);
    if (column < 0)
        throw DataError(QStringLiteral("数据表“%1”没有字段“%2”").arg(m_table, name));
    setFieldAt(column, value);
}

void TableView::setFieldAt(int column, const QVariant &value)
{
    requireOpen();
    if (column < 0 || column >= m_def->columns.size())
        throw DataError(
            QStringLiteral("数据表“%1”没有第 %2 个字段").arg(m_table, QString::number(column + 1)));
    const ColumnDef &def = m_def->columns.at(column);
    const QVariant v = normalized(value, def.type, def.name);
    if (m_state == State::Browse)
        edit();
    if (sameValue(m_buffer.at(column), v))
        return;
    m_buffer[column] = v;
    m_changed.insert(column);
    m_modified = true;
    emit fieldChanged(def.name);
    emit rowChanged(currentRow());
}

void TableView::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void TableView::edit()
{
    requireOpen();
    if (m_state != State::Browse)
        return;
    if (m_current < 0)
        throw DataError(QStringLiteral("数据表“%1”是空的，无法编辑").arg(m_table));
    if (!keepsEditInMemory())
        refuseWhenReadOnly();
    m_buffer = rowValues(m_current);
    m_changed.clear();
    m_modified = false;
    setState(State::Edit);
}

void TableView::insert()
{
    requireOpen();
    refuseWhenReadOnly();
    checkBrowseMode();
    m_buffer = QVariantList(m_def->columns.size());
    m_changed.clear();
    m_modified = false;
    m_state = State::Insert;
    emit rowsReset();
    emit currentChanged();
    emit stateChanged();
}

void TableView::post()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    if (m_state == State::Edit && keepsEditInMemory()) {
        keepEditInMemory();
        return;
    }
    if (m_state == State::Edit)
        postEdit();
    else
        postInsert();
    emit afterPost();
}

void TableView::postEdit()
{
    if (m_modified) {
        const qint64 id = m_ids.at(m_current);
        QStringList sets;
        QVariantList params;
        for (int column : std::as_const(m_changed)) {
            sets << sqlIdentifier(m_def->columns.at(column).name) + QStringLiteral(" = ?");
            params << m_buffer.at(column);
        }
        params << id;
        m_db->exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                       .arg(sqlIdentifier(m_table), sets.join(QStringLiteral(", "))),
                   params);
        m_cache.entry(id) = RowCache::Row{m_buffer, allColumns()};
    }
    m_modified = false;
    m_changed.clear();
    setState(State::Browse);
    emit rowChanged(m_current);
}

void TableView::postInsert()
{
    QStringList cols;
    QStringList marks;
    QVariantList params;
    for (int c = 0; c < m_def->columns.size(); ++c) {
        if (m_buffer.at(c).isNull())
            continue;
        cols << sqlIdentifier(m_def->columns.at(c).name);
        marks << QStringLiteral("?");
        params << m_buffer.at(c);
    }
    const QString sql = cols.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(sqlIdentifier(m_table))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(sqlIdentifier(m_table), cols.join(QStringLiteral(", ")),
                                       marks.join(QStringLiteral(", ")));
    m_db->exec(sql, params);
    const qint64 id = m_db->lastInsertRowId();
    // The new row stays where it was typed, at the end, until the view is read again.
    m_ids.append(id);
    m_cache.entry(id) = RowCache::Row{m_buffer, allColumns()};
    resetPosition(int(m_ids.size()) - 1, false);
    m_modified = false;
    m_changed.clear();
    m_state = State::Browse;
    emit stateChanged();
    emit rowChanged(m_current);
    emit currentChanged();
}

void TableView::cancel()
{
    if (m_state == State::Browse)
        return;
    const bool inserting = m_state == State::Insert;
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_state = State::Browse;
    if (inserting)
        emit rowsReset();
    else
        emit rowChanged(m_current);
    emit currentChanged();
    emit stateChanged();
}

void TableView::checkBrowseMode()
{
    if (m_state == State::Browse)
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void TableView::remove()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_current < 0)
        return;
    refuseWhenReadOnly();
    emit aboutToRemove(m_ids.at(m_current));
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_state = State::Browse;
    const qint64 id = m_ids.at(m_current);
    m_db->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(sqlIdentifier(m_table)), {id});
    emit removed(id);
    m_ids.remove(m_current);
    m_cache.remove(id);
    // The record after the deleted one takes its place; the last one when it was last.
    resetPosition(m_current, false);
    emit rowsReset();
    emit currentChanged();
    emit stateChanged();
}

bool TableView::moveToRowId(qint64 rowId)
{
    requireOpen();
    const int index = int(m_ids.indexOf(rowId));
    if (index < 0)
        return false;
    moveTo(index);
    return true;
}

void TableView::setFilter(const QString &text)
{
    if (text == m_filterText)
        return;
    CompiledFilter compiled = compileFilter(text, *m_def);
    if (m_open)
        checkBrowseMode();
    m_filterText = text;
    m_filter = std::move(compiled);
    if (m_open)
        refresh();
}

void TableView::setSort(const QString &text)
{
    const QString trimmed = text.trimmed();
    QString order;
    int orderColumn = -1;
    bool descending = false;
    if (!trimmed.isEmpty()) {
        QString column = trimmed;
        QString direction = QStringLiteral("ASC");
        const int space = trimmed.lastIndexOf(QLatin1Char(' '));
        if (space > 0) {
            const QString word = trimmed.mid(space + 1).toUpper();
            if (word == QLatin1String("ASC") || word == QLatin1String("DESC")) {
                column = trimmed.left(space).trimmed();
                direction = word;
            }
        }
        const int index = columnIndex(column);
        if (index < 0)
            throw DataError(
                QStringLiteral("排序“%1”有误：数据表“%2”没有字段“%3”").arg(text, m_table, column));
        const ColumnDef &def = m_def->columns.at(index);
        const bool isText = def.type == ColumnType::Text || def.type == ColumnType::LongText;
        // Text in the Chinese order: by the stored key where the column has one (indexed),
        // else through the collation.
        const QString key = isText ? chinese_order::keyColumn(m_table, def.name) : QString();
        if (!key.isEmpty())
            order = sqlIdentifier(key) + QLatin1Char(' ') + direction;
        else
            order = sqlIdentifier(def.name) +
                    (isText ? QStringLiteral(" COLLATE qelvar_zh ") : QStringLiteral(" ")) + direction;
        if (!key.isEmpty())
            orderColumn = search_index::sortKeyOf(index);
        descending = direction == QLatin1String("DESC");
    }
    if (m_open)
        checkBrowseMode();
    m_sortText = text;
    if (order == m_orderSql)
        return;
    m_orderSql = order;
    m_orderColumn = orderColumn;
    m_orderDescending = descending;
    if (!m_open)
        return;
    // Keep the same record current when it is still listed.
    const qint64 id = currentRowId();
    loadIds();
    const int index = qMax(0, id >= 0 ? int(m_ids.indexOf(id)) : 0);
    resetPosition(index, index == 0);
    emit rowsReset();
    emit currentChanged();
}

QString TableView::keyedSortColumn() const
{
    return m_orderColumn >= search_index::kSortKeys
               ? m_def->columns.at(m_orderColumn - search_index::kSortKeys).name
               : QString();
}

void TableView::refuseWhenReadOnly() const
{
    m_db->requireWritable();
}

bool TableView::keepsEditInMemory() const
{
    return m_keepsEditsWhenReadOnly && m_db->isReadOnly();
}

void TableView::keepEditInMemory()
{
    // The values stay in the row cache, which the view reads its rows from, until the view
    // is read again.
    if (m_modified)
        m_cache.entry(m_ids.at(m_current)) = RowCache::Row{m_buffer, allColumns()};
    m_modified = false;
    m_changed.clear();
    setState(State::Browse);
    emit rowChanged(m_current);
    emit afterPost();
}
