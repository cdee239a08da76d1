/*
 * Checks that contacts survive the trip through vCard text in both directions. Bytes go through
 * readVCards into VCard objects, contactFromVCard turns one card into a ContactValues map keyed by
 * Chinese column names, and contactToVCard writes such a map out again. Many tests close this loop
 * and compare whole maps, so a value that lands in a wrong or extra column fails as well as a lost
 * one. What has no column of its own ends up in one of two places that the tests keep apart: 其它
 * for text a person reads, and contactKeptColumn() for raw lines.
 */
#include "base/notebook.h"
#include "data/data_error.h"
#include "tools/vcard.h"

#include <QFile>
#include <QStringDecoder>
#include <QTest>

// The vCard reader and writer on the corpus under tests/fixtures/io: phone exports in
// vCard 2.1 (quoted-printable, UTF-8 and GBK), the examples of the 3.0 and 4.0 RFCs,
// folded lines, several numbers of one kind, and broken files.
class TestVCard : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: readsCorpus runs once for each row that readsCorpus_data
    // adds. A row must give its values in the order and with the types of the addColumn calls,
    // because QFETCH looks them up by column name and type.
    void readsCorpus_data();
    void readsCorpus();
    void skipsBinaryDataAndCountsIt();
    void rejectsBrokenFiles_data();
    void rejectsBrokenFiles();
    void foldsAt75Octets_data();
    void foldsAt75Octets();
    void roundTripKeepsEveryColumn_data();
    void roundTripKeepsEveryColumn();
    void birthdayForms_data();
    void birthdayForms();
    void unknownPropertiesGoToOther();
    void splitsStructuredValues();
    void mapsEveryContactColumn();
    void everyColumnTravelsAlone_data();
    void everyColumnTravelsAlone();
    void aDescriptorRowReachesTheCard();
    void readsUtf16_data();
    void readsUtf16();
    void joinsSoftLineBreaks_data();
    void joinsSoftLineBreaks();
    void readsCardByCardAndStops();
    void mapsGroupedPropertiesByLabel_data();
    void mapsGroupedPropertiesByLabel();
    void writesKeptLinesBack();
    void exportLines_data();
    void exportLines();
};

