/*
 * Checks birthdayReport, which turns a typed birthday, a name and a given day into a text and a
 * kind: Report, Nothing or Error. The tests come in pairs: a _data slot fills a table, then QTest
 * runs the matching slot once per row, which fetches the columns by name and compares the result.
 * The day is passed in as a value, so the results do not depend on the real clock, and no state
 * passes between rows.
 */
#include "tools/birthday_report.h"

#include <QTest>

using Kind = BirthdayReport::Kind;

class TestBirthdayReport : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs the slots by name: report_data supplies the rows for report and is not run as a
    // test itself. Renaming one half of a pair leaves the other without its table.
    void report_data();
    void report();
    void nothing_data();
    void nothing();
    void errors_data();
    void errors();
    void starSigns_data();
    void starSigns();
    void emotionalPhase_data();
    void emotionalPhase();
    void ages_data();
    void ages();
};

// The last line gets its CRLF too, and an empty list gives an empty text. An empty entry still
// yields a bare line end, which the row without a name relies on.
static QString crlfLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TestBirthdayReport::report_data()
{
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("lines");

    // In January 2024 the birthday in May is still ahead, so 周岁 is 2024 - 1980 - 1 = 43, while 虚岁
    // counts calendar years plus one: 45. The 15958 days leave 26 modulo 28, 19 modulo 33 and 19
    // modulo 23. All three lie above half their period, hence 低潮期.
    const QStringList worked = {
        QStringLiteral("张三"),
        QStringLiteral("属猴 金牛座 周岁43 虚岁45"),
        QStringLiteral("1980-5-7─2024-01-15=15958天"),
        QStringLiteral("情绪余数:26 低潮期 半周期:14"),
        QStringLiteral("智力余数:19 低潮期 半周期:16.5"),
        QStringLiteral("体力余数:19 低潮期 半周期:11.5"),
    };
    const QDate jan15(2024, 1, 15);
    QTest::newRow("worked example") << "1980-05-07"
                                    << "张三" << jan15 << worked;
    QTest::newRow("slashes") << "1980/05/07"
                             << "张三" << jan15 << worked;
    QTest::newRow("words after the date") << "1980-05-07 and more words"
                                          << "张三" << jan15 << worked;
    // Nine characters still leave one digit for the day. A one-digit month is refused, because it
    // shifts the dash into the month's place.
    QTest::newRow("nine characters") << "1980-05-7"
                                     << "张三" << jan15 << worked;

    // Zero days lived still make a report, and remainder 0 counts as 高潮期. The birth date is
    // written without leading zeros, while today's date and the remainders have them.
    QTest::newRow("born today") << "2024-01-15"
                                << "李四" << jan15
                                << QStringList{QStringLiteral("李四"),
                                               QStringLiteral("属龙 摩羯座 周岁0 虚岁1"),
                                               QStringLiteral("2024-1-15─2024-01-15=0天"),
                                               QStringLiteral("情绪余数:00 高潮期 半周期:14"),
                                               QStringLiteral("智力余数:00 高潮期 半周期:16.5"),
                                               QStringLiteral("体力余数:00 高潮期 半周期:11.5")};
    // 28 February comes before the 29th, so 周岁 is 23 - 1 = 22. The 8400 days are 300 * 28, giving
    // 00; 8400 - 254 * 33 = 18 is above 16.5, and 8400 - 365 * 23 = 5 is below 11.5.
    QTest::newRow("29 February") << "2000-02-29"
                                 << "王五" << QDate(2023, 2, 28)
                                 << QStringList{QStringLiteral("王五"),
                                                QStringLiteral("属龙 双鱼座 周岁22 虚岁24"),
                                                QStringLiteral("2000-2-29─2023-02-28=8400天"),
                                                QStringLiteral("情绪余数:00 高潮期 半周期:14"),
                                                QStringLiteral("智力余数:18 低潮期 半周期:16.5"),
                                                QStringLiteral("体力余数:05 高潮期 半周期:11.5")};
    QStringList noName = worked;
    noName[0].clear();
    QTest::newRow("empty name") << "1980-05-07" << QString() << jan15 << noName;
}

void TestBirthdayReport::report()
{
    QFETCH(QString, birthday);
    QFETCH(QString, name);
    QFETCH(QDate, today);
    QFETCH(QStringList, lines);

    const BirthdayReport r = birthdayReport(birthday, name, today);
    QCOMPARE(r.kind, Kind::Report);
    QCOMPARE(r.text, crlfLines(lines));
    // Without a name its line stays as a bare line end, so the later lines keep their index.
    // starSigns and emotionalPhase pass an empty name and pick lines by number.
    if (name.isEmpty())
        QVERIFY(r.text.startsWith(QStringLiteral("\r\n")));
}

// An empty or future birthday gives neither a report nor an error. The boundary is one day:
// 2024-01-16 yields nothing, 2024-01-15 a report of 0 days.
void TestBirthdayReport::nothing_data()
{
    QTest::addColumn<QString>("birthday");
    QTest::newRow("empty") << QString();
    QTest::newRow("tomorrow") << "2024-01-16";
    QTest::newRow("next year") << "2025-01-01";
}

