/*
 * Collects upcoming birthdays and memos into one sorted list and words its entries for display.
 * Each birthday text is read by its own calendar, moved to its next occurrence and kept if that
 * falls within the span; memos come from the database already limited to it.
 */
#include "tools/reminders.h"

#include "data/reminder_rows.h"

#include <algorithm>

QList<Reminder> computeReminders(Database &db, const QDate &today, int days)
{
    QList<Reminder> out;
    if (days < 1 || !today.isValid())
        return out;
    const QDate last = today.addDays(days);
    // Gregorian birthdays can only fall in the months the span touches.
    QList<int> months;
    if (days < 300) {
        // Starting at the 1st keeps addMonths from stepping over a month: from 31 January with 30
        // days in a common year, the span ends on 2 March, but 31 January would step to 28
        // February and then 28 March, missing March.
        for (QDate d(today.year(), today.month(), 1); d <= last; d = d.addMonths(1))
            months << d.month();
    }

    for (const BirthdayRow &row : contactBirthdays(db, months)) {
        std::optional<NextBirthday> next;
        std::optional<LunarDate> lunar;
        if (row.lunar) {
            const LunarParse parsed = parseLunarText(row.birthday);
            if (parsed.kind != LunarParse::Kind::Date)
                continue;
            lunar = parsed.date;
            next = nextLunarBirthday(parsed.date, today);
        } else if (const std::optional<QDate> birth = readGregorianBirthday(row.birthday)) {
            next = nextGregorianBirthday(*birth, today);
        }
        // `next` is empty for an unreadable Gregorian text and for a birth later than today.
        if (!next || next->date > last)
            continue;
        out.append({Reminder::Kind::Birthday, row.rowid, next->date, int(today.daysTo(next->date)), row.name,
                    next->age, lunar});
    }
    for (const MemoRow &row : memosBetween(db, today, last))
        out.append({Reminder::Kind::Memo, row.rowid, row.date, int(today.daysTo(row.date)), row.title, 0, {}});

    // Stable, so entries of the same day and kind keep the order in which the database gave them.
    std::stable_sort(out.begin(), out.end(), [](const Reminder &a, const Reminder &b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.kind == Reminder::Kind::Birthday && b.kind == Reminder::Kind::Memo;
    });
    return out;
}

QString reminderDescription(const Reminder &reminder)
{
    if (reminder.kind == Reminder::Kind::Memo)
        return reminder.text;
    QString text = QStringLiteral("%1 %2岁生日").arg(reminder.text).arg(reminder.age);
    if (reminder.lunar)
        text += QStringLiteral("（农历%1）").arg(chineseMonthDay(*reminder.lunar));
    return text;
}

QString daysLeftText(int days)
{
    if (days == 0)
        return QStringLiteral("今天");
    if (days == 1)
        return QStringLiteral("明天");
    return QStringLiteral("%1天后").arg(days);
}

QString weekdayText(const QDate &date)
{
    static const char16_t *const names[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    // An invalid date has dayOfWeek() 0, which would index before the array; valid ones run from 1
    // for Monday to 7.
    if (!date.isValid())
        return {};
    return QStringLiteral("星期") + QString::fromUtf16(names[date.dayOfWeek() - 1]);
}