namespace {

// Returns the raw bytes with no newline translation, so CRLF and odd charsets reach the reader
// untouched. A file that can't be opened ends the whole program through qFatal, since a test on
// empty bytes would report a misleading error.
QByteArray fixture(const QString &name)
{
    // QELVAR_FIXTURES has to expand to a string literal, because it is joined to "/io/" by the
    // compiler.
    QFile f(QStringLiteral(QELVAR_FIXTURES "/io/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Reads all cards and converts them in file order. Just the values are passed on, so a test that
// needs skippedBinary or the VCard itself calls the two steps directly. A DataError from the
// reader goes through to the caller.
QList<ContactValues> contactsOf(const QByteArray &bytes)
{
    QList<ContactValues> out;
    for (const VCard &card : readVCards(bytes))
        out << contactFromVCard(card).values;
    return out;
}

QByteArray card(const QByteArray &lines)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n";
}

} // namespace

// A row names a file, how many cards it holds, the index of the card to look at, and one column
// with its expected value. One file is therefore read again for each of its rows.
void TestVCard::readsCorpus_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");

    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    // Both phone files go through the same expectations, so the charset of the export must make no
    // difference to the resulting contact.
    for (const char *phone : {"phone21_utf8.vcf", "phone21_gbk.vcf"}) {
        const QString f = QString::fromLatin1(phone);
        // The index defaults to 0, the first card; the two rows for the second card are added
        // without this helper because they need row names of their own.
        auto row = [&](const char *column, const char *value, int index = 0) {
            QTest::addRow("%s %s", phone, column) << f << 2 << index << s(column) << s(value);
        };
        row("姓名", "张三");
        row("手机", "13800138000");
        row("电话", "010-12345678");
        row("传真", "010-87654321");
        row("电邮", "zhangsan@example.com");
        row("地址", "北京市海淀区中关村大街1号");
        row("邮编", "100080");
        row("公司", "示例科技有限公司");
        row("生日", "1985-03-12");
        row("腾讯", "12345678");
        // The line break inside the note must come back as a real newline in the column.
        row("其它", "大学同学，喜欢爬山。\n第二行：电话晚上打。");
        QTest::addRow("%s second card", phone) << f << 2 << 1 << s("姓名") << s("李四");
        QTest::addRow("%s PREF mobile", phone) << f << 2 << 1 << s("手机") << s("13912345678");
    }
    const QString v3 = QStringLiteral("rfc2426_example.vcf");
    QTest::newRow("3.0 name") << v3 << 2 << 0 << s("姓名") << s("Frank Dawson");
    QTest::newRow("3.0 folded work address")
        << v3 << 2 << 0 << s("公司地址") << s("6544 Battleford Drive, Raleigh, NC, U.S.A.");
    QTest::newRow("3.0 postcode") << v3 << 2 << 0 << s("公司邮编") << s("27613-3502");
    QTest::newRow("3.0 work voice") << v3 << 2 << 0 << s("公司电话") << s("+1-919-676-9515");
    QTest::newRow("3.0 fax") << v3 << 2 << 0 << s("传真") << s("+1-919-676-9564");
    QTest::newRow("3.0 first email") << v3 << 2 << 0 << s("电邮") << s("Frank_Dawson@Lotus.com");
    // 电邮 holds one address, which the row above shows to be the first. The second is not dropped
    // but becomes a labelled line in 其它.
    QTest::newRow("3.0 second email kept") << v3 << 2 << 0 << s("其它") << s("电邮：fdawson@earthlink.net");
    QTest::newRow("3.0 url") << v3 << 2 << 0 << s("主页") << s("http://home.earthlink.net/~fdawson");
    QTest::newRow("3.0 org") << v3 << 2 << 0 << s("公司") << s("Lotus Development Corporation");
    QTest::newRow("3.0 fold inside components")
        << v3 << 2 << 1 << s("公司地址") << s("501 E. Middlefield Rd., Mountain View, CA, U.S.A.");
    QTest::newRow("3.0 blank before postcode") << v3 << 2 << 1 << s("公司邮编") << s("94043");

    const QString v4 = QStringLiteral("rfc6350_example.vcf");
    QTest::newRow("4.0 name") << v4 << 1 << 0 << s("姓名") << s("Simon Perreault");
    QTest::newRow("4.0 gender") << v4 << 1 << 0 << s("性别") << s("男");
    // A date without a year can't fill the column, so it stays empty; the same BDAY line turns up
    // among the kept lines further down.
    QTest::newRow("4.0 birthday without year") << v4 << 1 << 0 << s("生日") << QString();
    QTest::newRow("4.0 cell uri") << v4 << 1 << 0 << s("手机") << s("+1-418-262-6501");
    // The extension stays attached to the number, parameter syntax included.
    QTest::newRow("4.0 work uri") << v4 << 1 << 0 << s("公司电话") << s("+1-418-656-9254;ext=102");
    QTest::newRow("4.0 work email") << v4 << 1 << 0 << s("公司电邮") << s("simon.perreault@viagenie.ca");
    QTest::newRow("4.0 home url") << v4 << 1 << 0 << s("主页") << s("http://nomis80.org");
    QTest::newRow("4.0 address") << v4 << 1 << 0 << s("公司地址")
                                 << s("2875 Laurier, Suite D2-630, Quebec, QC, Canada");
    QTest::newRow("4.0 postcode") << v4 << 1 << 0 << s("公司邮编") << s("G1V 2M2");
    QTest::newRow("4.0 what a person reads in 其它")
        << v4 << 1 << 0 << s("其它") << s("纪念日：20090808T1430-0500");
    // Kept lines are joined with newlines in the order of the card, with their parameters
    // unchanged, so that an export can write them back as they were.
    QTest::newRow("4.0 the rest kept as it came")
        << v4 << 1 << 0 << contactKeptColumn()
        << s("BDAY:--0203\nLANG;PREF=1:fr\nLANG;PREF=2:en\nGEO;TYPE=work:geo:46.772673,-71.282945\n"
             "KEY;TYPE=work;VALUE=uri:http://www.viagenie.ca/simon.perreault/simon.asc\nTZ:-0500");

    const QString folded = QStringLiteral("folded.vcf");
    QTest::newRow("folded name") << folded << 1 << 0 << s("姓名") << s("王五");
    QTest::newRow("tab fold") << folded << 1 << 0 << s("手机") << s("13900000000");
    // The expected text is the whole content of a second file, so a trailing newline in
    // folded_note.txt would count as part of the value.
    QTest::newRow("fold inside a UTF-8 sequence")
        << folded << 1 << 0 << s("其它") << QString::fromUtf8(fixture(QStringLiteral("folded_note.txt")));

    const QString three = QStringLiteral("three_mobiles.vcf");
    QTest::newRow("first mobile") << three << 1 << 0 << s("手机") << s("13700000001");
    QTest::newRow("first email") << three << 1 << 0 << s("电邮") << s("a@example.com");
    // The card's own note comes first, then the surplus numbers and addresses, one labelled line
    // apiece. The exportLines test turns the same lines back into properties.
    QTest::newRow("the others in 其它")
        << three << 1 << 0 << s("其它")
        << s("原有备注\n手机：13700000002\n手机：13700000003\n电邮：b@example.com");
}

void TestVCard::readsCorpus()
{
    QFETCH(QString, file);
    QFETCH(int, cards);
    QFETCH(int, index);
    QFETCH(QString, column);
    QFETCH(QString, value);
    const QList<ContactValues> contacts = contactsOf(fixture(file));
    // Comes before at(index): a wrong count ends the test here, where a too short list would
    // otherwise be indexed out of range.
    QCOMPARE(contacts.size(), cards);
    QCOMPARE(contacts.at(index).value(column), value);
}

// Data such as a photo has no place in a contact. It must be counted, so that the loss can be
// reported, and must not leak into 其它 as text.
void TestVCard::skipsBinaryDataAndCountsIt()
{
    const QList<VCard> cards = readVCards(fixture(QStringLiteral("phone21_utf8.vcf")));
    const ContactFromVCard c = contactFromVCard(cards.at(0));
    QCOMPARE(c.skippedBinary, 1);
    QVERIFY(!c.values.value(QStringLiteral("其它")).contains(QLatin1String("PHOTO")));
}

// The messages are beginnings of what the reader reports, not full texts. Line numbers in them
// start at 1 and count physical lines of the input.
void TestVCard::rejectsBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    QTest::newRow("missing colon") << fixture(QStringLiteral("broken_no_colon.vcf"))
                                   << s("第 4 行：缺少冒号");
    QTest::newRow("missing END") << fixture(QStringLiteral("broken_no_end.vcf"))
                                 << s("第 7 行：文件在 END:VCARD 之前结束（名片从第 5 行起）");
    QTest::newRow("nested BEGIN") << fixture(QStringLiteral("broken_nested.vcf")) << s("第 4 行：上一张名片");
    QTest::newRow("a CSV file") << fixture(QStringLiteral("broken_not_vcard.vcf"))
                                << s("第 1 行：不是 vCard 文件");
    QTest::newRow("binary bytes") << fixture(QStringLiteral("broken_binary.vcf"))
                                  << s("第 1 行：不是 vCard 文件");
    QTest::newRow("unknown charset") << fixture(QStringLiteral("broken_charset.vcf"))
                                     << s("第 3 行：不认识的字符集“X-NOSUCH”");
    QTest::newRow("GBK without CHARSET")
        << fixture(QStringLiteral("broken_wrong_charset.vcf")) << s("第 4 行：文字不是 UTF-8 编码");
    QTest::newRow("version 5") << fixture(QStringLiteral("broken_version.vcf"))
                               << s("第 2 行：不支持的 vCard 版本");
    // Input without a card is an error too, and as there is no line to point to, the message has
    // no line number.
    QTest::newRow("empty file") << QByteArray() << s("文件中没有名片");
    QTest::newRow("content after END") << card("FN:A\r\n") + "FN:B\r\n" << s("第 5 行：名片之外的内容");
    QTest::newRow("bad property name") << card("F N:A\r\n") << s("第 3 行：属性名不合规");
    QTest::newRow("unknown encoding") << card("NOTE;ENCODING=ROT13:nop\r\n") << s("第 3 行：不认识的编码");
}