void TestBirthdayReport::nothing()
{
    QFETCH(QString, birthday);
    const BirthdayReport r = birthdayReport(birthday, QStringLiteral("张三"), QDate(2024, 1, 15));
    QCOMPARE(r.kind, Kind::Nothing);
    QVERIFY(r.text.isEmpty());
}

// Year, month and day are read at fixed places, characters 1-4, 6-7 and 9-10, and the message
// quotes the piece that is no whole number. Numbers that name no calendar day get the second
// message, which quotes them without leading zeros.
void TestBirthdayReport::errors_data()
{
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QString>("message");

    // A birthday that is not a whole number where one is read says the form it must have.
    const QString form = QStringLiteral("生日请按 yyyy-mm-dd 的格式填写，例如 1978-01-02。");
    // Characters 6 and 7 of 1980-5-7 are a 5 and a dash, so “5-” is the piece quoted.
    QTest::newRow("short month") << "1980-5-7" << QStringLiteral("“5-”不是有效的整数。") + form;
    QTest::newRow("letters in the year") << "abcd-01-01" << QStringLiteral("“abcd”不是有效的整数。") + form;
    // The blank is part of the day's two characters and is not trimmed away, so the piece is
    // refused.
    QTest::newRow("blank in the day") << "1980-05- 7" << QStringLiteral("“ 7”不是有效的整数。") + form;
    QTest::newRow("year only") << "1980" << QStringLiteral("“”不是有效的整数。") + form;
    QTest::newRow("month and day without their zeros")
        << "1978-1-2" << QStringLiteral("“1-”不是有效的整数。") + form;
    QTest::newRow("day missing") << "1980-05-" << QStringLiteral("“”不是有效的整数。") + form;
    QTest::newRow("month 13") << "1980-13-01" << QStringLiteral("“1980-13-1”不是有效的日期。");
    QTest::newRow("30 February") << "1980-02-30" << QStringLiteral("“1980-2-30”不是有效的日期。");
    QTest::newRow("29 February of a common year")
        << "1981-02-29" << QStringLiteral("“1981-2-29”不是有效的日期。");
    QTest::newRow("year 0") << "0000-01-01" << QStringLiteral("“0-1-1”不是有效的日期。");
    QTest::newRow("day 0") << "1980-01-00" << QStringLiteral("“1980-1-0”不是有效的日期。");
}

void TestBirthdayReport::errors()
{
    QFETCH(QString, birthday);
    QFETCH(QString, message);
    const BirthdayReport r = birthdayReport(birthday, QStringLiteral("张三"), QDate(2024, 1, 15));
    QCOMPARE(r.kind, Kind::Error);
    QCOMPARE(r.text, message);
}

// Most rows stand at a change of sign, where an error of one day shows: 01-19 is 摩羯座, 01-20 is
// 水瓶座. 摩羯座 runs across the end of the year, so it needs rows in both December and January.
void TestBirthdayReport::starSigns_data()
{
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QString>("sign");
    QTest::newRow("12-31") << "1990-12-31" << QStringLiteral("摩羯座");
    QTest::newRow("01-01") << "1990-01-01" << QStringLiteral("摩羯座");
    QTest::newRow("01-19") << "1990-01-19" << QStringLiteral("摩羯座");
    QTest::newRow("01-20") << "1990-01-20" << QStringLiteral("水瓶座");
    QTest::newRow("02-18") << "1990-02-18" << QStringLiteral("水瓶座");
    QTest::newRow("02-19") << "1990-02-19" << QStringLiteral("双鱼座");
    QTest::newRow("03-20") << "1990-03-20" << QStringLiteral("双鱼座");
    QTest::newRow("03-21") << "1990-03-21" << QStringLiteral("白羊座");
    QTest::newRow("04-19") << "1990-04-19" << QStringLiteral("白羊座");
    QTest::newRow("04-20") << "1990-04-20" << QStringLiteral("金牛座");
    QTest::newRow("06-21") << "1990-06-21" << QStringLiteral("双子座");
    QTest::newRow("06-22") << "1990-06-22" << QStringLiteral("巨蟹座");
    QTest::newRow("07-23") << "1990-07-23" << QStringLiteral("狮子座");
    QTest::newRow("08-23") << "1990-08-23" << QStringLiteral("处女座");
    QTest::newRow("09-23") << "1990-09-23" << QStringLiteral("天秤座");
    QTest::newRow("10-23") << "1990-10-23" << QStringLiteral("天秤座");
    QTest::newRow("10-24") << "1990-10-24" << QStringLiteral("天蝎座");
    QTest::newRow("11-23") << "1990-11-23" << QStringLiteral("射手座");
    QTest::newRow("12-21") << "1990-12-21" << QStringLiteral("射手座");
    QTest::newRow("12-22") << "1990-12-22" << QStringLiteral("摩羯座");
}

