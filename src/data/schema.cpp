/*
 * Describes the data file's tables as data and derives the SQL from that description. makeTables()
 * builds the list once, tables() hands it out, and freshFileStatements() and indexes() both walk
 * it, so a column added to the list also appears in the CREATE TABLE statement. The list of
 * sortable columns is kept apart and decides which indexes exist. The sort key columns those
 * indexes use are not in the table list, so they must be in the file before indexStatements() is
 * run.
 */
#include "data/schema.h"

#include <algorithm>

namespace schema {

namespace {

ColumnDef text(const char *name)
{
    return {QString::fromUtf8(name), ColumnType::Text};
}
ColumnDef memo(const char *name)
{
    return {QString::fromUtf8(name), ColumnType::LongText};
}
ColumnDef integer(const char *name)
{
    return {QString::fromUtf8(name), ColumnType::Integer};
}
ColumnDef boolean(const char *name)
{
    return {QString::fromUtf8(name), ColumnType::Boolean};
}

// All four group tables share this shape, which the INSERTs in freshFileStatements() rely on when
// they write fz and 分组.
TableDef groupTable(const char *name)
{
    return {QString::fromUtf8(name), {integer("fz"), text("分组")}};
}

// The order of the columns matters as well as their names: the search index looks a column up by
// its position in this list.
QList<TableDef> makeTables()
{
    QList<TableDef> t;
    t.append({userTable, {text("用户"), text("密码")}});

    TableDef settings{settingsTable,
                      {integer("left"), integer("top"), integer("width"), integer("height"),
                       integer("活动窗口"), integer("通讯录活动窗口"), boolean("自动换行"), boolean("最前面"),
                       integer("Charset"), integer("Color"), text("Name"), text("Pitch"), integer("Size"),
                       text("fsBold"), text("fsItalic"), text("fsUnderline"), text("fsStrikeout")}};
    // Adds five columns per notebook, such as 备忘录索引 and 备忘录指针, for a total of 17 + 4 × 5 = 37. The
    // settings INSERT in freshFileStatements() spells these names out, so a changed suffix or
    // notebook name has to be changed there too.
    for (const char *nb : {"备忘录", "通讯录", "葵花宝典", "网站收藏"}) {
        const QString base = QString::fromUtf8(nb);
        settings.columns.append({base + QStringLiteral("索引"), ColumnType::Text});
        settings.columns.append({base + QStringLiteral("指针"), ColumnType::Integer});
        settings.columns.append({base + QStringLiteral("分组"), ColumnType::Integer});
        settings.columns.append({base + QStringLiteral("搜索字段"), ColumnType::Text});
        settings.columns.append({base + QStringLiteral("搜索内容"), ColumnType::Text});
    }
    t.append(settings);

    t.append({QStringLiteral("备忘录"),
              {{QStringLiteral("日期"), ColumnType::Date},
               text("标题"),
               memo("内容"),
               integer("分组"),
               boolean("筛选")}});
    t.append({QStringLiteral("通讯录"),
              {text("姓名"),     text("备注"),     text("手机"),     text("性别"),     text("血型"),
               text("婚否"),     text("生日"),     text("学历"),     text("专业"),     text("学校"),
               text("腾讯"),     text("电邮"),     text("主页"),     text("空间"),     memo("其它"),
               text("电话"),     text("地址"),     text("邮编"),     memo("家庭其它"), text("公司"),
               text("公司电话"), text("传真"),     text("公司地址"), text("公司邮编"), text("公司主页"),
               text("公司电邮"), memo("公司其它"), integer("分组"),  boolean("筛选")}});
    t.append({QStringLiteral("葵花宝典"), {text("标题"), memo("内容"), integer("分组"), boolean("筛选")}});
    t.append({QStringLiteral("网站收藏"),
              {text("网站"), text("网址"), memo("备注"), integer("分组"), boolean("筛选"),
               boolean("是否生成收藏夹")}});
    for (const char *g : {"备忘录分组", "通讯录分组", "葵花宝典分组", "网站收藏分组"})
        t.append(groupTable(g));
    return t;
}

// Doubles embedded quotes so that a name cannot end the identifier early: a"b becomes "a""b".
// Quoting also lets a keyword such as left serve as a column name.
QString quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

const QList<TableDef> &tables()
{
    // Built on the first call and kept until the program ends, so the pointers table() returns
    // stay valid. The language runs this initialisation once even when several threads arrive
    // together.
    static const QList<TableDef> t = makeTables();
    return t;
}

const TableDef *table(const QString &name)
{
    // Ignores case, as SQLite does for ASCII table names. An unknown name gives nullptr, which the
    // caller has to test for.
    for (const TableDef &t : tables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

// SQLite takes a column's affinity from these words. MEMO, BOOLEAN and DATE match none of its
// named rules and so get numeric affinity: the text '12' written to a MEMO column is stored as the
// integer 12, while a TEXT column keeps it as text.
QString sqlType(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
        return QStringLiteral("TEXT");
    case ColumnType::LongText:
        return QStringLiteral("MEMO");
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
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
    // The tables come first in the list because the INSERTs that follow need them; the statements
    // must be run in list order.
    for (const TableDef &t : tables()) {
        QStringList cols;
        for (const ColumnDef &c : t.columns)
            cols << quoted(c.name) + QLatin1Char(' ') + sqlType(c.type);
        sql << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(t.name), cols.join(QStringLiteral(", ")));
    }
    // The settings row below selects group 1 for each notebook, so row 1 has to exist in each
    // group table from the start.
    for (const char *g : {"备忘录分组", "通讯录分组", "葵花宝典分组", "网站收藏分组"}) {
        const QString table = quoted(QString::fromUtf8(g));
        sql << QStringLiteral("INSERT INTO %1 (fz, \"分组\") VALUES (0, '全部')").arg(table);
        sql << QStringLiteral("INSERT INTO %1 (fz, \"分组\") VALUES (1, '默认分组')").arg(table);
    }
    // No password at first: the stored form of the empty password (its digest), which the
    // login takes as "no password set".
    sql << QStringLiteral(
        "INSERT INTO \"用户表\" (\"用户\", \"密码\") VALUES ('用户', '31bcw0pxrvnmyajlagch')");
    // The window's initial place, size and pages; the default font of the large text
    // areas; each notebook on its default group, sorted by its first column.
    sql << QStringLiteral(
        "INSERT INTO \"初始化\" (left, top, width, height, \"活动窗口\", \"通讯录活动窗口\", \"自动换行\", "
        "\"最前面\", Charset, Color, Name, Pitch, Size, fsBold, fsItalic, fsUnderline, fsStrikeout, "
        "\"备忘录索引\", \"备忘录指针\", \"备忘录分组\", \"备忘录搜索字段\", \"备忘录搜索内容\", "
        "\"通讯录索引\", \"通讯录指针\", \"通讯录分组\", \"通讯录搜索字段\", \"通讯录搜索内容\", "
        "\"葵花宝典索引\", \"葵花宝典指针\", \"葵花宝典分组\", \"葵花宝典搜索字段\", \"葵花宝典搜索内容\", "
        "\"网站收藏索引\", \"网站收藏指针\", \"网站收藏分组\", \"网站收藏搜索字段\", \"网站收藏搜索内容\") "
        "VALUES (241, 94, 965, 736, 1, 0, 1, 0, 134, -2147483640, 'Fixedsys', 'fpDefault', 12, '', '', '', "
        "'', "
        "'日期 ASC', 0, 1, '综合', '', '姓名 ASC', 0, 1, '综合', '', '标题 ASC', 0, 1, '综合', '', "
        "'网站 ASC', 0, 1, '综合', '')");
    return sql;
}

// Each pair holds an index's name and the statement that makes it. IF NOT EXISTS goes by the name
// alone, so different columns under an old name would leave a file that already has that index
// unchanged.
QList<QPair<QString, QString>> indexes()
{
    QList<QPair<QString, QString>> out;
    // The table and suffix are raw names that are quoted here, while columns and where go into the
    // SQL as they are and must arrive already quoted.
    auto add = [&out](const QString &table, const QString &suffix, const QString &columns,
                      const QString &where = QString()) {
        const QString name = QStringLiteral("ix_") + table + QLatin1Char('_') + suffix;
        out.append({name, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)%4")
                              .arg(quoted(name), quoted(table), columns,
                                   where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)});
    };
    // For 备忘录 this yields seven indexes: group, mark, two for 日期 and three for 标题, which as a text
    // column also gets the nokey one.
    for (const auto &[table, columns] : sortedColumns()) {
        add(table, QStringLiteral("group"), quoted(QStringLiteral("分组")));
        add(table, QStringLiteral("mark"), quoted(QStringLiteral("筛选")));
        const TableDef *def = schema::table(table);
        for (const QString &column : columns) {
            // A name that does not match the table definition exactly counts as not text and is
            // indexed directly. 标题 gives ix_备忘录_key_标题 over 标题_排序键, while 日期 gives ix_备忘录_by_日期
            // over 日期 itself.
            const bool text =
                def && std::any_of(def->columns.begin(), def->columns.end(), [&](const ColumnDef &c) {
                    return c.name == column && (c.type == ColumnType::Text || c.type == ColumnType::LongText);
                });
            // Text sorts by its stored Chinese sort key (data/chinese_order).
            const QString by = text ? QStringLiteral("key_") : QStringLiteral("by_");
            const QString key = quoted(text ? sortKeyColumn(column) : column);
            // All records in this order: the index is the order, no sorting.
            add(table, by + column, key);
            // A group in this order: the group's rows lie together, already sorted.
            add(table, QStringLiteral("group_") + by + column,
                quoted(QStringLiteral("分组")) + QStringLiteral(", ") + key);
            // The rows written without a key by another program (a shell's INSERT): the
            // engine keeps this index by itself, so an opening finds them at once.
            if (text)
                add(table, QStringLiteral("nokey_") + column, key,
                    QStringLiteral("%1 IS NULL AND %2 IS NOT NULL").arg(key, quoted(column)));
        }
    }
    return out;
}

QList<QPair<QString, QStringList>> sortedColumns()
{
    return {
        {QStringLiteral("备忘录"), {QStringLiteral("日期"), QStringLiteral("标题")}},
        {QStringLiteral("通讯录"), {QStringLiteral("姓名"), QStringLiteral("备注"), QStringLiteral("手机")}},
        {QStringLiteral("葵花宝典"), {QStringLiteral("标题")}},
        {QStringLiteral("网站收藏"), {QStringLiteral("网站")}}};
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