void TestVCard::rejectsBrokenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        readVCards(bytes);
        // Reached when the reader accepts the bytes. An exception of a type other than DataError
        // isn't caught here and fails the test on its own.
        QFAIL("no error");
    } catch (const DataError &e) {
        // Compares the beginning alone, so a row may leave out a variable tail; on failure the
        // full message is printed.
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    }
}

void TestVCard::foldsAt75Octets_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("short") << QStringLiteral("FN:A");
    // "NOTE:" is 5 octets, and with 70 more the line just fills the limit. The next row has 76 and
    // has to be split.
    QTest::newRow("exactly 75") << QStringLiteral("NOTE:") + QString(70, QLatin1Char('x'));
    QTest::newRow("76") << QStringLiteral("NOTE:") + QString(71, QLatin1Char('x'));
    QTest::newRow("long ASCII") << QStringLiteral("NOTE:") + QString(400, QLatin1Char('a'));
    // Four characters of 3 octets, 40 times, give 480 octets after the 5 of "NOTE:". A cut at
    // octet 75 would leave 70 octets of text, which is 23 characters and one stray octet, so the
    // fold has to move back to a character boundary.
    QTest::newRow("Chinese") << QStringLiteral("NOTE:") + QStringLiteral("中文字符").repeated(40);
    // The repeated group has characters of 2, 3, 4 and 1 octets, 10 together, so possible cuts
    // meet sequences of different lengths.
    QTest::newRow("mixed widths") << QStringLiteral("NOTE:a") + QStringLiteral("é中😀b").repeated(30);
}

// Undoes the folding by hand, without the reader, so that an error shared by writer and reader
// can't hide. It checks the form of the physical lines on the way and compares the joined text at
// the end.
void TestVCard::foldsAt75Octets()
{
    QFETCH(QString, line);
    const QByteArray folded = vcardFoldedLine(line);
    QVERIFY(folded.endsWith("\r\n"));
    // The final CRLF is cut off first, or the split would give an empty last piece.
    const QList<QByteArray> lines = folded.chopped(2).split('\n');
    QByteArray unfolded;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray l = lines.at(i);
        // Splitting at the newline leaves the CR on all pieces but the last, whose CRLF is already
        // gone.
        if (i + 1 < lines.size()) {
            QVERIFY(l.endsWith('\r'));
            l.chop(1);
        }
        // The length is taken without the CRLF but with the leading blank of a continuation, which
        // counts towards the 75. A continuation therefore has room for 74 octets of text.
        QVERIFY2(l.size() <= 75, l.constData());
        if (i > 0) {
            QVERIFY(l.startsWith(' '));
            // Exactly one blank belongs to the fold; a second one would be text and has to stay.
            l.remove(0, 1);
        }
        // Each physical line is whole UTF-8 on its own.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)decoder(l);
        // With the Stateless flag a sequence cut off at the end of the line is an error. A decoder
        // with state would hold the partial bytes back and wait for the next call.
        QVERIFY(!decoder.hasError());
        unfolded += l;
    }
    QCOMPARE(QString::fromUtf8(unfolded), line);
}

