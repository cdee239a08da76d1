// Lists of a table's row ids per value of an integer column (a notebook's group), in a
// view's order: choosing a group then takes its list instead of asking the engine.
#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/schema.h"

#include <QHash>
#include <sqlite3.h>

struct Database::ValueLists {
    QString table;
    QByteArray name; // as the engine reports it
    int column = -1;
    QString order;
    qint64 dataVersion = -1;
    int asked = 0;       // since the table last changed
    bool read = false;   // lists holds every value's rows
    bool engine = false; // the pass would sort: the engine answers each question
    QHash<qint64, QList<qint64>> lists;

    void forget()
    {
        lists.clear();
        asked = 0;
        read = false;
        engine = false;
    }
};

Database::ValueLists &Database::valueLists(const QString &table)
{
    for (const std::shared_ptr<ValueLists> &l : m_valueLists) {
        if (l->table.compare(table, Qt::CaseInsensitive) == 0)
            return *l;
    }
    auto made = std::make_shared<ValueLists>();
    made->table = table;
    made->name = table.toUtf8();
    m_valueLists.push_back(made);
    return *made;
}

std::optional<QList<qint64>> Database::idsWithValue(const QString &table, int column, const QString &order,
                                                    qint64 value)
{
    const TableDef *def = schema::table(table);
    if (!m_db || !def || column < 0 || column >= def->columns.size())
        return std::nullopt;
    ValueLists &l = valueLists(def->name);
    // Other connections' commits are not reported here: they show in data_version.
    const qint64 version = scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    if (l.column != column || l.order != order || l.dataVersion != version) {
        l.forget();
        l.column = column;
        l.order = order;
        l.dataVersion = version;
    }
    if (!l.read) {
        // One question is the engine's to answer (reading the lists costs a score of them).
        // Inside a transaction nothing is read: a rollback would not report the rows it
        // restores.
        if (l.engine || ++l.asked < 2 || !sqlite3_get_autocommit(m_db))
            return std::nullopt;
        readValueLists(l, def->name);
        if (!l.read)
            return std::nullopt;
    }
    return l.lists.value(value);
}

void Database::readValueLists(ValueLists &l, const QString &table)
{
    const QString name = sqlIdentifier(schema::table(table)->columns.at(l.column).name);
    const QString sql = QStringLiteral("SELECT %1, rowid FROM %2 ORDER BY %1, %3rowid")
                            .arg(name, sqlIdentifier(table), l.order.isEmpty() ? QString() : l.order + ", ");
    // Worth it only when an index gives the rows in that order: a sort of the whole table
    // costs more than the engine's answers for one group.
    for (const QVariantList &row : query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) {
        if (row.value(3).toString().contains(QLatin1String("TEMP B-TREE"))) {
            l.engine = true;
            return;
        }
    }
    QHash<qint64, QList<qint64>> lists;
    sqlite3_stmt *stmt = prepare(sql);
    int rc;
    // The rows come value by value: each value's list is looked up once.
    QList<qint64> *list = nullptr;
    qint64 listValue = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const int type = sqlite3_column_type(stmt, 0);
        if (type == SQLITE_INTEGER) {
            const qint64 v = sqlite3_column_int64(stmt, 0);
            if (!list || v != listValue) {
                list = &lists[v];
                listValue = v;
            }
            list->append(sqlite3_column_int64(stmt, 1));
        } else if (type != SQLITE_NULL) {
            // Another kind of value may equal an integer: the engine compares those.
            sqlite3_reset(stmt);
            l.engine = true;
            return;
        }
    }
    sqlite3_reset(stmt);
    check(rc == SQLITE_DONE ? SQLITE_OK : rc, QStringLiteral("读取数据表“%1”失败").arg(table));
    l.lists = std::move(lists);
    l.read = true;
}

void Database::forgetValueLists(const char *table)
{
    for (const std::shared_ptr<ValueLists> &l : m_valueLists) {
        if (qstricmp(l->name.constData(), table) == 0)
            l->forget();
    }
}
