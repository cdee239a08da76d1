#pragma once

#include <QDate>
#include <QList>
#include <QString>

class Database;

// What the reminders read from the data file, in two queries.

struct BirthdayRow {
    qint64 rowid = 0;
    QString name;
    QString birthday; // the stored text, read by the caller
    bool lunar = false;
};
// Every contact with a birthday text, in stored order.
QList<BirthdayRow> contactBirthdays(Database &db);

struct MemoRow {
    qint64 rowid = 0;
    QDate date;
    QString title;
};
// The memos dated from `from` to `to`, both included, by date.
QList<MemoRow> memosBetween(Database &db, const QDate &from, const QDate &to);