void TestVCard::roundTripKeepsEveryColumn_data()
{
    QTest::addColumn<ContactValues>("contact");
    ContactValues all;
    int i = 0;
    // The text holds the column's name and a running number, so a swap of two columns shows up in
    // the comparison. The comma, semicolon and backslash have meaning in vCard values and come
    // back right only if they are escaped and unescaped in step.
    for (const QString &column : contactDataColumns())
        all.insert(column, QStringLiteral("%1 值%2, 带;分号\\反斜杠").arg(column).arg(++i));
    all[QStringLiteral("姓名")] = QStringLiteral("欧阳, 修;");
    // Columns with a format of their own get a value in that format, in place of the generic text
    // from the loop.
    all[QStringLiteral("性别")] = QStringLiteral("女");
    all[QStringLiteral("生日")] = QStringLiteral("1990-02-28");
    all[QStringLiteral("农历")] = QStringLiteral("1"); // a mark, not a text
    // The newline needs escaping, and the 150 Chinese characters after it take 450 octets, so this
    // value is also folded over several lines.
    all[QStringLiteral("其它")] =
        QStringLiteral("第一行\n第二行 ") + QStringLiteral("很长的文字").repeated(30);
    all[QStringLiteral("家庭其它")] = QStringLiteral("家\n庭");
    // 分组 is not one of contactDataColumns(), as mapsEveryContactColumn shows, so the loop above
    // doesn't reach it.
    all[QStringLiteral("分组")] = QStringLiteral("同学, 朋友");
    QTest::newRow("every column") << all;

    // Values that don't fit the vCard form of their column must still return unchanged: a
    // full-width blank is not the same as an unset column, and a birthday in words is not to be
    // dropped.
    ContactValues unset{{QStringLiteral("姓名"), QStringLiteral("张三")},
                        {QStringLiteral("性别"), QStringLiteral("　")},
                        {QStringLiteral("血型"), QStringLiteral("　")},
                        {QStringLiteral("生日"), QStringLiteral("农历八月十五")}};
    QTest::newRow("full-width blanks and a birthday that is no date") << unset;
    QTest::newRow("only a name") << ContactValues{{QStringLiteral("姓名"), QStringLiteral("李")}};
    // The postcode travels without the other parts of an address. It must come back to its own
    // column and must not create an empty 公司地址 beside it.
    QTest::newRow("postcode without address")
        << ContactValues{{QStringLiteral("姓名"), QStringLiteral("王")},
                         {QStringLiteral("公司邮编"), QStringLiteral("100000")}};
}

void TestVCard::roundTripKeepsEveryColumn()
{
    QFETCH(ContactValues, contact);
    const QByteArray bytes = contactToVCard(contact);
    const QList<VCard> cards = readVCards(bytes);
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.at(0).version, QStringLiteral("3.0"));
    // Compares the whole map, so a column that appears only after the trip is a failure as well.
    QCOMPARE(contactFromVCard(cards.at(0)).values, contact);
}

// The forms that are real dates are stored as yyyy-MM-dd, and a time after the date is dropped.
void TestVCard::birthdayForms_data()
{
    QTest::addColumn<QString>("bday");
    QTest::addColumn<QString>("stored");
    QTest::newRow("basic") << "19800115"
                           << "1980-01-15";
    QTest::newRow("extended") << "1980-01-15"
                              << "1980-01-15";
    QTest::newRow("with time") << "1980-01-15T00:00:00Z"
                               << "1980-01-15";
    QTest::newRow("basic with time") << "19800115T120000"
                                     << "1980-01-15";
    // Month and day get a leading zero: 1980/1/5 becomes 1980-01-05.
    QTest::newRow("slashes, short parts") << "1980/1/5"
                                          << "1980-01-05";
    QTest::newRow("no year") << "--0115"
                             << "";
    // February has no 30th, so the text is stored as it came, without the dashes that would make
    // it look like a date.
    QTest::newRow("no such day") << "19800230"
                                 << "19800230";
    QTest::newRow("text") << "circa 1800"
                          << "circa 1800";
}

void TestVCard::birthdayForms()
{
    QFETCH(QString, bday);
    QFETCH(QString, stored);
    const QList<ContactValues> c = contactsOf(card("FN:A\r\nBDAY:" + bday.toUtf8() + "\r\n"));
    QCOMPARE(c.at(0).value(QStringLiteral("生日")), stored);
}

