/*
 * Checks the lunar calendar functions: conversion in both directions, reading and writing of typed
 * dates, the Chinese wording, and the next birthday in either calendar. Each test except the last
 * runs once for every row that its _data() function adds, with the columns fetched by name. The
 * expected values are fixed dates and texts, while the last test compares the two conversions with
 * each other day by day. A LunarDate is written throughout as year, month, leap flag, day.
 */
#include "tools/lunar_calendar.h"

#include <QTest>

// Lets a LunarDate be stored in a QVariant, which QTest needs for a column of this type. It has to
// stand at global scope before the first use.
Q_DECLARE_METATYPE(LunarDate)

// The Gregorian dates below are not computed here: they are the published ones.
// - 正月初一 (Chinese new year): the Hong Kong Observatory's Gregorian-Lunar calendar
//   conversion tables (1901-2100), the same dates as the usual almanacs (1900: 31 January;
//   1949: 29 January; 1984: 2 February; 2024: 10 February; 2100: 9 February).
// - Leap months: 2020 闰四月 from 23 May 2020, 2023 闰二月 from 22 March 2023, 2017
//   闰六月 from 23 July 2017, 2025 闰六月 from 25 July 2025 (the same tables).
// - Festivals in the state calendar of public holidays: 中秋 (八月十五) 2020-10-01,
//   2023-09-29, 2024-09-17; 端午 (五月初五) 2023-06-22, 2024-06-10; 除夕 2024 on
//   腊月三十 (9 February 2024), 除夕 2025 on 腊月廿九 (28 January 2025: that 腊月 has 29 days).
class TestLunarCalendar : public QObject {
    Q_OBJECT

private slots:
    void toGregorian_data();
    void toGregorian();
    void missingDates_data();
    void missingDates();
    void parse_data();
    void parse();
    void chineseText_data();
    void chineseText();
    void nextBirthday_data();
    void nextBirthday();
    void roundTripOverTwoCenturies();
};

void TestLunarCalendar::toGregorian_data()
{
    QTest::addColumn<LunarDate>("lunar");
    QTest::addColumn<QDate>("gregorian");

    // Month and day are Gregorian. One year number serves both calendars, because the first day of
    // each of these lunar years falls in January or February of the same Gregorian year.
    const struct {
        int year, month, day;
    } newYears[] = {{1900, 1, 31}, {1901, 2, 19}, {1912, 2, 18}, {1949, 1, 29}, {1950, 2, 17},
                    {1966, 1, 21}, {1976, 1, 31}, {1980, 2, 16}, {1984, 2, 2},  {1985, 2, 20},
                    {1990, 1, 27}, {2000, 2, 5},  {2001, 1, 24}, {2008, 2, 7},  {2012, 1, 23},
                    {2016, 2, 8},  {2017, 1, 28}, {2020, 1, 25}, {2021, 2, 12}, {2022, 2, 1},
                    {2023, 1, 22}, {2024, 2, 10}, {2025, 1, 29}, {2026, 2, 17}, {2100, 2, 9}};
    for (const auto &ny : newYears) {
        QTest::addRow("new year %d", ny.year)
            << LunarDate{ny.year, 1, false, 1} << QDate(ny.year, ny.month, ny.day);
    }
    QTest::newRow("2020 闰四月初一") << LunarDate{2020, 4, true, 1} << QDate(2020, 5, 23);
    // The ordinary month and its leap month share the number 4, and only the flag tells them
    // apart: the first starts on 23 April, the second 30 days later on 23 May.
    QTest::newRow("2020 四月初一, before the leap month") << LunarDate{2020, 4, false, 1} << QDate(2020, 4, 23);
    QTest::newRow("2023 闰二月初一") << LunarDate{2023, 2, true, 1} << QDate(2023, 3, 22);
    QTest::newRow("2017 闰六月初一") << LunarDate{2017, 6, true, 1} << QDate(2017, 7, 23);
    QTest::newRow("2025 闰六月初一") << LunarDate{2025, 6, true, 1} << QDate(2025, 7, 25);
    QTest::newRow("中秋 2020") << LunarDate{2020, 8, false, 15} << QDate(2020, 10, 1);
    QTest::newRow("中秋 2023") << LunarDate{2023, 8, false, 15} << QDate(2023, 9, 29);
    QTest::newRow("中秋 2024") << LunarDate{2024, 8, false, 15} << QDate(2024, 9, 17);
    QTest::newRow("端午 2023") << LunarDate{2023, 5, false, 5} << QDate(2023, 6, 22);
    QTest::newRow("端午 2024") << LunarDate{2024, 5, false, 5} << QDate(2024, 6, 10);
    // The twelfth month still belongs to the old lunar year, so a date of lunar 2023 falls in
    // Gregorian 2024, one day before the new year of 10 February in the table above.
    QTest::newRow("腊月三十 2023, the eve of 2024") << LunarDate{2023, 12, false, 30} << QDate(2024, 2, 9);
    QTest::newRow("腊月廿九 2024, the eve of 2025") << LunarDate{2024, 12, false, 29} << QDate(2025, 1, 28);
}

