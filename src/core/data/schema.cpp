/*
 * Turns the notebook descriptors into table definitions and those into the SQL text of a new data
 * file and its indexes. freshFileStatements() lists the CREATEs before the first rows, an order
 * the caller has to keep, since the rows need their tables. The functions only return definitions
 * or text; running the statements is left to the caller.
 */
#include "data/schema.h"

#include "data/filter.h"

#include <algorithm>

namespace schema {

namespace {

ColumnDef text(const char *name)
{
    return {QString::fromUtf8(name), ColumnType::Text};
}
ColumnDef integer(const char *name)
{
    return {QString::fromUtf8(name), ColumnType::Integer};
}
ColumnDef boolean(const char *name)
{
    return {QString::fromUtf8(name), ColumnType::Boolean};
}

// The order here is the order of creation: two fixed tables, every record table, then every group
// table. Four notebooks give 2 + 4 + 4 = 10.
QList<TableDef> makeTables()
{
    QList<TableDef> t;
    t.append({userTable, {text("用户"), text("密码")}});

    // freshFileStatements() names these seventeen columns again for its INSERT, so a column
    // renamed or dropped here has to change there too.
    TableDef settings{settingsTable,
                      {integer("left"), integer("top"), integer("width"), integer("height"),
                       integer("活动窗口"), integer("通讯录活动窗口"), boolean("自动换行"), boolean("最前面"),
                       integer("Charset"), integer("Color"), text("Name"), text("Pitch"), integer("Size"),
                       text("fsBold"), text("fsItalic"), text("fsUnderline"), text("fsStrikeout")}};
    for (const NotebookDescriptor &nb : notebooks())
        settings.columns.append(nb.settingsColumns());
    t.append(settings);

    for (const NotebookDescriptor &nb : notebooks())
        t.append(recordTable(nb));
    for (const NotebookDescriptor &nb : notebooks())
        t.append(groupTable(nb));
    return t;
}

} // namespace

TableDef recordTable(const NotebookDescriptor &nb)
{
    return {nb.recordTable, nb.columns};
}

TableDef groupTable(const NotebookDescriptor &nb)
{
    return {nb.groupTable, {integer("fz"), text("分组")}};
}

// Columns get a type but no key or constraint, so a row is identified by the engine's own rowid.
QString createStatement(const TableDef &t)
{
    QStringList cols;
    for (const ColumnDef &c : t.columns)
        cols << sqlIdentifier(c.name) + QLatin1Char(' ') + sqlType(c.type);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(sqlIdentifier(t.name), cols.join(QStringLiteral(", ")));
}

QStringList groupRowStatements(const NotebookDescriptor &nb)
{
    const QString table = sqlIdentifier(nb.groupTable);
    return {QStringLiteral("INSERT INTO %1 (fz, \"分组\") VALUES (0, '全部')").arg(table),
            QStringLiteral("INSERT INTO %1 (fz, \"分组\") VALUES (1, '默认分组')").arg(table)};
}

QVariantList settingsValues(const NotebookDescriptor &nb)
{
    // freshFileStatements() picks these five by position, so their number and order have to follow
    // settingsColumns().
    return {nb.openingSort + QStringLiteral(" ASC"), 0, 1, kCombined, QString()};
}

const QList<TableDef> &tables()
{
    // Built on the first call and kept for the rest of the run, so the pointers table() hands out
    // stay valid.
    static const QList<TableDef> t = makeTables();
    return t;
}

const TableDef *table(const QString &name)
{
    for (const TableDef &t : tables()) {
        // The engine ignores the case of ASCII letters in table names too. An unknown name ends in
        // nullptr, which the caller has to check for.
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QString sqlType(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
        return QStringLiteral("TEXT");
    case ColumnType::LongText:
        // Text affinity: number-like text ("007", "1e3") stays as typed.
        return QStringLiteral("TEXT");
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    // The engine has no boolean or date storage; both type names give numeric affinity. A text "1"
    // is stored as the number 1, while an ISO date does not read as a number and stays text.
    case ColumnType::Boolean:
        return QStringLiteral("BOOLEAN");
    case ColumnType::Date:
        return QStringLiteral("DATE");
    }
    return QStringLiteral("TEXT");
}

QStringList freshFileStatements()
{
    QStringList sql;
    for (const TableDef &t : tables())
        sql << createStatement(t);
    for (const NotebookDescriptor &nb : notebooks())
        sql << groupRowStatements(nb);
    // No password at first: the stored form of the empty password (its digest), which the
    // login takes as "no password set".
    sql << QStringLiteral(
        "INSERT INTO \"用户表\" (\"用户\", \"密码\") VALUES ('用户', '31bcw0pxrvnmyajlagch')");
    // The window's initial place, size and pages; the default font of the large text
    // areas; each notebook on its default group, sorted by its opening sort, searching by
    // "综合".
    QStringList columns = {QStringLiteral("left"),
                           QStringLiteral("top"),
                           QStringLiteral("width"),
                           QStringLiteral("height"),
                           sqlIdentifier(QStringLiteral("活动窗口")),
                           sqlIdentifier(QStringLiteral("通讯录活动窗口")),
                           sqlIdentifier(QStringLiteral("自动换行")),
                           sqlIdentifier(QStringLiteral("最前面")),
                           QStringLiteral("Charset"),
                           QStringLiteral("Color"),
                           QStringLiteral("Name"),
                           QStringLiteral("Pitch"),
                           QStringLiteral("Size"),
                           QStringLiteral("fsBold"),
                           QStringLiteral("fsItalic"),
                           QStringLiteral("fsUnderline"),
                           QStringLiteral("fsStrikeout")};
    // Seventeen values in one string, matched to the columns above by position: the ninth, 134,
    // goes to Charset. A column added there needs its value at the same place here.
    QStringList values = {QStringLiteral("241, 94, 965, 736, 1, 0, 1, 0, 134, -2147483640, 'Fixedsys', "
                                         "'fpDefault', 12, '', '', '', ''")};
    for (const NotebookDescriptor &nb : notebooks()) {
        for (const ColumnDef &c : nb.settingsColumns())
            columns << sqlIdentifier(c.name);
        // The descriptors' own texts, which hold no quote.
        const QVariantList v = settingsValues(nb);
        // An opening sort 姓名 gives '姓名 ASC', 0, 1, '综合', '' with the two numbers unquoted. One
        // arg() call for all five fills the places in a single pass, so a percent sign in a value
        // is not taken for a place.
        values << QStringLiteral("'%1', %2, %3, '%4', '%5'")
                      .arg(v.at(0).toString(), v.at(1).toString(), v.at(2).toString(), v.at(3).toString(),
                           v.at(4).toString());
    }
    sql << QStringLiteral("INSERT INTO \"初始化\" (%1) VALUES (%2)")
               .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    return sql;
}

// Each notebook gets two fixed indexes, two per grid column and a third per text column, then its
// covering ones. Five grid columns, three of them text, make 2 + 10 + 3 = 15 before those.
QList<QPair<QString, QString>> indexes()
{
    QList<QPair<QString, QString>> out;
    // The suffix group on 通讯录 gives ix_通讯录_group. IF NOT EXISTS looks at the name alone, so a
    // changed definition needs a new name to reach files that already have the index.
    auto add = [&out](const QString &table, const QString &suffix, const QString &columns,
                      const QString &where = QString()) {
        const QString name = QStringLiteral("ix_") + table + QLatin1Char('_') + suffix;
        out.append({name, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)%4")
                              .arg(sqlIdentifier(name), sqlIdentifier(table), columns,
                                   where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)});
    };
    // The columns a title click sorts by (the grid's); text by its stored Chinese sort key
    // (data/chinese_order).
    for (const NotebookDescriptor &nb : notebooks()) {
        const QString &table = nb.recordTable;
        add(table, QStringLiteral("group"), sqlIdentifier(QStringLiteral("分组")));
        add(table, QStringLiteral("mark"), sqlIdentifier(QStringLiteral("筛选")));
        for (const QString &column : nb.gridColumnNames()) {
            // The type is looked up by name in the descriptor; numbers, flags and dates sort by
            // their own values and need no key.
            const bool text = std::any_of(nb.columns.begin(), nb.columns.end(), [&](const ColumnDef &c) {
                return c.name == column && (c.type == ColumnType::Text || c.type == ColumnType::LongText);
            });
            const QString by = text ? QStringLiteral("key_") : QStringLiteral("by_");
            // A text column 姓名 is indexed through 姓名_排序键, which the CREATE TABLE statements do not
            // include: the key columns have to be added before these statements run.
            const QString key = sqlIdentifier(text ? sortKeyColumn(column) : column);
            // All records in this order: the index is the order, no sorting.
            add(table, by + column, key);
            // A group in this order: the group's rows lie together, already sorted.
            add(table, QStringLiteral("group_") + by + column,
                sqlIdentifier(QStringLiteral("分组")) + QStringLiteral(", ") + key);
            // The rows written without a key by another program (a shell's INSERT): the
            // engine keeps this index by itself, so an opening finds them at once.
            if (text)
                add(table, QStringLiteral("nokey_") + column, key,
                    QStringLiteral("%1 IS NULL AND %2 IS NOT NULL").arg(key, sqlIdentifier(column)));
        }
        // The column order is kept as given, because an index is searched from its first column
        // on. A name must not repeat a suffix used above, or the statement would quietly do
        // nothing.
        for (const auto &[name, columns] : nb.coveringIndexes) {
            QStringList quotedColumns;
            for (const QString &column : columns)
                quotedColumns << sqlIdentifier(column);
            add(table, name, quotedColumns.join(QStringLiteral(", ")));
        }
    }
    return out;
}

QList<QPair<QString, QStringList>> sortedColumns()
{
    QList<QPair<QString, QStringList>> out;
    for (const NotebookDescriptor &nb : notebooks())
        out.append({nb.recordTable, nb.gridColumnNames()});
    return out;
}

QString sortKeyColumn(const QString &column)
{
    return column + QStringLiteral("_排序键");
}

QStringList indexStatements()
{
    QStringList sql;
    for (const auto &index : indexes())
        sql << index.second;
    return sql;
}

} // namespace schema
