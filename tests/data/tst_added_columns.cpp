#include "data/added_columns.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/table_view.h"
#include "support/test_support.h"

#include <QtTest>

namespace {
const QString kKey = QStringLiteral("test-key");

QStringList columnsOf(Database &db, const QString &table)
{
    QStringList names;
    for (const QVariantList &row : db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        names << row.value(1).toString();
    return names;
}

// A data file as the program wrote it before the added columns: each such table made
// again without them, its rows kept.
void writeOlderFile(const QString &path)
{
    Database db;
    db.open(path, kKey);
    db.exec(QStringLiteral("INSERT INTO \"通讯录\" (\"姓名\", \"生日\", \"分组\") VALUES ('张伟', '1985-03-12', 1)"));
    QStringList tables;
    for (const auto &[table, added] : addedColumns()) {
        if (!tables.contains(table))
            tables << table;
    }
    for (const QString &table : tables) {
        QStringList keep;
        for (const ColumnDef &c : schema::table(table)->columns) {
            if (!isAddedColumn(table, c.name))
                keep << QLatin1Char('"') + c.name + QLatin1Char('"');
        }
        const QString cols = keep.join(QStringLiteral(", "));
        db.exec(QStringLiteral("CREATE TABLE old_rows AS SELECT %1 FROM \"%2\"").arg(cols, table));
        db.exec(QStringLiteral("DROP TABLE \"%1\"").arg(table));
        db.exec(QStringLiteral("CREATE TABLE \"%1\" AS SELECT * FROM old_rows").arg(table));
        db.exec(QStringLiteral("DROP TABLE old_rows"));
    }
}
} // namespace

class TestAddedColumns : public QObject {
    Q_OBJECT
private slots:
    void freshFileHasThem()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        QVERIFY(columnsOf(db, QStringLiteral("通讯录")).contains(QStringLiteral("农历")));
    }

    void olderFileGetsThemWhenItOpens()
    {
        TestDir dir;
        writeOlderFile(dir.dataFile());
        {
            Database db;
            db.open(dir.dataFile(), kKey);
            QVERIFY(columnsOf(db, QStringLiteral("通讯录")).contains(QStringLiteral("农历")));
            // Existing rows keep their values and read false.
            TableView view(&db, QStringLiteral("ADOTable_txl"), QStringLiteral("通讯录"));
            view.open();
            QCOMPARE(view.recordCount(), 1);
            QCOMPARE(view.field(QStringLiteral("姓名")).toString(), QStringLiteral("张伟"));
            QCOMPARE(view.field(QStringLiteral("农历")).toBool(), false);
            QVERIFY(columnsOf(db, QStringLiteral("通讯录")).contains(QStringLiteral("保留属性")));
            QVERIFY(view.field(QStringLiteral("保留属性")).isNull());
            view.setField(QStringLiteral("农历"), true);
            view.post();
        }
        // Opening again changes nothing and keeps what was written.
        Database db;
        db.open(dir.dataFile(), kKey);
        QCOMPARE(columnsOf(db, QStringLiteral("通讯录")).count(QStringLiteral("农历")), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"农历\" FROM \"通讯录\"")).toInt(), 1);
    }

    void olderSitesGetTheAddDate()
    {
        TestDir dir;
        {
            Database db;
            db.open(dir.dataFile(), kKey);
            db.exec(QStringLiteral("INSERT INTO \"网站收藏\" (\"网站\", \"网址\", \"分组\") VALUES ('汉典', "
                                   "'https://www.zdic.net/', 1)"));
        }
        writeOlderFile(dir.dataFile());
        Database db;
        db.open(dir.dataFile(), kKey);
        QVERIFY(columnsOf(db, QStringLiteral("网站收藏")).contains(QStringLiteral("添加日期")));
        TableView view(&db, QStringLiteral("ADOTable_sites"), QStringLiteral("网站收藏"));
        view.open();
        QCOMPARE(view.recordCount(), 1);
        QCOMPARE(view.field(QStringLiteral("网址")).toString(), QStringLiteral("https://www.zdic.net/"));
        QVERIFY(view.field(QStringLiteral("添加日期")).isNull());
    }
};

QTEST_GUILESS_MAIN(TestAddedColumns)
#include "tst_added_columns.moc"
