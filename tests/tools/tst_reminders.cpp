/*
 * Computes reminders and lunar birthday reports for fixed dates, without a window. The reminder
 * tests fill a fresh data file with contacts and memos, call computeReminders for a given day and
 * length of window, and compare the result as lines of text. The report tests need no database:
 * they call lunarBirthdayReport and compare its kind and its text, built in part from the ordinary
 * birthdayReport.
 */
#include "data/database.h"
#include "support/test_support.h"
#include "tools/lunar_birthday_report.h"
#include "tools/reminders.h"

#include <QTest>

namespace {

const QString kKey = QStringLiteral("test-key");

void addContact(Database &db, const QString &name, const QString &birthday, bool lunar)
{
    db.exec(QStringLiteral("INSERT INTO \"通讯录\" (\"姓名\", \"生日\", \"农历\", \"分组\") VALUES (?, ?, ?, 1)"),
            {name, birthday, lunar});
}

void addMemo(Database &db, const QString &date, const QString &title)
{
    db.exec(QStringLiteral("INSERT INTO \"备忘录\" (\"日期\", \"标题\", \"分组\") VALUES (?, ?, 1)"), {date, title});
}

// "2025-01-03 3 张伟 35岁生日" for one reminder: date, days left and description.
QString line(const Reminder &r)
{
    return QStringLiteral("%1 %2 %3").arg(r.date.toString(Qt::ISODate)).arg(r.daysLeft).arg(reminderDescription(r));
}

} // namespace

class TestReminders : public QObject {
    Q_OBJECT

private slots:
    void reminders_data();
    void reminders();
    void unreadableBirthdaysAreSkipped();
    void lunarReport_data();
    void lunarReport();
};

// Each row gives today, the length of the window and the lines expected in order of date. Both
// ends count: 7 days from 2024-12-28 reach 2025-01-04, so the memos of 27 December and 5 January
// stay out. The window crosses the new year, so a birthday of 1990-01-03 is met in 2025 as the
// 35th. A lunar age goes by lunar years: the first day of the twelfth month falls on 2024-12-31,
// still in lunar 2024, which gives 2024 - 2000 = 24.
void TestReminders::reminders_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("expected");

    // The contacts and memos of every row are those of reminders() below.
    QTest::newRow("year end, 7 days")
        << QDate(2024, 12, 28) << 7
        << QStringList{
               "2024-12-28 0 年末 34岁生日",
               "2024-12-28 0 今天的备忘",
               "2024-12-31 3 腊月 24岁生日（农历腊月初一）",
               "2025-01-03 6 元月 35岁生日",
               "2025-01-04 7 最后一天的备忘",
           };
    // A birthday on 29 February is kept on the 28th when the year has no 29th: three days from 25
    // February 2023.
    QTest::newRow("29 February in a common year")
        << QDate(2023, 2, 25) << 7 << QStringList{"2023-02-28 3 闰日 23岁生日"};
    QTest::newRow("29 February in a leap year")
        << QDate(2024, 2, 25) << 7 << QStringList{"2024-02-29 4 闰日 24岁生日"};
    QTest::newRow("lunar 端午 and a leap-month birthday in its ordinary month")
        << QDate(2024, 6, 5) << 10
        << QStringList{"2024-06-10 5 端午 34岁生日（农历五月初五）"};
    // Lunar 2023 has a leap second month, so the birthday stays in it and falls on 31 March.
    QTest::newRow("leap-month birthday in a year with that leap month")
        << QDate(2023, 3, 25) << 10 << QStringList{"2023-03-31 6 闰二月 19岁生日（农历闰二月初十）"};
    // Lunar 2024 has no leap second month, so the tenth of the ordinary one is used, 19 March. The
    // description still names the month of birth.
    QTest::newRow("leap-month birthday in the ordinary month")
        << QDate(2024, 3, 15) << 7 << QStringList{"2024-03-19 4 闰二月 20岁生日（农历闰二月初十）"};
    // The first row's day with a window ending on 2 January, so the birthday on the 3rd just
    // misses it.
    QTest::newRow("a day after the window is left out") << QDate(2024, 12, 28) << 5
                                                         << QStringList{
                                                                "2024-12-28 0 年末 34岁生日",
                                                                "2024-12-28 0 今天的备忘",
                                                                "2024-12-31 3 腊月 24岁生日（农历腊月初一）",
                                                            };
    // Zero switches reminders off altogether; it does not mean today only, though a birthday and a
    // memo fall on this day.
    QTest::newRow("off") << QDate(2024, 12, 28) << 0 << QStringList{};
}

