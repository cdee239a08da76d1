#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Lunar (农历) dates on ICU's Chinese calendar. A lunar year is numbered by the Gregorian
// year in which it begins: lunar 1980 runs from 1980-02-16 to 1981-02-04.
struct LunarDate {
    int year = 0;
    int month = 0; // 1 to 12
    bool leap = false;
    int day = 0; // 1 to 30

    bool operator==(const LunarDate &) const = default;
};

// Year, month and day of a birthday text at character positions 1-4, 6-7 and 9-10 (a part
// cut short by the end of the text is read as far as it goes); false with the part that
// is not a whole number.
bool readDateParts(const QString &text, int parts[3], QString *badPart);
// A Gregorian birthday text read that way; empty when it is no date.
std::optional<QDate> readGregorianBirthday(const QString &text);

// Reading a lunar date text: "yyyy-mm-dd", a leap month marked by "闰" (or "L") right
// before the month: "2020-闰04-15", "2020-L04-15". Without the mark the positions are
// those of a Gregorian birthday (year 1-4, month 6-7, day 9-10, the rest ignored).
struct LunarParse {
    enum class Kind {
        Empty,    // an empty text
        Error,    // `error` says why, for the user
        Date,     // `date` names a lunar date that exists
    };
    Kind kind = Kind::Empty;
    LunarDate date;
    QString error;
};
LunarParse parseLunarText(const QString &text);

// The text form of a lunar date, as parseLunarText reads it: "1980-03-23", "2020-闰04-15".
QString lunarText(const LunarDate &date);

// "农历 一九八〇年三月廿三", "农历 二〇二〇年闰四月十五".
QString chineseLunarText(const LunarDate &date);
// "三月廿三", "闰四月十五": month and day only.
QString chineseMonthDay(const LunarDate &date);

// The Gregorian date of a lunar date; empty when that lunar date does not exist (a leap
// month the year lacks, a 30th of a 29-day month, a year outside 1 to 9999).
std::optional<QDate> toGregorian(const LunarDate &date);
// The lunar date of a Gregorian one; empty outside years 1 to 9999.
std::optional<LunarDate> toLunar(const QDate &date);

// Does lunar year `year` have a leap month, and which (0: none)?
int leapMonthOf(int year);

// The day a lunar birthday is kept in lunar year `year`: a leap-month birthday in the
// ordinary month of a year without that leap month, a 30th on the 29th of a short month.
std::optional<QDate> lunarBirthdayIn(const LunarDate &birth, int year);

struct NextBirthday {
    QDate date;
    int age = 0; // the age the person turns that day
};
// The first birthday on or after today; 29 February is kept on 28 February in common
// years. Empty for a birth later than today.
std::optional<NextBirthday> nextGregorianBirthday(const QDate &birth, const QDate &today);
std::optional<NextBirthday> nextLunarBirthday(const LunarDate &birth, const QDate &today);
