#pragma once

#include <QDate>
#include <QString>

// The birthday report of a contact: zodiac animal, star sign, ages, days lived and the
// three rhythms.
struct BirthdayReport {
    enum class Kind {
        Nothing, // empty birthday, or one later than today: nothing changes
        Error,   // `text` is the message for the user
        Report,  // `text` is the report, every line ending with CR LF
    };
    Kind kind = Kind::Nothing;
    QString text;
};

// Reads year, month and day at character positions 1-4, 6-7 and 9-10 of the birthday
// text (a part cut short by the end of the text is read as far as it goes; separators
// and anything after position 10 are ignored).
BirthdayReport birthdayReport(const QString &birthdayText, const QString &name, const QDate &today);

// The animal of the calendar year: "猴鸡狗猪鼠牛虎兔龙蛇马羊" by year modulo 12.
QString zodiacAnimal(int year);
// The western sign of a month and day ("摩羯座" for 22 December to 19 January, ...).
QString starSign(int month, int day);
