/*
 * Checks the three functions that build a text from one contact's columns: commonInformationText,
 * familyInformationText and companyInformationText. A Record maps column names to values and
 * stands in for a database row; columns left out of it count as empty. The table-driven tests
 * compare whole texts, so labels, order, punctuation and line ends are all fixed. The last test
 * passes a reader function instead, to see which columns are asked for.
 */
#include "tools/contact_texts.h"

#include <QTest>

using Record = QHash<QString, QString>;
// QTest stores column values by their Qt metatype, and addColumn and QFETCH both name the type as
// Record.
Q_DECLARE_METATYPE(Record)

class TestContactTexts : public QObject {
    Q_OBJECT

private slots:
    void common_data();
    void common();
    void family_data();
    void family();
    void company_data();
    void company();
    void readsThroughTheColumnReader();
};

// No two columns share a value, so a text that takes 电话 where 公司电话 belongs differs visibly from
// the expected one.
static Record fullRecord()
{
    return {
        {QStringLiteral("姓名"), QStringLiteral("张三")},
        {QStringLiteral("手机"), QStringLiteral("13912345678")},
        {QStringLiteral("电话"), QStringLiteral("010-1234")},
        {QStringLiteral("地址"), QStringLiteral("北京路1号")},
        {QStringLiteral("邮编"), QStringLiteral("100000")},
        {QStringLiteral("公司"), QStringLiteral("某公司")},
        {QStringLiteral("公司电话"), QStringLiteral("010-5678")},
        {QStringLiteral("传真"), QStringLiteral("010-9999")},
        {QStringLiteral("公司地址"), QStringLiteral("上海路2号")},
        {QStringLiteral("公司邮编"), QStringLiteral("200000")},
        {QStringLiteral("公司电邮"), QStringLiteral("co@example.com")},
        {QStringLiteral("公司主页"), QStringLiteral("www.co.example")},
        {QStringLiteral("主页"), QStringLiteral("www.me.example")},
        {QStringLiteral("电邮"), QStringLiteral("me@example.com")},
        {QStringLiteral("空间"), QStringLiteral("space.example")},
    };
}

void TestContactTexts::common_data()
{
    QTest::addColumn<Record>("record");
    QTest::addColumn<QString>("text");

    // The closing line takes 主页 from the personal column but 邮箱 from 公司电邮. The colons are the
    // narrow ones here, while the family and company texts use wide ones.
    QTest::newRow("every column filled") << fullRecord()
                                         << QStringLiteral("张三,13912345678,北京路1号,100000\r\n"
                                                           "\r\n"
                                                           "姓名:张三\r\n"
                                                           "手机:13912345678\r\n"
                                                           "地址:北京路1号\r\n"
                                                           "邮编:100000\r\n"
                                                           "\r\n"
                                                           "张三,13912345678,上海路2号,200000\r\n"
                                                           "\r\n"
                                                           "公司名称:某公司\r\n"
                                                           "联系人:张三 手机:13912345678\r\n"
                                                           "电话:010-5678 传真:010-9999\r\n"
                                                           "地址:上海路2号 邮编:200000\r\n"
                                                           "主页:www.me.example 邮箱:co@example.com\r\n");
    // A filled column adds its value together with its own separators, and an empty one adds
    // neither. The name brings the line end before 姓名: and the blank line before its second use,
    // but nothing after 联系人:张三, so the text stops without a line end.
    QTest::newRow("only a name") << Record{{QStringLiteral("姓名"), QStringLiteral("张三")}}
                                 << QStringLiteral("张三\r\n姓名:张三\r\n\r\n张三联系人:张三");
    // The comma comes with the mobile number and not with the name, so it leads the line when the
    // name is empty. The blank before the second 手机: stays for the same reason.
    QTest::newRow("empty name, a mobile") << Record{{QStringLiteral("手机"), QStringLiteral("139")}}
                                          << QStringLiteral(",139手机:139\r\n,139 手机:139\r\n");
    QTest::newRow("name without mobile runs into the telephone")
        << Record{{QStringLiteral("姓名"), QStringLiteral("张三")},
                  {QStringLiteral("公司电话"), QStringLiteral("0105678")}}
        << QStringLiteral("张三\r\n姓名:张三\r\n\r\n张三联系人:张三电话:0105678");
    // Filled means not empty, without trimming: a single blank in 邮编 still produces its comma,
    // label and line ends.
    QTest::newRow("blanks are a value")
        << Record{{QStringLiteral("邮编"), QStringLiteral(" ")}} << QStringLiteral(", \r\n邮编: \r\n");
    QTest::newRow("all empty") << Record{} << QString();
    // A column that is present with an empty value must act like one that is missing from the
    // record.
    QTest::newRow("columns present but empty")
        << Record{{QStringLiteral("姓名"), QString()}, {QStringLiteral("手机"), QString()}} << QString();
}