void TestLunarCalendar::toGregorian()
{
    QFETCH(LunarDate, lunar);
    QFETCH(QDate, gregorian);
    // The leading :: is needed because inside the class the plain name finds the test function.
    // The second check goes the opposite way, so each row tests both conversions.
    QCOMPARE(::toGregorian(lunar), std::optional<QDate>(gregorian));
    QCOMPARE(toLunar(gregorian), std::optional<LunarDate>(lunar));
}

void TestLunarCalendar::missingDates_data()
{
    QTest::addColumn<LunarDate>("lunar");
    // The table above has the 29th of this month as a valid date, so this is the first day past
    // its end.
    QTest::newRow("腊月三十 of 2024 (29 days)") << LunarDate{2024, 12, false, 30};
    QTest::newRow("闰四月 in 2021") << LunarDate{2021, 4, true, 1};
    QTest::newRow("闰三月 in 2020 (its leap month is the 4th)") << LunarDate{2020, 3, true, 1};
    QTest::newRow("month 13") << LunarDate{2020, 13, false, 1};
    QTest::newRow("day 31") << LunarDate{2020, 1, false, 31};
    QTest::newRow("day 0") << LunarDate{2020, 1, false, 0};
    QTest::newRow("year 0") << LunarDate{0, 1, false, 1};
}

// A date that does not exist must give no result at all, not roll over into the next month or fall
// back to the ordinary month.
void TestLunarCalendar::missingDates()
{
    QFETCH(LunarDate, lunar);
    QCOMPARE(::toGregorian(lunar), std::nullopt);
}

void TestLunarCalendar::parse_data()
{
    QTest::addColumn<QString>("text");
    // The kind travels as an int, so the enum needs no metatype declaration of its own.
    QTest::addColumn<int>("kind");
    // Rows that expect an error or an empty result carry a default date, which parse() does not
    // compare.
    QTest::addColumn<LunarDate>("date");
    QTest::addColumn<QString>("error");

    using K = LunarParse::Kind;
    QTest::newRow("empty") << "" << int(K::Empty) << LunarDate{} << "";
    QTest::newRow("ordinary") << "1980-03-23" << int(K::Date) << LunarDate{1980, 3, false, 23} << "";
    // Text after the day is ignored, and slashes work like hyphens.
    QTest::newRow("slashes and words after") << "1980/03/23 老家" << int(K::Date)
                                             << LunarDate{1980, 3, false, 23} << "";
    // The mark stands directly before the two-digit month and moves what follows by one character.
    QTest::newRow("leap mark 闰") << "2020-闰04-15" << int(K::Date) << LunarDate{2020, 4, true, 15} << "";
    QTest::newRow("leap mark L") << "2020-L04-15" << int(K::Date) << LunarDate{2020, 4, true, 15} << "";
    QTest::newRow("leap mark l") << "2020-l04-15" << int(K::Date) << LunarDate{2020, 4, true, 15} << "";
    // The message shows that the month is taken as two characters: after “1980-” these are “3-”,
    // which is no number.
    QTest::newRow("not a number") << "1980-3-23" << int(K::Error) << LunarDate{} << "“3-”不是有效的整数。";
    // The month number is fine in itself; the error comes from looking at the year, which has no
    // leap fourth month.
    QTest::newRow("leap month the year lacks")
        << "2021-闰04-15" << int(K::Error) << LunarDate{} << "农历2021年没有闰4月。";
    QTest::newRow("30th of a short month")
        << "2024-12-30" << int(K::Error) << LunarDate{} << "农历2024年12月只有29天，没有三十。";
    // An impossible date says what is wrong and how a leap month is written.
    QTest::newRow("month 13") << "1990-13-01" << int(K::Error) << LunarDate{}
                              << "“1990-13-01”不是有效的农历日期：农历没有13月，月份是1到12"
                                 "（闰月写作 2020-闰04-15 或 2020-L04-15）。";
    QTest::newRow("month 0") << "1990-00-01" << int(K::Error) << LunarDate{}
                             << "“1990-00-01”不是有效的农历日期：农历没有0月，月份是1到12"
                                "（闰月写作 2020-闰04-15 或 2020-L04-15）。";
    QTest::newRow("day 31") << "1990-01-31" << int(K::Error) << LunarDate{}
                            << "“1990-01-31”不是有效的农历日期：农历每月最多三十天。";
    QTest::newRow("day 0") << "1990-01-00" << int(K::Error) << LunarDate{}
                           << "“1990-01-00”不是有效的农历日期：日子是1到30。";
    QTest::newRow("year 0") << "0000-01-01" << int(K::Error) << LunarDate{}
                            << "“0000-01-01”不是有效的农历日期：年份是1到9999。";
}

