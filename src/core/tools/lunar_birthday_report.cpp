/*
 * Builds the report for a lunar birthday by converting it to its Gregorian date, letting
 * birthdayReport do the main text and adding one lunar line. Empty or wrong input returns before
 * that, and a result that is not a report passes through unchanged.
 */
#include "tools/lunar_birthday_report.h"

#include "tools/lunar_calendar.h"

BirthdayReport lunarBirthdayReport(const QString &birthdayText, const QString &name, const QDate &today)
{
    const LunarParse parsed = parseLunarText(birthdayText);
    switch (parsed.kind) {
    case LunarParse::Kind::Empty:
        return {};
    case LunarParse::Kind::Error:
        return {BirthdayReport::Kind::Error, parsed.error};
    case LunarParse::Kind::Date:
        break;
    }
    // parseLunarText accepts only dates that exist.
    const QDate birth = *toGregorian(parsed.date);
    BirthdayReport report = birthdayReport(birth.toString(QStringLiteral("yyyy-MM-dd")), name, today);
    if (report.kind != BirthdayReport::Kind::Report)
        return report;
    // "This year" is the lunar year that begins in today's Gregorian year.
    QString line = chineseLunarText(parsed.date);
    // The date can fall in the next Gregorian year: for 腊月初八 and a today in 2024 it is 2025-01-07.
    // Without a date the line ends after the birth date.
    if (const std::optional<QDate> thisYear = lunarBirthdayIn(parsed.date, today.year()))
        line += QStringLiteral("，今年的农历生日是%1").arg(thisYear->toString(QStringLiteral("yyyy-MM-dd")));
    report.text += line + QStringLiteral("\r\n");
    return report;
}