void TestVCard::unknownPropertiesGoToOther()
{
    // One card with a line for each route: TITLE and the plain IMPP are readable, the QQ address
    // has a column, X-FOO and UID are kept raw, and PRODID shows up in neither 其它 nor the kept
    // lines.
    const QList<ContactValues> c = contactsOf(card("FN:A\r\nTITLE:Boss\r\nX-FOO;TYPE=x:bar\\, baz\r\n"
                                                   "UID:123\r\nPRODID:-//x//y\r\nIMPP:xmpp:a@b.c\r\n"
                                                   "IMPP;X-SERVICE-TYPE=QQ:x-apple:555\r\n"));
    // What a person reads goes to 其它 with its label; a program's own data is kept aside.
    QCOMPARE(c.at(0).value(QStringLiteral("其它")), QStringLiteral("职务：Boss\n即时通信：xmpp:a@b.c"));
    // The service type picks the column, and the x-apple: scheme is stripped from the number.
    QCOMPARE(c.at(0).value(QStringLiteral("腾讯")), QStringLiteral("555"));
    // The kept line still has its escaped comma. Unescaping it here would change its meaning when
    // it is written back.
    QCOMPARE(c.at(0).value(contactKeptColumn()), QStringLiteral("X-FOO;TYPE=x:bar\\, baz\nUID:123"));
}

void TestVCard::splitsStructuredValues()
{
    // An escaped semicolon doesn't split, an empty component keeps its place, and a doubled
    // backslash at the end becomes one. The input therefore gives four parts: "a;b", "c,d", an
    // empty one and "e\".
    QCOMPARE(vcardSplit(QStringLiteral("a\\;b;c\\,d;;e\\\\")),
             (QStringList{QStringLiteral("a;b"), QStringLiteral("c,d"), QString(), QStringLiteral("e\\")}));
    // The trip through escaping is not exact for line ends: CRLF comes back as a single newline.
    QCOMPARE(vcardUnescape(vcardEscape(QStringLiteral("x,y;z\\\r\nw\nv"))), QStringLiteral("x,y;z\\\nw\nv"));
}

// A column added to the contacts needs its place in the vCard mapping.
void TestVCard::mapsEveryContactColumn()
{
    QStringList data;
    for (const ColumnDef &c : notebook(NotebookId::Contacts).columns) {
        // These three columns stay out of contactDataColumns(). The comparison below is on lists,
        // so the order of the descriptor's columns must match too.
        if (c.name != QStringLiteral("分组") && c.name != QStringLiteral("筛选") &&
            c.name != contactKeptColumn())
            data << c.name;
    }
    QCOMPARE(contactDataColumns(), data);
}

// Each data column of the descriptor, the only value of a contact beside the name, goes
// out in a line of its own and comes back to that column and nowhere else.
void TestVCard::everyColumnTravelsAlone_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    for (const ColumnDef &c : notebook(NotebookId::Contacts).columns) {
        // A Boolean column holds a mark, so it gets "1". The others get a text with Chinese
        // characters, a blank and a digit, even where a column expects something special such as a
        // date.
        if (contactDataColumns().contains(c.name))
            QTest::newRow(qPrintable(c.name))
                << c.name << (c.type == ColumnType::Boolean ? QStringLiteral("1") : QStringLiteral("甲乙 1"));
    }
}

void TestVCard::everyColumnTravelsAlone()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    ContactValues contact{{QStringLiteral("姓名"), QStringLiteral("王")}};
    // In the row for 姓名 this replaces the name set just above, so the contact then has a single
    // value.
    contact[column] = value;
    const QByteArray bytes = contactToVCard(contact);
    // The card must differ from one with the name alone. This tells a value the writer left out
    // from one the reader lost, which the comparison below can't do.
    if (column != QStringLiteral("姓名"))
        QVERIFY(contactToVCard({{QStringLiteral("姓名"), QStringLiteral("王")}}) != bytes);
    QCOMPARE(contactFromVCard(readVCards(bytes).at(0)).values, contact);
}

// A column with a plain property on its descriptor row reaches both ways of the mapping
// with no other edit; the program's own mapping, without the row, keeps the line aside.
void TestVCard::aDescriptorRowReachesTheCard()
{
    // A copy, so the extra column doesn't reach the program's own descriptor or the other tests.
    NotebookDescriptor d = notebook(NotebookId::Contacts);
    d.columns.append({.name = QStringLiteral("昵称"),
                      .type = ColumnType::Text,
                      .added = true,
                      .vcard = QStringLiteral("X-QELVAR-NICKNAME")});
    // The mapping is derived from the altered descriptor and passed to both directions. The calls
    // without this argument use the program's own mapping.
    const ContactCardColumns columns(d);
    QCOMPARE(columns.data, contactDataColumns() + QStringList{QStringLiteral("昵称")});
    const ContactValues contact{{QStringLiteral("姓名"), QStringLiteral("王小明")},
                                {QStringLiteral("昵称"), QStringLiteral("小王")}};
    const QByteArray bytes = contactToVCard(contact, columns);
    // The CRLF on both sides makes sure that this is a whole line, with no group or parameters
    // added.
    QVERIFY(bytes.contains(QStringLiteral("\r\nX-QELVAR-NICKNAME:小王\r\n").toUtf8()));
    const VCard card = readVCards(bytes).at(0);
    QCOMPARE(contactFromVCard(card, columns).values, contact);
    QCOMPARE(contactFromVCard(card).values.value(contactKeptColumn()),
             QStringLiteral("X-QELVAR-NICKNAME:小王"));
}

