/*
 * Checks that opening a data file that lacks columns or whole notebooks brings it up to the
 * program's descriptors without losing rows. A helper makes such a file by opening a current one
 * and rebuilding its tables without the added columns; the tests then open the same path again and
 * read the result through plain SQL and TableView. Other tests pass a changed copy of the
 * descriptor list straight to the functions that find and add what is missing. Inner blocks end
 * the first connection's life before the path is opened again.
 */
#include "data/added_columns.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/table_view.h"
#include "support/test_support.h"

#include <QtTest>

namespace {
// Shared by every open here, so a file made by one connection can be opened by the next.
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
    // Opening creates the file with its current tables; the steps below then take the added
    // columns out again.
    Database db;
    db.open(path, kKey);
    db.exec(QStringLiteral(
        "INSERT INTO \"通讯录\" (\"姓名\", \"生日\", \"分组\") VALUES ('张伟', '1985-03-12', 1)"));
    QStringList tables;
    // The pairs run per column, so a table with several added columns turns up more than once; it
    // is listed once and rebuilt once.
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
        // The rows wait in old_rows because the table's own name is taken until it is dropped.
        // CREATE TABLE AS SELECT carries over names and values, but no primary key, default or
        // constraint, so the rebuilt table has none of these.
        db.exec(QStringLiteral("CREATE TABLE old_rows AS SELECT %1 FROM \"%2\"").arg(cols, table));
        db.exec(QStringLiteral("DROP TABLE \"%1\"").arg(table));
        db.exec(QStringLiteral("CREATE TABLE \"%1\" AS SELECT * FROM old_rows").arg(table));
        db.exec(QStringLiteral("DROP TABLE old_rows"));
    }
}
// A notebook the program does not have, made as the descriptors are.
NotebookDescriptor diary(const QString &table)
{
    // Only the two table names differ from the copied notebook: 日记 gets the group table 日记分组.
    // Everything else, the columns included, stays as in Tips.
    NotebookDescriptor d = notebook(NotebookId::Tips);
    d.recordTable = table;
    d.groupTable = table + QStringLiteral("分组");
    return d;
}

QStringList tableNames(Database &db)
{
    QStringList names;
    for (const QVariantList &row :
         db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        names << row.value(0).toString();
    // Sorted so that two lists compare equal whatever order the tables were created in.
    names.sort();
    return names;
}
} // namespace

