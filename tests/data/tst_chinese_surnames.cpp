/*
 * Checks how the family name at the start of a name is measured and how it is exchanged for
 * sorting, and holds the surname table to ICU's readings. Two tests feed fixed names to
 * surnames::familyNameLength and surnames::sortText. The third takes its rows from
 * surnames::readings(), so a new entry of that table is tested without a change here. hanLatin
 * gives it the reading to compare with.
 */
#include "data/chinese_surnames.h"

#include <QtTest>
#include <unicode/utrans.h>

namespace {

// ICU's Han-Latin reading of a text: one reading per character, with tone marks, the
// syllables apart.
QString hanLatin(QStringView text)
{
    UErrorCode status = U_ZERO_ERROR;
    UTransliterator *t = utrans_openU(u"Han-Latin", -1, UTRANS_FORWARD, nullptr, 0, nullptr, &status);
    // A failure comes back as text starting with "error: ", which no pinyin equals, so the
    // comparing test fails and shows ICU's name for the error.
    if (U_FAILURE(status))
        return QStringLiteral("error: ") + QString::fromLatin1(u_errorName(status));
    QString out = text.toString();
    // The transliteration works in place and pinyin is longer than the characters it replaces, so
    // the buffer is enlarged first: two characters get 32 code units.
    out.resize(out.size() * 16);
    int32_t length = int32_t(text.size());
    // Both numbers start at the real text's length, not the buffer's size, so the filler behind
    // the text is not transliterated. ICU changes length to that of the result.
    int32_t limit = length;
    utrans_transUChars(t, reinterpret_cast<UChar *>(out.data()), &length, int32_t(out.size()), 0, &limit,
                       &status);
    utrans_close(t);
    out.truncate(length);
    return U_FAILURE(status) ? QStringLiteral("error: ") + QString::fromLatin1(u_errorName(status)) : out;
}

} // namespace

class TestChineseSurnames : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
    // so the two are renamed together.
    void familyNameLength_data();
    void familyNameLength();
    void sortText_data();
    void sortText();
    void readingsAreThoseOfTheirCharacters_data();
    void readingsAreThoseOfTheirCharacters();
};

void TestChineseSurnames::familyNameLength_data()
{
    QTest::addColumn<QString>("name");
    // The length counts UTF-16 code units. The values are cast because a row's value must have
    // exactly its column's type.
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("single surname") << QStringLiteral("李娜") << qsizetype(1);
    QTest::newRow("polyphonic single surname") << QStringLiteral("曾小明") << qsizetype(1);
    QTest::newRow("compound surname") << QStringLiteral("欧阳文") << qsizetype(2);
    QTest::newRow("polyphonic compound surname") << QStringLiteral("尉迟恭") << qsizetype(2);
    QTest::newRow("traditional compound surname") << QStringLiteral("司馬光") << qsizetype(2);
    QTest::newRow("compound surname alone") << QStringLiteral("上官") << qsizetype(2);
    QTest::newRow("single surname alone") << QStringLiteral("曾") << qsizetype(1);
    // 单 Shàn with a given name, not the old compound 单于
    QTest::newRow("single surname before a compound's second character")
        << QStringLiteral("单于洋") << qsizetype(1);
    QTest::newRow("first character of a compound alone") << QStringLiteral("欧") << qsizetype(1);
    QTest::newRow("compound not at the start") << QStringLiteral("李欧阳") << qsizetype(1);
    // One character, but a surrogate pair, so its length is 2 like that of the two characters 欧阳.
    QTest::newRow("character outside the basic plane") << QStringLiteral("𠮷野家") << qsizetype(2);
    QTest::newRow("Latin letters") << QStringLiteral("Anna 李") << qsizetype(0);
    QTest::newRow("digits") << QStringLiteral("110 报警") << qsizetype(0);
    QTest::newRow("leading space") << QStringLiteral(" 李娜") << qsizetype(0);
    QTest::newRow("kana") << QStringLiteral("さくら") << qsizetype(0);
    QTest::newRow("empty") << QString() << qsizetype(0);
}

void TestChineseSurnames::familyNameLength()
{
    QFETCH(QString, name);
    QFETCH(qsizetype, length);
    QCOMPARE(surnames::familyNameLength(name), length);
}

void TestChineseSurnames::sortText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("polyphonic surname") << QStringLiteral("曾小明") << QStringLiteral("增小明");
    QTest::newRow("surname alone") << QStringLiteral("曾") << QStringLiteral("增");
    QTest::newRow("traditional form") << QStringLiteral("單田芳") << QStringLiteral("善田芳");
    QTest::newRow("compound read by its first character")
        << QStringLiteral("尉迟恭") << QStringLiteral("玉迟恭");
    QTest::newRow("compound read by its second character")
        << QStringLiteral("诸葛亮") << QStringLiteral("诸舸亮");
    QTest::newRow("compound before its first character's own reading")
        << QStringLiteral("万俟卨") << QStringLiteral("墨俟卨");
    // 尉 is exchanged only as part of 尉迟; matching on the first character alone would turn this
    // name into 玉缭.
    QTest::newRow("the character alone keeps its reading")
        << QStringLiteral("尉缭") << QStringLiteral("尉缭");
    QTest::newRow("ordinary surname") << QStringLiteral("李娜") << QStringLiteral("李娜");
    QTest::newRow("polyphonic character later in the name")
        << QStringLiteral("李曾") << QStringLiteral("李曾");
    QTest::newRow("Latin letters") << QStringLiteral("Zeng") << QStringLiteral("Zeng");
    QTest::newRow("empty") << QString() << QString();
}

void TestChineseSurnames::sortText()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(surnames::sortText(name), text);
}

void TestChineseSurnames::readingsAreThoseOfTheirCharacters_data()
{
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("pinyin");
    QTest::addColumn<QString>("sortAs");
    for (const surnames::Reading &r : surnames::readings())
        QTest::newRow(r.surname.toUtf8().constData())
            << r.surname.toString() << r.pinyin.toString() << r.sortAs.toString();
}

// Each surname of the table is one ICU reads otherwise than as a family name, and the
// characters it sorts as are read as that family name.
void TestChineseSurnames::readingsAreThoseOfTheirCharacters()
{
    QFETCH(QString, surname);
    QFETCH(QString, pinyin);
    QFETCH(QString, sortAs);
    // Same size, so the exchange moves nothing behind the surname.
    QCOMPARE(sortAs.size(), surname.size());
    // The table's pinyin has to be written as ICU writes it, with tone marks and the syllables
    // apart.
    QCOMPARE(hanLatin(sortAs), pinyin);
    QVERIFY2(hanLatin(surname) != pinyin, qPrintable(hanLatin(surname)));
    // The name's text for sorting starts with them.
    QCOMPARE(surnames::sortText(surname + QStringLiteral("明")), sortAs + QStringLiteral("明"));
}

QTEST_GUILESS_MAIN(TestChineseSurnames)
#include "tst_chinese_surnames.moc"
