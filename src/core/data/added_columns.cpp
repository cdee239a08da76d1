#include "data/added_columns.h"

#include "data/database.h"
#include "data/filter.h"
#include "data/schema.h"

#include <QSet>

namespace {

// Row field 1 of table_info is the column name. Names are lowered because SQLite ignores their
// case, so callers must look up lowered names too.
QSet<QString> columnsOf(Database &db, const QString &table)
{
    QSet<QString> present;
    for (const QVariantList &row :
         db.query(QStringLiteral("PRAGMA table_info(%1)").arg(sqlIdentifier(table))))
        present.insert(row.value(1).toString().toLower());
    return present;
}

bool hasTable(Database &db, const QString &table)
{
    return !columnsOf(db, table).isEmpty();
}

// The statements that add what the file lacks of one notebook's columns, missing notebooks
// aside (their tables are made whole).
QStringList columnStatements(Database &db, const QList<NotebookDescriptor> &all)
{
    QSet<QString> newTables;
    for (const NotebookDescriptor *nb : missingNotebooks(db, all))
        newTables.insert(nb->recordTable);
    QStringList statements;
    for (const auto &[table, column] : addedColumns(all)) {
        // An ALTER TABLE on a table not yet created would fail, so missing notebooks are skipped
        // here.
        if (newTables.contains(table) || columnsOf(db, table).contains(column.name.toLower()))
            continue;
        // Booleans read false in every existing row; other types stay empty.
        const QString fallback =
            column.type == ColumnType::Boolean ? QStringLiteral(" DEFAULT 0") : QString();
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3%4")
                          .arg(sqlIdentifier(table), sqlIdentifier(column.name), schema::sqlType(column.type),
                               fallback);
    }
    return statements;
}

} // namespace

// Keeps descriptor order, which becomes the order of the ALTER TABLE statements and so of the new
// columns: 农历 before 保留属性.
QList<QPair<QString, ColumnDef>> addedColumns(const QList<NotebookDescriptor> &all)
{
    QList<QPair<QString, ColumnDef>> out;
    for (const NotebookDescriptor &nb : all) {
        for (const ColumnDef &c : nb.columns) {
            if (c.added)
                out.append({nb.recordTable, c});
        }
    }
    return out;
}

// Answers from the descriptors alone, so it stays true after the file has received the column.
bool isAddedColumn(const QString &table, const QString &column)
{
    for (const auto &[t, c] : addedColumns()) {
        if (t.compare(table, Qt::CaseInsensitive) == 0 && c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The pointers lead into the list passed in, which must outlive the result.
QList<const NotebookDescriptor *> missingNotebooks(Database &db, const QList<NotebookDescriptor> &all)
{
    QList<const NotebookDescriptor *> out;
    for (const NotebookDescriptor &nb : all) {
        if (!hasTable(db, nb.recordTable) && !hasTable(db, nb.groupTable))
            out << &nb;
    }
    return out;
}

void addMissingNotebooks(Database &db, const QList<NotebookDescriptor> &all)
{
    const QList<const NotebookDescriptor *> missing = missingNotebooks(db, all);
    if (missing.isEmpty())
        return;
    db.transaction([&] {
        for (const NotebookDescriptor *nb : missing) {
            db.exec(schema::createStatement(schema::recordTable(*nb)));
            db.exec(schema::createStatement(schema::groupTable(*nb)));
            for (const QString &sql : schema::groupRowStatements(*nb))
                db.exec(sql);
            // The settings row's columns of the notebook, with the values a fresh file gives.
            const QSet<QString> present = columnsOf(db, schema::settingsTable);
            const QList<ColumnDef> columns = nb->settingsColumns();
            const QVariantList values = schema::settingsValues(*nb);
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const ColumnDef &c = columns.at(i);
                // A settings column that is already there keeps its stored value.
                if (present.contains(c.name.toLower()))
                    continue;
                db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                            .arg(sqlIdentifier(schema::settingsTable), sqlIdentifier(c.name),
                                 schema::sqlType(c.type)));
                // ADD COLUMN leaves the existing settings row empty, so the first value is written
                // separately.
                db.exec(QStringLiteral("UPDATE %1 SET %2 = ?")
                            .arg(sqlIdentifier(schema::settingsTable), sqlIdentifier(c.name)),
                        {values.at(i)});
            }
        }
    });
}

void addMissingColumns(Database &db, const QList<NotebookDescriptor> &all)
{
    const QStringList statements = columnStatements(db, all);
    if (statements.isEmpty())
        return;
    db.transaction([&] {
        for (const QString &sql : statements)
            db.exec(sql);
    });
}

// Changes nothing in the file: columnStatements() only composes the SQL, and it is not asked when
// a notebook is already known to be missing.
bool hasMissingColumns(Database &db, const QList<NotebookDescriptor> &all)
{
    return !missingNotebooks(db, all).isEmpty() || !columnStatements(db, all).isEmpty();
}