void TestReminders::reminders()
{
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(QStringList, expected);

    TestDir dir;
    Database db;
    db.open(dir.dataFile(), kKey);
    addContact(db, QStringLiteral("年末"), QStringLiteral("1990-12-28"), false);
    addContact(db, QStringLiteral("元月"), QStringLiteral("1990-01-03"), false);
    addContact(db, QStringLiteral("闰日"), QStringLiteral("2000-02-29"), false);
    addContact(db, QStringLiteral("腊月"), QStringLiteral("2000-12-01"), true);
    addContact(db, QStringLiteral("端午"), QStringLiteral("1990-05-05"), true);
    addContact(db, QStringLiteral("闰二月"), QStringLiteral("2004-闰02-10"), true);
    // A contact with no birthday stored must neither yield a reminder nor upset the others.
    addContact(db, QStringLiteral("没生日"), QString(), false);
    addMemo(db, QStringLiteral("2024-12-27"), QStringLiteral("昨天的备忘"));
    addMemo(db, QStringLiteral("2024-12-28"), QStringLiteral("今天的备忘"));
    addMemo(db, QStringLiteral("2025-01-04"), QStringLiteral("最后一天的备忘"));
    addMemo(db, QStringLiteral("2025-01-05"), QStringLiteral("太远的备忘"));

    QStringList lines;
    for (const Reminder &r : computeReminders(db, today, days))
        lines << line(r);
    QCOMPARE(lines, expected);
}

// One bad birthday must not stop the rest from being found. Three of the four would fall between 1
// and 31 May if they were read loosely, such as 1980-5-7 on 7 May, so the single result shows that
// they were skipped.
void TestReminders::unreadableBirthdaysAreSkipped()
{
    TestDir dir;
    Database db;
    db.open(dir.dataFile(), kKey);
    addContact(db, QStringLiteral("短"), QStringLiteral("1980-5-7"), false);
    addContact(db, QStringLiteral("没有这天"), QStringLiteral("1980-02-30"), false);
    addContact(db, QStringLiteral("没有闰月"), QStringLiteral("2021-闰04-15"), true);
    addContact(db, QStringLiteral("文字"), QStringLiteral("五月七日"), true);
    addContact(db, QStringLiteral("好的"), QStringLiteral("1980-05-08"), false);
    const QList<Reminder> found = computeReminders(db, QDate(2024, 5, 1), 30);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().text, QStringLiteral("好的"));
}

void TestReminders::lunarReport_data()
{
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QDate>("today");
    // The kind travels as an int, which spares declaring the enum as a metatype.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    using K = BirthdayReport::Kind;
    const QDate today(2024, 1, 15);
    // Lunar 2000-02-29 is 2000-04-03 (二月初一 2000 is 6 March): the report of the
    // Gregorian date, then the lunar line.
    QTest::newRow("lunar birthday")
        << "2000-02-29" << today << int(K::Report)
        << (birthdayReport(QStringLiteral("2000-04-03"), QStringLiteral("张三"), today).text +
            QStringLiteral("农历 二〇〇〇年二月廿九，今年的农历生日是2024-04-07\r\n"));
    // The leap fourth month of 2020 puts the birth on 2020-06-06. Lunar 2024 has no such month, so
    // the ordinary one gives 2024-05-22, which is reported as this year's birthday although it has
    // already passed on 1 July.
    QTest::newRow("leap month, kept in the ordinary month this year")
        << "2020-闰04-15" << QDate(2024, 7, 1) << int(K::Report)
        << (birthdayReport(QStringLiteral("2020-06-06"), QStringLiteral("张三"), QDate(2024, 7, 1)).text +
            QStringLiteral("农历 二〇二〇年闰四月十五，今年的农历生日是2024-05-22\r\n"));
    QTest::newRow("empty") << "" << today << int(K::Nothing) << "";
    QTest::newRow("born later than today") << "2030-01-01" << today << int(K::Nothing) << "";
    QTest::newRow("no such leap month") << "2021-闰04-15" << today << int(K::Error) << "农历2021年没有闰4月。";
    // The parts are cut at fixed positions, so a month without its leading zero takes the hyphen
    // along and is quoted as “5-”.
    QTest::newRow("not a number") << "1980-5-7" << today << int(K::Error) << "“5-”不是有效的整数。";
}

void TestReminders::lunarReport()
{
    QFETCH(QString, birthday);
    QFETCH(QDate, today);
    QFETCH(int, kind);
    QFETCH(QString, text);
    const BirthdayReport report = lunarBirthdayReport(birthday, QStringLiteral("张三"), today);
    QCOMPARE(int(report.kind), kind);
    QCOMPARE(report.text, text);
}

QTEST_GUILESS_MAIN(TestReminders)
#include "tst_reminders.moc"
