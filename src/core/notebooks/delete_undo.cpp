#include "notebooks/delete_undo.h"

#include "base/notebook.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/table_view.h"

DeleteUndo::DeleteUndo(Database *db, QObject *parent) : QObject(parent), m_db(db) {}

void DeleteUndo::watch(TableView *view)
{
    m_views << view;
    connect(view, &TableView::aboutToRemove, this, [this, view](qint64 rowId) { keep(view, rowId); });
    connect(view, &TableView::removed, this, &DeleteUndo::deleted);
}

void DeleteUndo::keep(TableView *view, qint64 rowId)
{
    m_pending.reset();
    try {
        m_pending = Deleted{snapshotRow(*m_db, view->tableName(), rowId), view};
        m_pendingId = rowId;
    } catch (const DataError &) {
        // A row that cannot be read cannot be brought back; the delete itself goes on.
    }
}

void DeleteUndo::deleted(qint64 rowId)
{
    // A delete that failed leaves its row in the table: nothing to bring back then.
    if (!m_pending || m_pendingId != rowId)
        return;
    m_deleted.prepend(*std::move(m_pending));
    m_pending.reset();
    while (m_deleted.size() > kLevels)
        m_deleted.removeLast();
    emit canUndoChanged(true);
}

TableView *DeleteUndo::undo()
{
    if (m_deleted.isEmpty())
        return nullptr;
    const Deleted &last = m_deleted.first();
    // A group's number is what its records carry: it comes back only while no other group
    // has been given that number.
    for (const NotebookDescriptor &nb : notebooks()) {
        if (nb.groupTable != last.row.table)
            continue;
        const int column = last.row.columns.indexOf(QStringLiteral("fz"));
        const int nameColumn = last.row.columns.indexOf(QStringLiteral("分组"));
        const QVariant number = last.row.values.value(column);
        const QVariant other =
            m_db->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE fz = ?")
                             .arg(sqlIdentifier(QStringLiteral("分组")), sqlIdentifier(nb.groupTable)),
                         {number});
        if (column >= 0 && other.isValid())
            throw DataError(QStringLiteral("分组“%1”的编号已经给了分组“%2”，无法恢复")
                                .arg(last.row.values.value(nameColumn).toString(), other.toString()));
    }
    const Deleted entry = m_deleted.takeFirst();
    qint64 id = -1;
    try {
        id = restoreRow(*m_db, entry.row);
    } catch (...) {
        m_deleted.prepend(entry);
        throw;
    }
    // Every view of that table reads its rows again and keeps its record; the one that
    // deleted the row shows it.
    for (const QPointer<TableView> &view : std::as_const(m_views)) {
        if (!view || !view->isOpen() || view->tableName() != entry.row.table)
            continue;
        const qint64 current = view == entry.view ? id : view->currentRowId();
        view->refresh();
        view->moveToRowId(current);
    }
    if (m_deleted.isEmpty())
        emit canUndoChanged(false);
    return entry.view;
}

void DeleteUndo::removeRow(const QString &table, qint64 rowId)
{
    Deleted entry{snapshotRow(*m_db, table, rowId), nullptr};
    m_db->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(sqlIdentifier(table)), {rowId});
    m_deleted.prepend(std::move(entry));
    while (m_deleted.size() > kLevels)
        m_deleted.removeLast();
    for (const QPointer<TableView> &view : std::as_const(m_views)) {
        if (!view || !view->isOpen() || view->tableName() != table)
            continue;
        const qint64 current = view->currentRowId();
        view->refresh();
        view->moveToRowId(current);
    }
    emit canUndoChanged(true);
}

void DeleteUndo::clear()
{
    if (m_deleted.isEmpty())
        return;
    m_deleted.clear();
    emit canUndoChanged(false);
}
