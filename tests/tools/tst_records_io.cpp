/*
 * Writes contacts and bookmarks into throwaway data files and checks what the import and export
 * code makes of them. A contact test sends rows from one database through vCard text into a second
 * database and compares both ends; the other tests read fixtures or generated files into a single
 * one. Seeding must come first, since the expected counts of added and skipped records and of new
 * groups depend on what the target already holds.
 */
#include "data/data_error.h"
#include "data/database.h"
#include "data/record_import.h"
#include "support/test_support.h"
#include "tools/records_io.h"

#include <QFile>
#include <QTest>

// Contacts through a whole export and import between two data files, and the guard on
// the size of imported files.
class TestRecordsIo : public QObject {
    Q_OBJECT

private slots:
    void contactsSurviveExportAndImport();
    void importIntoChosenGroupSkipsTheSecondTime();
    void refusesLargeFiles_data();
    void refusesLargeFiles();
    void bookmarksGoToTheirFolders();
};

namespace {
const QString kKey = QStringLiteral("qplxtvoekranbucy");

// A fixture that can't be opened ends the run through qFatal, because an empty result would pass
// for an empty import file.
QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(QELVAR_FIXTURES "/io/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Group numbers are resolved to names through the database's own group table, so lists from two
// databases compare equal even if a group got another number in the second one.
QList<ContactValues> allContacts(Database &db)
{
    const QHash<int, QString> names = groupNames(db, QStringLiteral("通讯录分组"));
    QList<ContactValues> out;
    for (const QVariantList &row : selectRecords(db, QStringLiteral("通讯录"), contactExportColumns()))
        out << contactFromRow(row, names);
    return out;
}
} // namespace

void TestRecordsIo::contactsSurviveExportAndImport()
{
    TestDir dir;
    Database source;
    source.open(dir.path(QStringLiteral("a.dat")), kKey);
    // The semicolon and space inside the name check that it comes back as one group and isn't
    // split into two.
    source.exec(QStringLiteral("INSERT INTO \"通讯录分组\" (fz, \"分组\") VALUES (7, '同学; 老乡')"));
    const QStringList &columns = contactDataColumns();
    for (int i = 0; i < 3; ++i) {
        QStringList names;
        QVariantList values;
        for (const QString &c : columns) {
            names << QLatin1Char('"') + c + QLatin1Char('"');
            // Column name and row number make each text unique, so swapped fields show up. The
            // tail holds a comma, a semicolon, a backslash and a line break, which vCard text has
            // to escape.
            values << QStringLiteral("%1%2 ,;\\\n第二行").arg(c).arg(i);
        }
        values[columns.indexOf(QStringLiteral("性别"))] =
            i == 0 ? QStringLiteral("男") : QStringLiteral("　");
        // Row 0 holds a real date, the others text that is no date and still has to come back
        // unchanged.
        values[columns.indexOf(QStringLiteral("生日"))] =
            i == 0 ? QStringLiteral("1980-05-07") : QStringLiteral("五月");
        values[columns.indexOf(QStringLiteral("姓名"))] = QStringLiteral("联系人%1").arg(i);
        values[columns.indexOf(QStringLiteral("农历"))] = i == 0 ? QVariant(true) : QVariant();
        values[columns.indexOf(QStringLiteral("备注"))] = i == 2 ? QVariant() : values.value(1);
        names << QStringLiteral("\"分组\"");
        // Rows 0 and 2 go to group 7 and row 1 to group 1, which gives the counts 3 and 2 below.
        // The column is added to names and values together, as the placeholders are counted from
        // values.
        values << (i == 1 ? 1 : 7);
        source.exec(
            QStringLiteral("INSERT INTO \"通讯录\" (%1) VALUES (%2)")
                .arg(names.join(QLatin1Char(',')), QStringList(values.size(), QStringLiteral("?")).join(',')),
            values);
    }
    const QList<ContactValues> before = allContacts(source);
    const QByteArray file = contactsToVCardFile(before);
    // The export command writes the same cards record by record.
    const QString path = dir.path(QStringLiteral("all.vcf"));
    QCOMPARE(writeContactsVCardFile(source, std::nullopt, path), 3);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), file);
    // This call reuses the path, so the comparison with the full file has to come before it.
    QCOMPARE(writeContactsVCardFile(source, 7, path), 2);

    Database target;
    target.open(dir.path(QStringLiteral("b.dat")), kKey);
    // With no group chosen, the cards' own group names decide. Group 1 exists in a fresh data
    // file, so only the other name is reported as new.
    const ContactImport plan = contactImport(readVCards(file), std::nullopt);
    const ImportCounts counts = importRecords(target, plan.batch);
    QCOMPARE(counts.added, 3);
    QCOMPARE(counts.newGroups, QStringList{QStringLiteral("同学; 老乡")});
    QCOMPARE(allContacts(target), before);
}

