/*
 * Checks a cache of rows kept by row id under a size limit. entry() gives the row to write to,
 * making it if needed, and find() returns it only if the columns asked for have been read.
 * makeRoom() is called before a batch of new rows and drops the older half when the batch would
 * not fit. The constructor takes the limit and the batch size, and the tests use small ones so
 * that the drops can be counted by hand.
 */
#include "data/row_cache.h"

#include <QtTest>

// The cache of rows read by id: what a lookup finds, what a full cache drops.
class TestRowCache : public QObject {
    Q_OBJECT
private slots:
    void findNeedsEveryColumnAsked_data()
    {
        // Both masks hold one bit per column. A row is found when no asked bit is missing from the
        // kept ones: 0b010 lies within 0b111, but 0b111 asks for a third bit that 0b011 lacks.
        QTest::addColumn<quint64>("kept");
        QTest::addColumn<quint64>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("same columns") << quint64(0b011) << quint64(0b011) << true;
        QTest::newRow("fewer asked") << quint64(0b111) << quint64(0b010) << true;
        QTest::newRow("one more asked") << quint64(0b011) << quint64(0b111) << false;
        QTest::newRow("other column") << quint64(0b001) << quint64(0b100) << false;
        QTest::newRow("nothing read yet") << quint64(0) << quint64(0b001) << false;
    }

    void findNeedsEveryColumnAsked()
    {
        QFETCH(quint64, kept);
        QFETCH(quint64, asked);
        QFETCH(bool, found);
        RowCache cache(16, 4);
        RowCache::Row &row = cache.entry(7);
        row.values = {1, 2, 3};
        row.columns = kept;
        const RowCache::Row *hit = cache.find(7, asked);
        QCOMPARE(hit != nullptr, found);
        if (hit)
            QCOMPARE(hit->values, (QVariantList{1, 2, 3}));
        // A mask of 0 asks for no column, so a kept row would always pass; null here can only mean
        // that the id is absent.
        QVERIFY(!cache.find(8, 0));
    }

    void entryKeepsWhatWasWritten()
    {
        RowCache cache(16, 4);
        cache.entry(3) = RowCache::Row{{QStringLiteral("杭州")}, 1};
        // The second entry(3) must return the row already written, not a fresh one, and so the
        // size stays at 1.
        QCOMPARE(cache.entry(3).values, (QVariantList{QStringLiteral("杭州")}));
        QCOMPARE(cache.size(), 1);
        cache.remove(3);
        QVERIFY(!cache.find(3, 0));
        QCOMPARE(cache.size(), 0);
        cache.remove(3); // a row not kept
        QCOMPARE(cache.size(), 0);
    }

    // A full cache drops the oldest half before a batch, and keeps the newest rows.
    void makeRoomDropsTheOldestHalf()
    {
        RowCache cache(8, 4);
        for (qint64 id = 1; id <= 4; ++id)
            cache.entry(id).columns = 1;
        cache.makeRoom(); // 4 + 4 fits
        QCOMPARE(cache.size(), 4);
        for (qint64 id = 5; id <= 6; ++id)
            cache.entry(id).columns = 1;
        cache.makeRoom(); // 6 + 4 does not
        // 6 + 4 is over the limit of 8, so half of the six rows go: ids 1 to 3, the first entered.
        QCOMPARE(cache.size(), 3);
        for (qint64 id = 1; id <= 3; ++id)
            QVERIFY2(!cache.find(id, 1), qPrintable(QString::number(id)));
        for (qint64 id = 4; id <= 6; ++id)
            QVERIFY2(cache.find(id, 1), qPrintable(QString::number(id)));
    }

    // A removed row no longer counts towards the oldest: the next drop takes live rows.
    void removedRowsLeaveTheOrder()
    {
        // Four rows fill this cache completely; the batch size of 2 is what later forces a drop.
        RowCache cache(4, 2);
        for (qint64 id = 1; id <= 4; ++id)
            cache.entry(id).columns = 1;
        cache.remove(1);
        cache.remove(2);
        cache.entry(5).columns = 1;
        cache.makeRoom(); // 3 + 2 > 4: drops 3, the oldest left
        // Half of three rows rounds down to one. Had ids 1 and 2 still been in the order, the drop
        // would have been spent on them and row 3 would remain.
        QCOMPARE(cache.size(), 2);
        QVERIFY(!cache.find(3, 1));
        QVERIFY(cache.find(4, 1));
        QVERIFY(cache.find(5, 1));
    }

    void clearEmpties()
    {
        RowCache cache(8, 4);
        // Calling entry() is enough to keep a row, even if nothing is written to it.
        cache.entry(1);
        cache.entry(2);
        cache.clear();
        QCOMPARE(cache.size(), 0);
        QVERIFY(!cache.find(1, 0));
    }
};

// Makes main() without any application object, since the cache needs neither an event loop nor a
// database.
QTEST_APPLESS_MAIN(TestRowCache)
#include "tst_row_cache.moc"
