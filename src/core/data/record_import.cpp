/*
 * Adds a batch of records to a table, skipping those whose key is already there, and reads records
 * and group names back. An import checks tables and columns before it opens its transaction, then
 * loads the existing keys and groups and gives each new record a group number, making groups as
 * they are needed. A failure after that rolls back records and groups together. A record's values
 * travel in RecordValues, which packs all texts into one string and keeps other values in a list
 * beside it.
 */
#include "data/record_import.h"

#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/schema.h"

#include <QSet>
#include <optional>

namespace {

const QString kGroupColumn = QStringLiteral("分组");
const QString kMarkColumn = QStringLiteral("筛选");
const QString kAll = QStringLiteral("全部");
const QString kDefaultGroup = QStringLiteral("默认分组");

const TableDef &tableDef(const QString &name)
{
    const TableDef *def = schema::table(name);
    if (!def)
        throw DataError(QStringLiteral("没有表“%1”").arg(name));
    return *def;
}

void requireColumn(const TableDef &def, const QString &column)
{
    for (const ColumnDef &c : def.columns) {
        if (c.name == column)
            return;
    }
    throw DataError(QStringLiteral("表“%1”没有列“%2”").arg(def.name, column));
}

// A value as it is stored: text without NUL characters, which would end it for the
// engine's text functions and every search (typed text cannot hold them either).
QVariant storable(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    QString text = value.toString();
    if (!text.contains(QChar(0)))
        return value;
    text.remove(QChar(0));
    return text;
}

// Joins the values into one text to compare records by. The separator keeps neighbours apart:
// "ab", "c" and "a", "bc" would otherwise give the same key.
QString keyOf(const QVariantList &values)
{
    QString key;
    for (const QVariant &v : values) {
        key += v.toString();
        key += QChar(0x1F); // a separator no typed text holds
    }
    return key;
}

// The numbers and names already used in a group table, read once and then kept in step with the
// groups made here, so that later records find them without another query.
class Groups {
public:
    Groups(Database &db, const QString &table) : m_db(db), m_table(table)
    {
        for (const QVariantList &row :
             db.query(QStringLiteral("SELECT fz, %1 FROM %2 ORDER BY fz")
                          .arg(sqlIdentifier(kGroupColumn), sqlIdentifier(table)))) {
            const int number = row.value(0).toInt();
            m_taken.insert(number);
            const QString name = row.value(1).toString();
            // Group 0 counts as taken but is not found by name. Rows come in order of number, so
            // of two groups with one name the lower number is used.
            if (number != 0 && !m_byName.contains(name))
                m_byName.insert(name, number);
        }
    }

    int numberOf(const QString &wanted, QStringList &made)
    {
        // "全部" stands for every record; a folder of that name gets a group of its own.
        const QString name = wanted == kAll ? kAll + QStringLiteral("（导入）") : wanted;
        if (const auto it = m_byName.constFind(name); it != m_byName.cend())
            return *it;
        // The lowest free number from 1 to 255: with 0, 1 and 3 taken it is 2. When all are taken,
        // the exception makes importRecords roll back.
        int number = 1;
        while (number <= 255 && m_taken.contains(number))
            ++number;
        if (number > 255)
            throw DataError(
                QStringLiteral("分组已满（最多 255 个），无法为“%1”建立分组，什么也没有导入").arg(name));
        m_db.exec(QStringLiteral("INSERT INTO %1 (fz, %2) VALUES (?, ?)")
                      .arg(sqlIdentifier(m_table), sqlIdentifier(kGroupColumn)),
                  {number, name});
        m_taken.insert(number);
        m_byName.insert(name, number);
        made.append(name);
        return number;
    }

private:
    Database &m_db;
    QString m_table;
    QSet<int> m_taken;
    QHash<QString, int> m_byName;
};

} // namespace