void TestContactTexts::common()
{
    QFETCH(Record, record);
    QFETCH(QString, text);
    QCOMPARE(commonInformationText(record), text);
}

// Each filled column gives one full line, so leaving one out does not disturb the others. The
// telephone here is 电话; the mobile number is not used, which is why a record with 手机 alone gives
// an empty text.
void TestContactTexts::family_data()
{
    QTest::addColumn<Record>("record");
    QTest::addColumn<QString>("text");
    QTest::newRow("full") << fullRecord()
                          << QStringLiteral(
                                 "姓名：张三\r\n电话：010-1234\r\n地址：北京路1号\r\n邮编：100000\r\n");
    QTest::newRow("only 电话") << Record{{QStringLiteral("电话"), QStringLiteral("010-1234")}}
                               << QStringLiteral("电话：010-1234\r\n");
    QTest::newRow("name and postcode") << Record{{QStringLiteral("姓名"), QStringLiteral("张三")},
                                                 {QStringLiteral("邮编"), QStringLiteral("100000")}}
                                       << QStringLiteral("姓名：张三\r\n邮编：100000\r\n");
    QTest::newRow("empty") << Record{{QStringLiteral("手机"), QStringLiteral("139")}} << QString();
}

void TestContactTexts::family()
{
    QFETCH(Record, record);
    QFETCH(QString, text);
    QCOMPARE(familyInformationText(record), text);
}

// Apart from the name, the values come from the company columns. Personal 电话 and 主页 add nothing,
// even when their company counterparts are empty.
void TestContactTexts::company_data()
{
    QTest::addColumn<Record>("record");
    QTest::addColumn<QString>("text");
    QTest::newRow("full") << fullRecord()
                          << QStringLiteral(
                                 "姓名：张三\r\n公司：某公司\r\n电话：010-5678\r\n传真：010-9999\r\n"
                                 "邮箱：co@example.com\r\n主页：www.co.example\r\n地址：上海路2号\r\n"
                                 "邮编：200000\r\n");
    QTest::newRow("only 公司电话") << Record{{QStringLiteral("公司电话"), QStringLiteral("010-5678")}}
                                   << QStringLiteral("电话：010-5678\r\n");
    QTest::newRow("personal columns only") << Record{{QStringLiteral("电话"), QStringLiteral("1")},
                                                     {QStringLiteral("主页"), QStringLiteral("x")}}
                                           << QString();
}

void TestContactTexts::company()
{
    QFETCH(Record, record);
    QFETCH(QString, text);
    QCOMPARE(companyInformationText(record), text);
}

// The reader notes each request and fills 电话 alone. The text must be built first, since that call
// fills the list compared afterwards: four columns, each asked for once, in the order of the
// output, including the empty ones.
void TestContactTexts::readsThroughTheColumnReader()
{
    QStringList asked;
    const ContactColumnReader reader = [&asked](const QString &column) {
        asked << column;
        return column == QStringLiteral("电话") ? QStringLiteral("5") : QString();
    };
    QCOMPARE(familyInformationText(reader), QStringLiteral("电话：5\r\n"));
    QCOMPARE(asked, (QStringList{QStringLiteral("姓名"), QStringLiteral("电话"), QStringLiteral("地址"),
                                 QStringLiteral("邮编")}));
}

QTEST_GUILESS_MAIN(TestContactTexts)
#include "tst_contact_texts.moc"
