#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;

// A stored row with every column, as the engine holds it, so that it can be written back
// exactly after a delete.
struct RowSnapshot {
    QString table;
    qint64 rowId = -1;
    QStringList columns;
    QVariantList values;
};

// Reads the row with this id of table (a table of the schema). Throws DataError when
// the table is unknown or holds no such row.
RowSnapshot snapshotRow(Database &db, const QString &table, qint64 rowId);

// Writes the row back and returns its id: the id it had when that is still free, so it
// takes its old place in the stored order; a new one otherwise.
qint64 restoreRow(Database &db, const RowSnapshot &row);