namespace {

// A text's length in two UTF-16 units, and back.
void appendLength(QString &packed, qsizetype n)
{
    // High half first: a length of 65538 becomes the units 1 and 2, and a length of 5 becomes 0
    // and 5.
    packed += QChar(char16_t(quint32(n) >> 16));
    packed += QChar(char16_t(quint32(n) & 0xFFFF));
}

qsizetype lengthAt(const QString &packed, qsizetype at)
{
    return qsizetype(quint32(packed.at(at).unicode()) << 16 | packed.at(at + 1).unicode());
}

// Each text entry: the column's length, the column, the value's length, the value.
template <typename Visit> void forEachText(const QString &packed, Visit visit)
{
    for (qsizetype at = 0; at < packed.size();) {
        const qsizetype columnLength = lengthAt(packed, at);
        const QStringView column = QStringView(packed).sliced(at + 2, columnLength);
        at += 2 + columnLength;
        const qsizetype valueLength = lengthAt(packed, at);
        const qsizetype valueAt = at + 2;
        // The position moves past the whole entry before the visit. A visitor that changes the
        // packed string must return false, since the offsets and the column view no longer hold.
        at = valueAt + valueLength;
        if (!visit(column, valueAt, valueLength))
            return;
    }
}

} // namespace

void RecordValues::insert(const QString &column, const QVariant &value)
{
    // Taking out an older entry first keeps one entry per column, even when the value changes from
    // text to another type.
    remove(column);
    if (value.typeId() != QMetaType::QString) {
        m_others.append({column, value});
        return;
    }
    const QString text = value.toString();
    appendLength(m_texts, column.size());
    m_texts += column;
    appendLength(m_texts, text.size());
    m_texts += text;
}

QVariant RecordValues::value(const QString &column) const
{
    QVariant found;
    forEachText(m_texts, [&](QStringView c, qsizetype at, qsizetype n) {
        if (c != column)
            return true;
        found = m_texts.mid(at, n);
        return false;
    });
    // An empty text is still a valid variant, so it ends the search; invalid means that no text
    // entry has the column.
    if (found.isValid())
        return found;
    for (const auto &[c, v] : m_others) {
        if (c == column)
            return v;
    }
    return QVariant();
}

bool RecordValues::contains(const QString &column) const
{
    bool found = false;
    forEachText(m_texts, [&](QStringView c, qsizetype, qsizetype) {
        found = c == column;
        return !found;
    });
    return found ||
           std::any_of(m_others.begin(), m_others.end(), [&](const auto &o) { return o.first == column; });
}

void RecordValues::forEach(const std::function<void(QStringView column, const QVariant &value)> &visit) const
{
    forEachText(m_texts, [&](QStringView c, qsizetype at, qsizetype n) {
        visit(c, QVariant(m_texts.mid(at, n)));
        return true;
    });
    for (const auto &[c, v] : m_others)
        visit(c, v);
}

void RecordValues::remove(const QString &column)
{
    forEachText(m_texts, [&](QStringView c, qsizetype at, qsizetype n) {
        if (c != column)
            return true;
        // The value begins at this offset; before it lie the value's length, the column and the
        // column's length. With a column of 2 units and a value of 3 units at 6, start is 0 and 9
        // units go.
        const qsizetype start = at - 2 - 2 - column.size();
        m_texts.remove(start, at + n - start);
        return false;
    });
    m_others.removeIf([&](const auto &o) { return o.first == column; });
}