void TestLunarCalendar::parse()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(LunarDate, date);
    QFETCH(QString, error);
    const LunarParse result = parseLunarText(text);
    QCOMPARE(int(result.kind), kind);
    // Compared for every row, so a date that was accepted must also come with an empty error.
    QCOMPARE(result.error, error);
    if (result.kind == LunarParse::Kind::Date) {
        QCOMPARE(result.date, date);
        // The written form reads back as the same date.
        QCOMPARE(parseLunarText(lunarText(date)).date, date);
    }
}

// The rows cover the special words: 正月, 冬月 and 腊月 for months 1, 11 and 12, 初, 廿 and the round tens
// for days, and 〇 in years that are spelled digit by digit.
void TestLunarCalendar::chineseText_data()
{
    QTest::addColumn<LunarDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("廿三") << LunarDate{1980, 3, false, 23} << "农历 一九八〇年三月廿三";
    QTest::newRow("闰, 十五") << LunarDate{2020, 4, true, 15} << "农历 二〇二〇年闰四月十五";
    QTest::newRow("正月初一") << LunarDate{2000, 1, false, 1} << "农历 二〇〇〇年正月初一";
    QTest::newRow("冬月初十") << LunarDate{1999, 11, false, 10} << "农历 一九九九年冬月初十";
    QTest::newRow("腊月二十") << LunarDate{1999, 12, false, 20} << "农历 一九九九年腊月二十";
    QTest::newRow("十月三十") << LunarDate{2001, 10, false, 30} << "农历 二〇〇一年十月三十";
}

void TestLunarCalendar::chineseText()
{
    QFETCH(LunarDate, date);
    QFETCH(QString, text);
    QCOMPARE(chineseLunarText(date), text);
}