void TestRecordsIo::importIntoChosenGroupSkipsTheSecondTime()
{
    TestDir dir;
    Database db;
    db.open(dir.dataFile(), kKey);
    db.exec(QStringLiteral("INSERT INTO \"通讯录分组\" (fz, \"分组\") VALUES (5, '手机')"));
    const QList<VCard> cards = readVCards(fixture(QStringLiteral("phone21_gbk.vcf")));
    const ContactImport first = contactImport(cards, 5);
    QCOMPARE(first.skippedBinary, 1);
    QCOMPARE(importRecords(db, first.batch).added, 2);
    // The plan is built again from the same cards; both contacts are now found by name and mobile
    // number, so nothing is added.
    const ImportCounts again = importRecords(db, contactImport(cards, 5).batch);
    QCOMPARE(again.added, 0);
    QCOMPARE(again.skipped, 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"通讯录\" WHERE \"分组\" = 5")).toInt(), 2);
    QCOMPARE(importSummary(QStringLiteral("联系人"), again, QStringLiteral("姓名和手机相同")),
             QStringLiteral("导入了 0 个联系人，跳过 2 个已有的（姓名和手机相同）。"));
}

void TestRecordsIo::refusesLargeFiles_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("refused");
    QTest::newRow("at the limit") << kMaxImportBytes << false;
    QTest::newRow("one byte more") << kMaxImportBytes + 1 << true;
    // The cast makes the product a qint64, the exact type the column was declared with; a plain
    // int would not match it.
    QTest::newRow("50 MB") << qint64(50) * 1024 * 1024 << true;
}

void TestRecordsIo::refusesLargeFiles()
{
    QFETCH(qint64, size);
    QFETCH(bool, refused);
    TestDir dir;
    const QString path = dir.path(QStringLiteral("big.vcf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size)); // sparse: no 50 MB written
    f.close();
    // Either outcome is checked against the row: a read that succeeds must not have been expected
    // to fail, and an exception must have been expected.
    try {
        QCOMPARE(readImportFile(path).size(), size);
        QVERIFY(!refused);
    } catch (const DataError &e) {
        QVERIFY(refused);
        QVERIFY2(e.message().startsWith(QStringLiteral("文件“big.vcf”太大")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("什么也没有导入")), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(DataError, readImportFile(dir.path(QStringLiteral("missing.vcf"))));
}

void TestRecordsIo::bookmarksGoToTheirFolders()
{
    TestDir dir;
    Database db;
    db.open(dir.dataFile(), kKey);
    // This site takes rowid 1, which the query below leaves out, and accounts for the one skipped
    // bookmark.
    db.exec(QStringLiteral("INSERT INTO \"网站收藏\" (\"网站\", \"网址\", \"分组\") VALUES ('有了', "
                           "'https://www.zdic.net/', 1)"));
    const BookmarkFile file = readBookmarksHtml(fixture(QStringLiteral("bookmarks_firefox.html")));
    // Group 1 receives the bookmarks that lie in no folder; a nested folder becomes a group named
    // by its path, joined with a slash.
    const ImportCounts counts = importRecords(db, bookmarkImport(file.bookmarks, 1));
    QCOMPARE(counts.added, 4);
    QCOMPARE(counts.skipped, 1);
    QCOMPARE(counts.newGroups,
             (QStringList{QStringLiteral("书签工具栏"), QStringLiteral("书签工具栏/开发")}));
    // The join drops a site whose group doesn't exist, so four rows also prove that the new sites
    // point to real groups.
    const auto rows =
        db.query(QStringLiteral("SELECT s.\"网站\", g.\"分组\", s.\"备注\", s.\"是否生成收藏夹\" FROM "
                                "\"网站收藏\" s JOIN \"网站收藏分组\" g ON g.fz = s.\"分组\" "
                                "WHERE s.rowid > 1 ORDER BY s.rowid"));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(0), (QVariantList{QStringLiteral("Debian & friends"), QStringLiteral("默认分组"),
                                       QStringLiteral("The universal operating system"), 1}));
    QCOMPARE(rows.at(2).value(1).toString(), QStringLiteral("书签工具栏/开发"));
    // The date each was added, as the file gave it; none where it gave none.
    const auto dates = db.query(QStringLiteral("SELECT \"添加日期\" FROM \"网站收藏\" ORDER BY rowid"));
    // The first entry is the seeded site, stored without a date; the other four are the imported
    // ones.
    QCOMPARE(dates, (QList<QVariantList>{{QVariant()},
                                         {QStringLiteral("1700000000")},
                                         {QStringLiteral("1700000003")},
                                         {QStringLiteral("1700000005")},
                                         {QVariant()}}));
}

QTEST_GUILESS_MAIN(TestRecordsIo)
#include "tst_records_io.moc"
