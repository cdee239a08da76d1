#include "data/added_columns.h"

#include "data/database.h"
#include "data/filter.h"
#include "data/schema.h"

#include <QSet>

namespace {

QSet<QString> columnsOf(Database &db, const QString &table)
{
    QSet<QString> present;
    for (const QVariantList &row : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(sqlIdentifier(table))))
        present.insert(row.value(1).toString().toLower());
    return present;
}

} // namespace

QList<QPair<QString, ColumnDef>> addedColumns()
{
    return {{QStringLiteral("通讯录"), {QStringLiteral("农历"), ColumnType::Boolean}},
            {QStringLiteral("通讯录"), {QStringLiteral("保留属性"), ColumnType::LongText}},
            {QStringLiteral("网站收藏"), {QStringLiteral("添加日期"), ColumnType::Text}}};
}

bool isAddedColumn(const QString &table, const QString &column)
{
    for (const auto &[t, c] : addedColumns()) {
        if (t.compare(table, Qt::CaseInsensitive) == 0 && c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void addMissingColumns(Database &db)
{
    QStringList statements;
    for (const auto &[table, column] : addedColumns()) {
        if (columnsOf(db, table).contains(column.name.toLower()))
            continue;
        // Booleans read false in every existing row; other types stay empty.
        const QString fallback = column.type == ColumnType::Boolean ? QStringLiteral(" DEFAULT 0") : QString();
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3%4")
                          .arg(sqlIdentifier(table), sqlIdentifier(column.name), schema::sqlType(column.type),
                               fallback);
    }
    if (statements.isEmpty())
        return;
    db.transaction([&] {
        for (const QString &sql : std::as_const(statements))
            db.exec(sql);
    });
}

bool hasMissingColumns(Database &db)
{
    for (const auto &[table, column] : addedColumns()) {
        if (!columnsOf(db, table).contains(column.name.toLower()))
            return true;
    }
    return false;
}
