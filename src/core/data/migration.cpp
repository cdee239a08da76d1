/*
 * Finds tables whose text columns were declared with a type that is not text to the engine, and
 * rebuilds them. The stored declaration, read from the engine, is compared column by column with
 * the schema in code. Tables to rebuild are gathered first, and a transaction opens only when
 * there are some; it then copies, drops and renames table by table.
 */
#include "data/migration.h"

#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/schema.h"

#include <QStringList>

namespace migration {

namespace {

// False also for a column the schema does not know, so such a column keeps its stored type in a
// rebuild.
bool isTextColumn(const TableDef &def, const QString &column)
{
    for (const ColumnDef &c : def.columns) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.type == ColumnType::Text || c.type == ColumnType::LongText;
    }
    return false;
}

// The engine's rule: a declared type containing CHAR, CLOB or TEXT keeps text as text.
bool hasTextAffinity(const QString &declared)
{
    const QString t = declared.toUpper();
    // INT is tested first, as the engine does: a type such as CHARINT is an integer to it despite
    // the CHAR.
    if (t.contains(QLatin1String("INT")))
        return false;
    return t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
           t.contains(QLatin1String("TEXT"));
}

struct StoredColumn {
    QString name;
    QString declared;
};

QList<StoredColumn> storedColumns(Database &db, const QString &table)
{
    QList<StoredColumn> out;
    // Fields 1 and 2 of a table_info row are the column's name and its declared type; a table that
    // does not exist gives no rows.
    for (const QVariantList &row : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(sqlIdentifier(table))))
        out.append({row.value(1).toString(), row.value(2).toString()});
    return out;
}

void rebuild(Database &db, const TableDef &def)
{
    // The table keeps its columns in their order; only the text columns change type.
    QStringList declarations;
    QStringList names;
    for (const StoredColumn &c : storedColumns(db, def.name)) {
        const QString type = isTextColumn(def, c.name) ? QStringLiteral("TEXT") : c.declared;
        declarations << (type.isEmpty() ? sqlIdentifier(c.name) : sqlIdentifier(c.name) + QLatin1Char(' ') + type);
        names << sqlIdentifier(c.name);
    }
    const QString table = sqlIdentifier(def.name);
    const QString rebuilt = sqlIdentifier(def.name + QStringLiteral("_qelvar_rebuilt"));
    const QString columns = names.join(QStringLiteral(", "));
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(rebuilt, declarations.join(QStringLiteral(", "))));
    // Row ids are kept: a view without sort order lists rows by them.
    db.exec(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM %3").arg(rebuilt, columns, table));
    // The old table goes only after its rows are copied, and its name must be free before the
    // rename.
    db.exec(QStringLiteral("DROP TABLE %1").arg(table));
    db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, table));
}

} // namespace

bool needsTextColumns(Database &db, const QString &table)
{
    const TableDef *def = schema::table(table);
    if (!def)
        return false;
    for (const StoredColumn &c : storedColumns(db, table)) {
        if (isTextColumn(*def, c.name) && !hasTextAffinity(c.declared))
            return true;
    }
    return false;
}

void upgradeColumnTypes(Database &db)
{
    QList<const TableDef *> stale;
    for (const TableDef &def : schema::tables()) {
        if (needsTextColumns(db, def.name))
            stale << &def;
    }
    if (stale.isEmpty())
        return;
    db.transaction([&] {
        for (const TableDef *def : std::as_const(stale))
            rebuild(db, *def);
    });
}

} // namespace migration