void TestLunarCalendar::nextBirthday_data()
{
    QTest::addColumn<QString>("birthday"); // lunar when it has a leap mark or "农历 "
    // This column alone chooses the calendar in nextBirthday(): “1980-05-07” is read as Gregorian
    // and “1990-05-05” as lunar, though they look alike.
    QTest::addColumn<bool>("lunar");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected"); // invalid: none
    QTest::addColumn<int>("age");

    QTest::newRow("Gregorian, later this year") << "1980-05-07" << false << QDate(2024, 1, 15)
                                                << QDate(2024, 5, 7) << 44;
    QTest::newRow("Gregorian, today") << "1980-05-07" << false << QDate(2024, 5, 7) << QDate(2024, 5, 7) << 44;
    // The age counts to the year of the birthday found, not to the year of today: 2025 - 1990 =
    // 35.
    QTest::newRow("Gregorian, over the year end") << "1990-01-03" << false << QDate(2024, 12, 30)
                                                  << QDate(2025, 1, 3) << 35;
    // In a year without 29 February the birthday moves back to the 28th; the next row keeps the
    // 29th.
    QTest::newRow("29 February in a common year") << "2000-02-29" << false << QDate(2023, 2, 1)
                                                  << QDate(2023, 2, 28) << 23;
    QTest::newRow("29 February in a leap year") << "2000-02-29" << false << QDate(2024, 2, 1)
                                                << QDate(2024, 2, 29) << 24;
    QTest::newRow("born later than today") << "2030-01-01" << false << QDate(2024, 2, 1) << QDate() << 0;
    // The day of birth itself does not count as a birthday, so the answer is a year later with age
    // 1.
    QTest::newRow("born today: the first birthday next year")
        << "2024-02-01" << false << QDate(2024, 2, 1) << QDate(2025, 2, 1) << 1;

    QTest::newRow("lunar 端午 birthday") << "1990-05-05" << true << QDate(2024, 6, 1) << QDate(2024, 6, 10) << 34;
    // In 2024 this day was 17 September, one day before today, so the search moves on to lunar
    // 2025, and the age is 2025 - 1980 = 45.
    QTest::newRow("lunar, after the lunar new year") << "1980-08-15" << true << QDate(2024, 9, 18)
                                                     << QDate(2025, 10, 6) << 45;
    // The twelfth month of lunar 2024 has only 29 days, so day 30 becomes day 29. The age goes by
    // lunar years, 2024 - 2023 = 1, although the date lies in Gregorian 2025.
    QTest::newRow("lunar 除夕 on 腊月三十 kept on 廿九")
        << "2023-12-30" << true << QDate(2024, 12, 1) << QDate(2025, 1, 28) << 1;
    // The lunar year is still 2024 on both days, so the age is 24 and not 25.
    QTest::newRow("lunar 腊月, today before the Gregorian new year")
        << "2000-12-20" << true << QDate(2024, 12, 31) << QDate(2025, 1, 19) << 24;
    // A birthday that falls on today is returned as today.
    QTest::newRow("lunar 正月初一 around the new year") << "1990-01-01" << true << QDate(2024, 2, 10)
                                                      << QDate(2024, 2, 10) << 34;
    // The leap second month of 2023 starts on 22 March, so its tenth day is 31 March.
    QTest::newRow("leap month birthday, year with that leap month")
        << "2004-闰02-10" << true << QDate(2023, 3, 1) << QDate(2023, 3, 31) << 19;
    // Lunar 2024 has no leap second month, so the birthday is kept in the ordinary second month.
    QTest::newRow("leap month birthday, year without it: ordinary month")
        << "2004-闰02-10" << true << QDate(2024, 1, 1) << QDate(2024, 3, 19) << 20;
}

void TestLunarCalendar::nextBirthday()
{
    QFETCH(QString, birthday);
    QFETCH(bool, lunar);
    QFETCH(QDate, today);
    QFETCH(QDate, expected);
    QFETCH(int, age);
    std::optional<NextBirthday> next;
    if (lunar) {
        const LunarParse parsed = parseLunarText(birthday);
        // A row that cannot be parsed stops here, before its date is used.
        QCOMPARE(int(parsed.kind), int(LunarParse::Kind::Date));
        next = nextLunarBirthday(parsed.date, today);
    } else {
        next = nextGregorianBirthday(QDate::fromString(birthday, Qt::ISODate), today);
    }
    // An invalid expected date stands for no birthday. Returning here keeps the checks below from
    // reading an empty result.
    if (!expected.isValid()) {
        QVERIFY(!next);
        return;
    }
    QVERIFY(next);
    QCOMPARE(next->date, expected);
    QCOMPARE(next->age, age);
}

// Every day from 1900 to 2100 turns into a lunar date that turns back into the same day,
// and consecutive days step through the lunar months without gaps.
void TestLunarCalendar::roundTripOverTwoCenturies()
{
    // The first day of lunar 1900, so the loop starts at the start of a month.
    QDate day(1900, 1, 31);
    // The day before has to convert too, because the first pass compares its day number with the
    // previous one.
    std::optional<LunarDate> previous = toLunar(day.addDays(-1));
    QVERIFY(previous);
    for (; day.year() <= 2100; day = day.addDays(1)) {
        const std::optional<LunarDate> lunar = toLunar(day);
        QVERIFY2(lunar, qPrintable(day.toString(Qt::ISODate)));
        QCOMPARE(::toGregorian(*lunar), std::optional<QDate>(day));
        // Within a month the day number grows by one; a new month may begin only after day 29 or
        // 30, the two lengths a lunar month can have.
        if (lunar->day != 1)
            QCOMPARE(lunar->day, previous->day + 1);
        else
            QVERIFY(previous->day == 29 || previous->day == 30);
        previous = lunar;
    }
}

// The tests only calculate, so they run without an application object.
QTEST_APPLESS_MAIN(TestLunarCalendar)
#include "tst_lunar_calendar.moc"
