#pragma once

#include "tools/lunar_calendar.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Database;

// What falls within the next days: contacts' next birthdays and memos dated ahead.
struct Reminder {
    enum class Kind { Birthday, Memo };
    Kind kind = Kind::Birthday;
    qint64 rowid = 0; // the record in 通讯录 or 备忘录
    QDate date;
    int daysLeft = 0;
    QString text;                   // the contact's name or the memo's title
    int age = 0;                    // birthdays: the age turned that day
    std::optional<LunarDate> lunar; // birthdays marked 农历: the lunar birth date
};

// The reminders from today to today + days (both included), by date, birthdays before
// memos on the same day. Birthday texts that cannot be read are left out; days below 1
// give none.
QList<Reminder> computeReminders(Database &db, const QDate &today, int days);

// One line of the reminder window, e.g. "张伟 满45岁生日（农历三月廿三）" or "交电费".
QString reminderDescription(const Reminder &reminder);
// "今天", "明天", "3天后".
QString daysLeftText(int days);
// "星期一" ... "星期日".
QString weekdayText(const QDate &date);
