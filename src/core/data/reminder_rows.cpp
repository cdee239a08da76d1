#include "data/reminder_rows.h"

#include "data/database.h"

#include <QStringList>

QList<BirthdayRow> contactBirthdays(Database &db, const QList<int> &months)
{
    QString sql = QStringLiteral(
        "SELECT rowid, \"姓名\", \"生日\", \"农历\" FROM \"通讯录\" WHERE \"生日\" IS NOT NULL AND \"生日\" <> ''");
    QVariantList params;
    if (!months.isEmpty()) {
        // The engine's number reading of the month part accepts every text the program's
        // reading does (and a few more), so no birthday of those months is left out, and
        // the rows of other months never leave the engine.
        QStringList marks;
        for (const int month : months) {
            marks << QStringLiteral("?");
            params << month;
        }
        sql += QStringLiteral(" AND (\"农历\" = 1 OR CAST(substr(\"生日\", 6, 2) AS INTEGER) IN (%1))")
                   .arg(marks.join(QLatin1Char(',')));
    }
    QList<BirthdayRow> out;
    const QList<QVariantList> rows = db.query(sql, params);
    out.reserve(rows.size());
    for (const QVariantList &row : rows)
        out.append({row.at(0).toLongLong(), row.at(1).toString(), row.at(2).toString(), row.at(3).toInt() != 0});
    return out;
}

QList<MemoRow> memosBetween(Database &db, const QDate &from, const QDate &to)
{
    QList<MemoRow> out;
    // Dates are ISO text; the bound below the day after `to` also takes a date stored
    // with a time of day, and the comparison walks the index on 日期.
    const QList<QVariantList> rows = db.query(
        QStringLiteral("SELECT rowid, \"日期\", \"标题\" FROM \"备忘录\" WHERE \"日期\" >= ? AND \"日期\" < ? "
                       "ORDER BY \"日期\", rowid"),
        {from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate)});
    for (const QVariantList &row : rows) {
        const QDate date = QDate::fromString(row.at(1).toString().left(10), Qt::ISODate);
        if (date.isValid())
            out.append({row.at(0).toLongLong(), date, row.at(2).toString()});
    }
    return out;
}