void TestVCard::readsUtf16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // FN names a charset although the whole file is UTF-16. Its value must come out right, so the
    // text must not be decoded a second time. The emoji lies outside the basic plane and takes a
    // surrogate pair.
    const QString text = QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-16:张伟\r\n"
                                        "TEL;CELL:13800000000\r\nNOTE:备注 ä😀\r\nEND:VCARD\r\n");
    // The two byte order marks are what tells the encodings apart.
    QByteArray little("\xFF\xFE"), big("\xFE\xFF");
    // Steps through UTF-16 code units, so the emoji goes out as its two surrogates. For example 张,
    // U+5F20, becomes 20 5F in the first array and 5F 20 in the second.
    for (const QChar c : text) {
        little += char(c.unicode() & 0xFF);
        little += char(c.unicode() >> 8);
        big += char(c.unicode() >> 8);
        big += char(c.unicode() & 0xFF);
    }
    QTest::newRow("little endian") << little;
    QTest::newRow("big endian") << big;
}

void TestVCard::readsUtf16()
{
    QFETCH(QByteArray, bytes);
    const QList<ContactValues> c = contactsOf(bytes);
    QCOMPARE(c.size(), 1);
    QCOMPARE(c.at(0).value(QStringLiteral("姓名")), QStringLiteral("张伟"));
    QCOMPARE(c.at(0).value(QStringLiteral("手机")), QStringLiteral("13800000000"));
    QCOMPARE(c.at(0).value(QStringLiteral("其它")), QStringLiteral("备注 ä😀"));
}

// Quoted-printable soft line breaks are joined only where the property's head (before its
// first colon outside quotes) names the encoding, however many pieces the line comes in.
void TestVCard::joinsSoftLineBreaks_data()
{
    // The rows hold property lines without the envelope, and the column in which the joined value
    // has to appear.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    // The two breaks vanish and the three encoded octets form one character: a, b and =E4=B8=AD
    // give "ab中".
    QTest::newRow("in the value") << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nb=\r\n=E4=B8=AD\r\n")
                                  << QStringLiteral("其它") << QStringLiteral("ab中");
    // The head itself is broken, once even into an empty piece, and names the encoding by the bare
    // word, without ENCODING=. The joined line is NOTE;QUOTED-PRINTABLE;CHARSET=UTF-8:xy.
    QTest::newRow("head over several lines")
        << QByteArray("NOTE;QUOTED-PRINTABLE;=\r\nCHARSET=UTF-8=\r\n=\r\n:x=\r\ny\r\n")
        << QStringLiteral("其它") << QStringLiteral("xy");
    QTest::newRow("breaks in a parameter before the colon")
        << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE;X-A=a=\r\nb=\r\nc;CHARSET=UTF-8:=E4=B8=AD\r\n")
        << QStringLiteral("其它") << QStringLiteral("中");
    // The quoted colon doesn't end the head, so the encoding named after it still counts.
    QTest::newRow("colon in a quoted parameter")
        << QByteArray("NOTE;X-A=\":\";ENCODING=QUOTED-PRINTABLE:p=\r\nq\r\n") << QStringLiteral("其它")
        << QStringLiteral("pq");
    // Here the equals sign at the line end is ordinary text. If it were taken for a soft break,
    // the TEL line would be swallowed by the note and 手机 would stay empty.
    QTest::newRow("the word only in the value") << QByteArray("NOTE:QUOTED-PRINTABLE=\r\nTEL;CELL:1\r\n")
                                                << QStringLiteral("手机") << QStringLiteral("1");
}

void TestVCard::joinsSoftLineBreaks()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, column);
    QFETCH(QString, value);
    // Built by hand because card() writes VERSION:3.0, while these rows are for 2.1.
    const QList<ContactValues> c =
        contactsOf("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\n" + lines + "END:VCARD\r\n");
    QCOMPARE(c.at(0).value(column), value);
}

void TestVCard::readsCardByCardAndStops()
{
    QByteArray bytes;
    // Enough cards that progress is reported on the way, which the stop in the second half of the
    // test relies on.
    for (int i = 0; i < 10000; ++i)
        bytes += card("FN:" + QByteArray::number(i) + "\r\n");
    QStringList names;
    qsizetype last = 0;
    // This overload hands over the cards one at a time and returns true when it reaches the end.
    // The second callback receives the number of octets read and answers whether to go on.
    QVERIFY(readVCards(
        bytes, [&](VCard &&c) { names << contactFromVCard(c).values.value(QStringLiteral("姓名")); },
        [&](qsizetype done) {
            last = done;
            return true;
        }));
    QCOMPARE(names.size(), 10000);
    QCOMPARE(names.last(), QStringLiteral("9999"));
    // The last report has to cover the whole input, so that a progress display ends at its full
    // length.
    QCOMPARE(last, bytes.size());

    names.clear();
    // Stops at the first report at or beyond half of the input, and the reader answers with false.
    // What is stored in names doesn't matter here, just how many cards came through: some, but not
    // all.
    QVERIFY(!readVCards(
        bytes, [&](VCard &&c) { names << c.properties.value(0).value; },
        [&](qsizetype done) { return done < bytes.size() / 2; }));
    QVERIFY(!names.isEmpty());
    QVERIFY(names.size() < 10000);
}

