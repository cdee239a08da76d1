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
// The contacts with a birthday text that may fall in one of the given months (1 to 12;
// none: every month), in stored order: every one marked 农历, and those whose month part
// (characters 6 and 7) reads as a number of those months. The caller reads the text.
QList<BirthdayRow> contactBirthdays(Database &db, const QList<int> &months = {});

struct MemoRow {
    qint64 rowid = 0;
    QDate date;
    QString title;
};
// The memos dated from `from` to `to`, both included, by date.
QList<MemoRow> memosBetween(Database &db, const QDate &from, const QDate &to);
