/*
 * Checks CSV output at two levels: the data-driven test passes single texts to csvField and
 * compares the resulting field, and wholeFile compares the complete bytes that csvBytes returns
 * for a small table. A comma, a quote or a line feed in a text puts it in quotes; blanks and a
 * full-width comma do not.
 */
#include "tools/csv_export.h"

#include <QTest>

class TestCsvExport : public QObject {
    Q_OBJECT

private slots:
    void quotesFields_data();
    void quotesFields();
    void wholeFile();
};

void TestCsvExport::quotesFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "abc"
                           << "abc";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("Chinese") << QStringLiteral("张三") << QStringLiteral("张三");
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    QTest::newRow("quote") << "say \"hi\""
                           << "\"say \"\"hi\"\"\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "\"a\r\nb\"";
    QTest::newRow("blanks stay unquoted") << " a b "
                                          << " a b ";
    QTest::newRow("full-width comma is text") << QStringLiteral("甲，乙") << QStringLiteral("甲，乙");
}

void TestCsvExport::quotesFields()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvField(text), field);
}

void TestCsvExport::wholeFile()
{
    const QByteArray bytes =
        csvBytes({QStringLiteral("姓名"), QStringLiteral("其它")},
                 {{QStringLiteral("张三"), QStringLiteral("a,\"b\"\nc")}, {QString(), QStringLiteral("x")}});
    // The expected bytes start with the UTF-8 byte order mark, and CR LF ends each row, the last
    // one included. The null QString gives an empty field, hence the row ",x".
    QCOMPARE(bytes, QByteArray("\xEF\xBB\xBF") +
                        QStringLiteral("姓名,其它\r\n张三,\"a,\"\"b\"\"\nc\"\r\n,x\r\n").toUtf8());
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csv_export.moc"