void TestVCard::mapsGroupedPropertiesByLabel_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    // A row with its own card passes it here as text.
    QTest::addColumn<QString>("vcard"); // empty: the Apple fixture
    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    QTest::newRow("Mobile") << s("手机") << s("+86 138 0000 0001") << QString();
    QTest::newRow("Home") << s("电话") << s("010-6000 0002") << QString();
    QTest::newRow("Work") << s("公司电话") << s("010-6000 0003") << QString();
    QTest::newRow("Work mail") << s("公司电邮") << s("zhang@example.com") << QString();
    // The fixture's address is a work address, checked in the row above, and must not fill the
    // private column as well.
    QTest::newRow("no home mail") << s("电邮") << QString() << QString();
    QTest::newRow("Home address") << s("地址") << s("中国北京朝阳路 1 号") << QString();
    // A label without a column of its own goes in brackets after the kind of number, in full-width
    // punctuation. The export reads this very form back, as exportLines shows.
    QTest::newRow("Other and a label of one's own")
        << s("其它") << s("大学同学\n电话（其它）：010-6000 0004\n电话（姥姥家）：010-6000 0005")
        << QString();
    QTest::newRow("a number of a type without a column, in Chinese")
        << s("其它") << s("电话（寻呼机）：95950-1234")
        << QString::fromUtf8(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nTEL;TYPE=PAGER:95950-1234\r\nEND:VCARD\r\n");
    QTest::newRow("Apple's own data kept")
        << contactKeptColumn()
        << s("item7.X-ABADR:cn\nitem8.X-ABDATE;type=pref:2015-06-01\nitem8.X-ABLabel:_$!<Anniversary>!$_\n"
             "X-ABUID:5A2C-1F3E:ABPerson\nX-ABShowAs:COMPANY\nUID:2b7e1516-28ae")
        << QString();
}

void TestVCard::mapsGroupedPropertiesByLabel()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, vcard);
    const QList<ContactValues> c =
        contactsOf(vcard.isEmpty() ? fixture(QStringLiteral("apple_grouped.vcf")) : vcard.toUtf8());
    QCOMPARE(c.at(0).value(column), value);
}

// Imports the Apple card, exports it and imports the result. The kept lines must appear word for
// word, and the second import must equal the first.
void TestVCard::writesKeptLinesBack()
{
    const ContactValues contact = contactsOf(fixture(QStringLiteral("apple_grouped.vcf"))).at(0);
    const QByteArray out = contactToVCard(contact);
    for (const char *line : {"\r\nX-ABUID:5A2C-1F3E:ABPerson\r\n", "\r\nX-ABShowAs:COMPANY\r\n",
                             "\r\nitem8.X-ABDATE;type=pref:2015-06-01\r\n", "\r\nUID:2b7e1516-28ae\r\n"})
        QVERIFY2(out.contains(line), out.constData());
    // The label of a number that found its column has done its work and is not written again.
    QVERIFY(!out.contains("_$!<Mobile>!$_"));
    QVERIFY(!out.contains("REV:"));
    // And they come back as they went.
    QCOMPARE(contactsOf(out).at(0), contact);
}

