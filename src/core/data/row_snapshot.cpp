/*
 * Copies one row out of a table and later inserts it again. Both ways check the table name against
 * the schema before it enters any SQL, and columns and values stay parallel lists from the SELECT
 * to the INSERT.
 */
#include "data/row_snapshot.h"

#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/schema.h"

namespace {

const TableDef &tableOf(const QString &name)
{
    for (const TableDef &table : schema::tables()) {
        // An exact comparison, unlike schema::table(), which ignores case.
        if (table.name == name)
            return table;
    }
    throw DataError(QStringLiteral("没有数据表“%1”").arg(name));
}

} // namespace

RowSnapshot snapshotRow(Database &db, const QString &table, qint64 rowId)
{
    RowSnapshot row;
    row.table = tableOf(table).name;
    row.rowId = rowId;
    // The file's own columns, older additions included, not only those of our schema.
    QStringList quoted;
    for (const QVariantList &info :
         db.query(QStringLiteral("PRAGMA table_info(%1)").arg(sqlIdentifier(row.table)))) {
        // Field 1 of a table_info row is the column's name.
        row.columns << info.value(1).toString();
        quoted << sqlIdentifier(row.columns.last());
    }
    const QList<QVariantList> rows =
        db.query(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                     .arg(quoted.join(QStringLiteral(", ")), sqlIdentifier(row.table)),
                 {rowId});
    if (rows.isEmpty())
        throw DataError(QStringLiteral("数据表“%1”中没有这一行").arg(row.table));
    row.values = rows.first();
    return row;
}

qint64 restoreRow(Database &db, const RowSnapshot &row)
{
    const QString table = sqlIdentifier(tableOf(row.table).name);
    QStringList quoted;
    for (const QString &column : row.columns)
        quoted << sqlIdentifier(column);
    // One mark more than there are columns, for the rowid in front: three columns give four marks.
    const QString marks = QStringList(row.columns.size() + 1, QStringLiteral("?")).join(QStringLiteral(", "));
    // Another row may have taken the id since; inserting it twice would fail.
    const bool idFree =
        db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE rowid = ?").arg(table), {row.rowId})
            .toInt() == 0;
    QVariantList params = row.values;
    // NULL lets the engine choose the id.
    params.prepend(idFree ? QVariant(row.rowId) : QVariant());
    db.exec(QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (%3)")
                .arg(table, quoted.join(QStringLiteral(", ")), marks),
            params);
    // The engine keeps this per connection, so no other insert may come in between.
    return db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}