void TestBirthdayReport::starSigns()
{
    QFETCH(QString, birthday);
    QFETCH(QString, sign);
    const BirthdayReport r = birthdayReport(birthday, QString(), QDate(2024, 1, 15));
    QCOMPARE(r.kind, Kind::Report);
    // 1990 is a year of the horse.
    const QString second = r.text.split(QStringLiteral("\r\n")).at(1);
    // The blanks on both sides make the whole sign match, not just its beginning. On failure
    // QVERIFY2 prints the line found.
    QVERIFY2(second.startsWith(QStringLiteral("属马 ") + sign + QLatin1Char(' ')), qPrintable(second));
}

// One count of days serves three rhythms of 28, 33 and 23 days. A remainder below half the period
// is 高潮期, above it 低潮期, equal to it 临界期.
void TestBirthdayReport::emotionalPhase_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QStringList>("rhythms");
    // Counted back from 2024-01-15: days lived 13, 14, 15.
    QTest::newRow("13") << QDate(2024, 1, 2)
                        << QStringList{QStringLiteral("情绪余数:13 高潮期 半周期:14"),
                                       QStringLiteral("智力余数:13 高潮期 半周期:16.5"),
                                       QStringLiteral("体力余数:13 低潮期 半周期:11.5")};
    // 14 is exactly half of 28. A whole remainder cannot equal 16.5 or 11.5, so the other two
    // rhythms have no 临界期.
    QTest::newRow("14") << QDate(2024, 1, 1)
                        << QStringList{QStringLiteral("情绪余数:14 临界期 半周期:14"),
                                       QStringLiteral("智力余数:14 高潮期 半周期:16.5"),
                                       QStringLiteral("体力余数:14 低潮期 半周期:11.5")};
    QTest::newRow("15") << QDate(2023, 12, 31)
                        << QStringList{QStringLiteral("情绪余数:15 低潮期 半周期:14"),
                                       QStringLiteral("智力余数:15 高潮期 半周期:16.5"),
                                       QStringLiteral("体力余数:15 低潮期 半周期:11.5")};
    // The edges of the two rhythms whose half period is not whole.
    QTest::newRow("16") << QDate(2023, 12, 30)
                        << QStringList{QStringLiteral("情绪余数:16 低潮期 半周期:14"),
                                       QStringLiteral("智力余数:16 高潮期 半周期:16.5"),
                                       QStringLiteral("体力余数:16 低潮期 半周期:11.5")};
    QTest::newRow("17") << QDate(2023, 12, 29)
                        << QStringList{QStringLiteral("情绪余数:17 低潮期 半周期:14"),
                                       QStringLiteral("智力余数:17 低潮期 半周期:16.5"),
                                       QStringLiteral("体力余数:17 低潮期 半周期:11.5")};
    QTest::newRow("11") << QDate(2024, 1, 4)
                        << QStringList{QStringLiteral("情绪余数:11 高潮期 半周期:14"),
                                       QStringLiteral("智力余数:11 高潮期 半周期:16.5"),
                                       QStringLiteral("体力余数:11 高潮期 半周期:11.5")};
}

void TestBirthdayReport::emotionalPhase()
{
    QFETCH(QDate, birth);
    QFETCH(QStringList, rhythms);
    const BirthdayReport r = birthdayReport(birth.toString(Qt::ISODate), QString(), QDate(2024, 1, 15));
    QCOMPARE(r.kind, Kind::Report);
    const QStringList lines = r.text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.mid(3, 3), rhythms);
}

// 周岁 rises on the birthday but 虚岁 on 1 January: between 2023-12-31 and 2024-01-01 the first stays
// 33 and the second goes from 34 to 35.
void TestBirthdayReport::ages_data()
{
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("ageLine");
    QTest::newRow("day before the birthday")
        << "1990-06-10" << QDate(2024, 6, 9) << QStringLiteral("属马 双子座 周岁33 虚岁35");
    QTest::newRow("on the birthday") << "1990-06-10" << QDate(2024, 6, 10)
                                     << QStringLiteral("属马 双子座 周岁34 虚岁35");
    QTest::newRow("last day of the year")
        << "1990-06-10" << QDate(2023, 12, 31) << QStringLiteral("属马 双子座 周岁33 虚岁34");
    QTest::newRow("new year's day") << "1990-06-10" << QDate(2024, 1, 1)
                                    << QStringLiteral("属马 双子座 周岁33 虚岁35");
    // The month must be compared before the day: 1 is less than 10, yet 1 July is past 10 June.
    QTest::newRow("later month, earlier day")
        << "1990-06-10" << QDate(2024, 7, 1) << QStringLiteral("属马 双子座 周岁34 虚岁35");
    QTest::newRow("year divisible by 12")
        << "2016-03-01" << QDate(2024, 1, 15) << QStringLiteral("属猴 双鱼座 周岁7 虚岁9");
}

void TestBirthdayReport::ages()
{
    QFETCH(QString, birthday);
    QFETCH(QDate, today);
    QFETCH(QString, ageLine);
    const BirthdayReport r = birthdayReport(birthday, QStringLiteral("x"), today);
    QCOMPARE(r.kind, Kind::Report);
    QCOMPARE(r.text.split(QStringLiteral("\r\n")).at(1), ageLine);
}

// No window is needed, so a QCoreApplication is enough. The moc file follows because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBirthdayReport)
#include "tst_birthday_report.moc"