// Lines an export writes (`present`, each a whole line) and texts it must not hold.
void TestVCard::exportLines_data()
{
    QTest::addColumn<ContactValues>("contact");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<bool>("comesBack"); // the card imported again gives the same contact
    const auto s = [](const char *t) { return QString::fromUtf8(t); };

    // Taken from a real import, so the second and third number are lines of text in 其它. The export
    // has to recognise them and write them as TEL and EMAIL again, leaving the original note alone
    // in NOTE.
    ContactValues mobiles = contactsOf(fixture(QStringLiteral("three_mobiles.vcf"))).at(0);
    QTest::newRow("several numbers of a kind")
        << mobiles
        << QStringList{s("TEL;TYPE=CELL:13700000001"), s("TEL;TYPE=CELL:13700000002"),
                       s("TEL;TYPE=CELL:13700000003"), s("EMAIL;TYPE=INTERNET,HOME:b@example.com"),
                       s("NOTE:原有备注")}
        << QStringList{s("手机："), s("电邮：")} << true;

    // Names are stored whole, so the writer has to find the family name for N: one character in
    // the usual case.
    QTest::newRow("N of a one-character family name")
        << ContactValues{{s("姓名"), s("张伟")}} << QStringList{s("N:张;伟;;;"), s("FN:张伟")}
        << QStringList() << true;
    // Taking one character would give 欧;阳修. The two-character surname has to be tried first.
    QTest::newRow("N of a compound surname")
        << ContactValues{{s("姓名"), s("欧阳修")}} << QStringList{s("N:欧阳;修;;;")} << QStringList() << true;
    // Nothing is left for the given name, so its field stays empty; the surname is not cut in two.
    QTest::newRow("N of a name that is only a surname")
        << ContactValues{{s("姓名"), s("司马")}} << QStringList{s("N:司马;;;;")} << QStringList() << true;
    // A name in Latin letters isn't split at the blank but goes whole into the first field.
    QTest::newRow("N of a Latin name") << ContactValues{{s("姓名"), s("John Smith")}}
                                       << QStringList{s("N:John Smith;;;;")} << QStringList() << true;

    // Numbers and addresses of a kind without a column go out as properties, not as text
    // in the note: by their type, or with their label as Apple writes one.
    ContactValues labelled{
        {s("姓名"), s("赵六")},
        {s("其它"), s("大学同学\n电话（其它）：010-6000 0004\n电话（姥姥家）：010-6000 0005\n"
                      "电话（寻呼机）：95950-1234\n电邮（学校）：zhao@school.cn")}};
    // The item numbers advance just for lines that need a label: 其它 takes item1 and 姥姥家 item2, the
    // pager has a type of its own and takes none, and the school address follows with item3. Known
    // labels are written in Apple's marked form, the user's own as plain text.
    QTest::newRow("labelled numbers") << labelled
                                      << QStringList{s("NOTE:大学同学"),
                                                     s("item1.TEL:010-6000 0004"),
                                                     s("item1.X-ABLabel:_$!<Other>!$_"),
                                                     s("item2.TEL:010-6000 0005"),
                                                     s("item2.X-ABLabel:姥姥家"),
                                                     s("TEL;TYPE=PAGER:95950-1234"),
                                                     s("item3.EMAIL;TYPE=INTERNET:zhao@school.cn"),
                                                     s("item3.X-ABLabel:_$!<School>!$_")}
                                      << QStringList{s("电话（"), s("电邮（")} << true;
    ContactValues besideKept = labelled;
    // The kept lines already use item1 and item2, so the first labelled number must take item3.
    // With a shared number, the kept data of one entry would attach itself to another.
    besideKept.insert(contactKeptColumn(), s("item1.X-ABADR:cn\nitem2.X-ABDATE:2015-06-01"));
    QTest::newRow("labelled numbers beside kept groups")
        << besideKept << QStringList{s("item3.TEL:010-6000 0004"), s("item1.X-ABADR:cn")} << QStringList()
        << true;

    // A lunar date written as BDAY would be read by other programs as a solar one, so date and
    // mark go out under names of the program's own.
    ContactValues lunar{{s("姓名"), s("李四")}, {s("生日"), s("1990-08-15")}, {s("农历"), s("1")}};
    QTest::newRow("a lunar birthday")
        << lunar << QStringList{s("X-QELVAR-LUNAR:1"), s("X-QELVAR-BIRTHDAY:1990-08-15")}
        << QStringList{s("BDAY")} << true;

    // Import leaves 生日 empty and keeps the line with its VALUE parameter; the export must give it
    // back unchanged.
    ContactValues noYear = contactsOf(card("FN:王五\r\nBDAY;VALUE=date:--0214\r\n")).at(0);
    QTest::newRow("a birthday without a year")
        << noYear << QStringList{s("BDAY;VALUE=date:--0214")} << QStringList{s("X-QELVAR-BIRTHDAY")} << true;
    // Now the column has a date while the old line is still kept. The typed date wins and the kept
    // BDAY is left out, so the card has one birthday. The kept line is then gone after a new
    // import, which is why comesBack is false.
    ContactValues typedSince = noYear;
    typedSince.insert(s("生日"), s("1991-02-14"));
    QTest::newRow("a birthday typed since")
        << typedSince << QStringList{s("BDAY:1991-02-14")} << QStringList{s("--0214")} << false;
}

void TestVCard::exportLines()
{
    QFETCH(ContactValues, contact);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(bool, comesBack);
    const QString out = QString::fromUtf8(contactToVCard(contact));
    // A line has to match from one CRLF to the next, so a longer line containing the text doesn't
    // count, nor does a folded one.
    for (const QString &line : present)
        QVERIFY2(out.contains(QStringLiteral("\r\n") + line + QStringLiteral("\r\n")),
                 qPrintable(line + "\n" + out));
    // Absent texts are searched for anywhere in the card, so a fragment such as a label is enough.
    for (const QString &text : absent)
        QVERIFY2(!out.contains(text), qPrintable(text + "\n" + out));
    if (comesBack)
        QCOMPARE(contactsOf(out.toUtf8()).at(0), contact);
}

// Needs no display: this main creates a QCoreApplication. The .moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestVCard)
#include "tst_vcard.moc"
