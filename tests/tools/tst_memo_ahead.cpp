/*
 * Runs table-driven checks of two functions without opening a window: memoDayCount turns typed
 * text into a count of days, and memoAheadDate adds that count to a given date. The second test
 * sends its text through both, so its rows also show what date comes of an unreadable or oversized
 * count. Today is passed in as a value, so the results do not depend on the clock.
 */
#include "tools/memo_ahead.h"

#include <QTest>
#include <limits>

using MaybeDate = std::optional<QDate>;
// Lets QTest carry the optional date in a data column; an empty one means the count leads to no
// storable date.
Q_DECLARE_METATYPE(MaybeDate)

class TestMemoAhead : public QObject {
    Q_OBJECT

private slots:
    void dayCount_data();
    void dayCount();
    void targetDate_data();
    void targetDate();
};

void TestMemoAhead::dayCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("count");
    QTest::newRow("31") << "31" << qint64(31);
    QTest::newRow("0") << "0" << qint64(0);
    QTest::newRow("-3") << "-3" << qint64(-3);
    QTest::newRow("+5") << "+5" << qint64(5);
    QTest::newRow("blanks around") << " 7 " << qint64(7);
    // Text that is not wholly a number counts as 0, not as its leading digits: 12a gives 0, not
    // 12.
    QTest::newRow("abc") << "abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("sign only") << "-" << qint64(0);
    QTest::newRow("number and word") << "12a" << qint64(0);
    QTest::newRow("fraction") << "1.5" << qint64(0);
    QTest::newRow("large") << "3000000" << qint64(3000000);
    // Too many digits saturate at the nearer end of qint64 instead of falling to 0, so a huge
    // count cannot pass for today.
    QTest::newRow("beyond 64 bits") << "99999999999999999999999" << std::numeric_limits<qint64>::max();
    QTest::newRow("beyond 64 bits, negative")
        << "-99999999999999999999999" << std::numeric_limits<qint64>::min();
}

void TestMemoAhead::dayCount()
{
    QFETCH(QString, text);
    QFETCH(qint64, count);
    QCOMPARE(memoDayCount(text), count);
}

void TestMemoAhead::targetDate_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    QTest::addColumn<MaybeDate>("date");
    const QDate today(2024, 1, 15);
    QTest::newRow("31 days") << today << "31" << MaybeDate(QDate(2024, 2, 15));
    QTest::newRow("today") << today << "0" << MaybeDate(today);
    QTest::newRow("three days back") << today << "-3" << MaybeDate(QDate(2024, 1, 12));
    QTest::newRow("not a number") << today << "abc" << MaybeDate(today);
    QTest::newRow("over a leap day") << QDate(2024, 2, 28) << "2" << MaybeDate(QDate(2024, 3, 1));
    // Both ends of the range are inclusive: 9999-12-31 and 0001-01-01 are accepted, and one day
    // further gives an empty result.
    QTest::newRow("last storable day") << QDate(9999, 12, 30) << "1" << MaybeDate(QDate(9999, 12, 31));
    QTest::newRow("past year 9999") << QDate(9999, 12, 31) << "1" << MaybeDate();
    QTest::newRow("first storable day") << QDate(1, 1, 2) << "-1" << MaybeDate(QDate(1, 1, 1));
    QTest::newRow("before year 1") << QDate(1, 1, 1) << "-1" << MaybeDate();
    QTest::newRow("a million days") << today << "1000000" << MaybeDate(today.addDays(1000000));
    QTest::newRow("three million days") << today << "3000000" << MaybeDate();
    QTest::newRow("huge") << today << "99999999999999999999999" << MaybeDate();
    // Exactly the smallest qint64, so it needs no clamping; adding it must give no date rather
    // than wrap round.
    QTest::newRow("huge, negative") << today << "-9223372036854775808" << MaybeDate();
}

void TestMemoAhead::targetDate()
{
    QFETCH(QDate, today);
    QFETCH(QString, text);
    QFETCH(MaybeDate, date);
    QCOMPARE(memoAheadDate(today, memoDayCount(text)), date);
}

QTEST_GUILESS_MAIN(TestMemoAhead)
#include "tst_memo_ahead.moc"