ImportCounts importRecords(Database &db, const ImportBatch &batch)
{
    const TableDef &def = tableDef(batch.table);
    // Called only for its exception, so that a missing group table stops the import before
    // anything is written.
    tableDef(batch.groupTable);
    // The columns used by at least one record, in the order they first appear. The group and mark
    // columns are left out because the import sets them itself.
    QStringList columns;
    for (const ImportBatch::Record &r : batch.records) {
        r.values.forEach([&](QStringView column, const QVariant &) {
            if (!columns.contains(column) && column != kGroupColumn && column != kMarkColumn) {
                requireColumn(def, column.toString());
                columns.append(column.toString());
            }
        });
    }
    for (const QString &k : batch.keyColumns)
        requireColumn(def, k);

    QStringList quotedColumns;
    for (const QString &c : columns)
        quotedColumns << sqlIdentifier(c);
    // These two come last, and the parameters of each record below must follow the same order.
    // With two columns from the records the statement has four placeholders.
    quotedColumns << sqlIdentifier(kGroupColumn) << sqlIdentifier(kMarkColumn);
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(sqlIdentifier(batch.table), quotedColumns.join(QStringLiteral(", ")),
                 QStringList(quotedColumns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));

    ImportCounts counts;
    db.beginTransaction();
    try {
        QSet<QString> keys;
        if (!batch.keyColumns.isEmpty()) {
            QStringList keyColumns;
            // A null key column reads as empty text, the same as a record without that value gives
            // below, so the two compare equal.
            for (const QString &k : batch.keyColumns)
                keyColumns << QStringLiteral("coalesce(%1, '')").arg(sqlIdentifier(k));
            for (const QVariantList &row :
                 db.query(QStringLiteral("SELECT %1 FROM %2")
                              .arg(keyColumns.join(QStringLiteral(", ")), sqlIdentifier(batch.table))))
                keys.insert(keyOf(row));
        }
        Groups groups(db, batch.groupTable);
        int fallback = batch.defaultGroup;
        for (const ImportBatch::Record &r : batch.records) {
            if (!batch.keyColumns.isEmpty()) {
                QVariantList key;
                for (const QString &k : batch.keyColumns)
                    key << storable(r.values.value(k)).toString();
                // A key is added as soon as it is seen, so a second record with it in the same
                // batch is skipped as well. This happens before the group is chosen: a skipped
                // record makes no group.
                if (!keys.contains(keyOf(key)))
                    keys.insert(keyOf(key));
                else {
                    ++counts.skipped;
                    continue;
                }
            }
            int group;
            if (const QString name = storable(r.groupName).toString(); !name.isEmpty()) {
                group = groups.numberOf(name, counts.newGroups);
            } else {
                // A negative default means that no group was given. The default group is then
                // looked up or made at the first record that needs it, and its number is kept for
                // the rest.
                if (fallback < 0)
                    fallback = groups.numberOf(kDefaultGroup, counts.newGroups);
                group = fallback;
            }
            QVariantList params;
            params.reserve(columns.size() + 2);
            for (const QString &c : columns)
                params << storable(r.values.value(c));
            params << group << false;
            db.exec(insert, params);
            ++counts.added;
        }
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    return counts;
}

void forEachRecord(Database &db, const QString &table, const QStringList &columns, std::optional<int> group,
                   const std::function<void(const QVariantList &)> &visit)
{
    const TableDef &def = tableDef(table);
    QStringList quotedColumns;
    // Runs in step with quotedColumns, so that position i in the result is read with the type of
    // column i.
    QList<int> types;
    for (const QString &c : columns) {
        requireColumn(def, c);
        quotedColumns << sqlIdentifier(c);
        for (const ColumnDef &d : def.columns) {
            if (d.name == c)
                types << int(d.type);
        }
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(quotedColumns.join(QStringLiteral(", ")), sqlIdentifier(table));
    QVariantList params;
    if (group) {
        sql += QStringLiteral(" WHERE %1 = ?").arg(sqlIdentifier(kGroupColumn));
        params << *group;
    }
    sql += QStringLiteral(" ORDER BY rowid");
    Statement rows(db, sql, params, QStringLiteral("读取“%1”").arg(table));
    QVariantList row;
    while (rows.next()) {
        // One list serves all rows, so a visitor that keeps a row must copy it, as selectRecords
        // does.
        row.clear();
        for (qsizetype i = 0; i < types.size(); ++i)
            row << rows.value(int(i), types.at(i));
        visit(row);
    }
}

QList<QVariantList> selectRecords(Database &db, const QString &table, const QStringList &columns,
                                  std::optional<int> group)
{
    QList<QVariantList> rows;
    forEachRecord(db, table, columns, group, [&rows](const QVariantList &row) { rows.append(row); });
    return rows;
}

QHash<int, QString> groupNames(Database &db, const QString &groupTable)
{
    tableDef(groupTable);
    QHash<int, QString> names;
    for (const QVariantList &row : db.query(QStringLiteral("SELECT fz, %1 FROM %2")
                                                .arg(sqlIdentifier(kGroupColumn), sqlIdentifier(groupTable))))
        names.insert(row.value(0).toInt(), row.value(1).toString());
    return names;
}