// Each slot makes its own TestDir, so no test depends on rows or tables left by another.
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
            // toBool() reads a null as false too, so this holds whether the upgrade stored 0 or
            // left the value empty.
            QCOMPARE(view.field(QStringLiteral("农历")).toBool(), false);
            QVERIFY(columnsOf(db, QStringLiteral("通讯录")).contains(QStringLiteral("保留属性")));
            QVERIFY(view.field(QStringLiteral("保留属性")).isNull());
            view.setField(QStringLiteral("农历"), true);
            view.post();
        }
        // Opening again changes nothing and keeps what was written.
        Database db;
        db.open(dir.dataFile(), kKey);
        // A count and not contains(), so that a column added a second time would show. The 1 read
        // below is the true posted through the view before the file was closed.
        QCOMPARE(columnsOf(db, QStringLiteral("通讯录")).count(QStringLiteral("农历")), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"农历\" FROM \"通讯录\"")).toInt(), 1);
    }

    void olderSitesGetTheAddDate()
    {
        TestDir dir;
        {
            Database db;
            db.open(dir.dataFile(), kKey);
            // Inserted before the rebuild, so the row passes through old_rows and reaches the
            // upgrade with no 添加日期 of its own.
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
        // The date of an existing row stays empty; the upgrade must not fill in the day it ran.
        QVERIFY(view.field(QStringLiteral("添加日期")).isNull());
    }

    // A column marked added on a descriptor row reaches an existing file with no other edit.
    void aDescriptorRowReachesTheFile()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        // A copy, so the program's own list stays as it is. Indexing by the enum value relies on
        // the list standing in the order of NotebookId.
        QList<NotebookDescriptor> all = notebooks();
        all[int(NotebookId::Contacts)].columns.append(
            {.name = QStringLiteral("昵称"), .type = ColumnType::Text, .added = true});
        // Without a list the check uses the program's own notebooks, which the new file already
        // satisfies; only the copy with 昵称 reports something missing.
        QVERIFY(!hasMissingColumns(db));
        QVERIFY(hasMissingColumns(db, all));
        addMissingColumns(db, all);
        QVERIFY(columnsOf(db, QStringLiteral("通讯录")).contains(QStringLiteral("昵称")));
        QVERIFY(!hasMissingColumns(db, all));
    }

    // An older file without one of the program's notebooks gets its tables, its two first
    // groups and its settings when it opens; the other notebooks keep their records.
    void olderFileGetsAMissingNotebook()
    {
        TestDir dir;
        const NotebookDescriptor &tips = notebook(NotebookId::Tips);
        {
            Database db;
            db.open(dir.dataFile(), kKey);
            db.exec(QStringLiteral("INSERT INTO \"通讯录\" (\"姓名\", \"分组\") VALUES ('张伟', 1)"));
            db.exec(QStringLiteral("DROP TABLE \"%1\"").arg(tips.recordTable));
            db.exec(QStringLiteral("DROP TABLE \"%1\"").arg(tips.groupTable));
            QStringList keep;
            for (const QString &c : columnsOf(db, schema::settingsTable)) {
                // A notebook's settings columns begin with the name of its record table, so
                // leaving out that prefix removes the settings of this notebook alone.
                if (!c.startsWith(tips.recordTable))
                    keep << QLatin1Char('"') + c + QLatin1Char('"');
            }
            // The settings row is copied along with the kept columns, so the upgrade finds a
            // filled row to extend and not an empty table.
            db.exec(QStringLiteral("CREATE TABLE old_row AS SELECT %1 FROM \"初始化\"").arg(keep.join(',')));
            db.exec(QStringLiteral("DROP TABLE \"初始化\""));
            db.exec(QStringLiteral("ALTER TABLE old_row RENAME TO \"初始化\""));
        }
        Database db;
        db.open(dir.dataFile(), kKey);
        QVERIFY(!hasMissingColumns(db));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"通讯录\"")).toInt(), 1);
        QCOMPARE(db.query(QStringLiteral("SELECT fz, \"分组\" FROM \"%1\" ORDER BY fz").arg(tips.groupTable)),
                 (QList<QVariantList>{{0, QStringLiteral("全部")}, {1, QStringLiteral("默认分组")}}));
        QStringList settings;
        for (const ColumnDef &c : tips.settingsColumns())
            settings << QLatin1Char('"') + c.name + QLatin1Char('"');
        // Names and expected values are matched by position, so settingsColumns() and
        // settingsValues() must keep the same order. value(0) gives an empty row if the query
        // finds none, which fails the comparison instead of reading out of range.
        QCOMPARE(db.query(QStringLiteral("SELECT %1 FROM \"初始化\"").arg(settings.join(','))).value(0),
                 schema::settingsValues(tips));
        // Writing a record through the view shows that the new table can be used, not merely that
        // it exists.
        TableView view(&db, tips.recordView, tips.recordTable);
        view.open();
        view.insert();
        view.setField(QStringLiteral("标题"), QStringLiteral("新的"));
        view.post();
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(tips.recordTable)).toInt(), 1);
    }

    // Every missing notebook in one transaction: a failure on the second leaves no table of
    // the first.
    void missingNotebooksAllOrNone()
    {
        TestDir dir;
        Database db;
        db.open(dir.dataFile(), kKey);
        const QStringList before = tableNames(db);
        QList<NotebookDescriptor> all = notebooks();
        all << diary(QStringLiteral("日记")) << diary(QStringLiteral("周记"));
        QCOMPARE(missingNotebooks(db, all).size(), 2);
        // Two columns of one name: the engine refuses the second notebook's table.
        all.last().columns.append(all.last().columns.first());
        QVERIFY_THROWS_EXCEPTION(DataError, addMissingNotebooks(db, all));
        QCOMPARE(tableNames(db), before);
        // The settings table existed before, so the table list alone would not show a column left
        // behind in it.
        QVERIFY(!columnsOf(db, schema::settingsTable).contains(QStringLiteral("日记索引")));

        // Takes 周记 out altogether. With only 日记 left the same call succeeds, which also shows that
        // the failed attempt left nothing in its way.
        all.removeLast();
        addMissingNotebooks(db, all);
        QStringList after = before + QStringList{QStringLiteral("日记"), QStringLiteral("日记分组")};
        after.sort();
        QCOMPARE(tableNames(db), after);
        QVERIFY(columnsOf(db, schema::settingsTable).contains(QStringLiteral("日记索引")));
        QVERIFY(missingNotebooks(db, all).isEmpty());
    }
};

// Runs on a QCoreApplication, so the suite needs no display.
QTEST_GUILESS_MAIN(TestAddedColumns)
#include "tst_added_columns.moc"
