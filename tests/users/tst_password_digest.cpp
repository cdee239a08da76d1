#include "users/password_digest.h"

#include <QTest>

// Expected digests are worked out from the rule, not taken from the code: the bytes of
// s = GBK(password) + "kaborletusqinvexaptmo" are numbered from 1, and position i takes
// alphabet[(s[i] + s[i+1] + s[21-i]) % 62], alphabet = 0-9 a-z A-Z.
class TestPasswordDigest : public QObject {
    Q_OBJECT

private slots:
    void digestOf_data();
    void digestOf();
    void sameDigest_data();
    void sameDigest();
    void differentDigest();
};

void TestPasswordDigest::digestOf_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");

    // s is the salt alone. i=1: k+a+m = 107+97+109 = 313 = 5*62+3 -> '3'.
    // i=10: s+q+q = 115+113+113 = 341 = 5*62+31 -> 'v' (byte 11 counts twice).
    // i=20: m+o+k = 109+111+107 = 327 = 5*62+17 -> 'h'.
    QTest::newRow("empty") << QString() << QStringLiteral("31bcw0pxrvnmyajlagch");
    // s = "a" + salt[0..19]. i=1: a+k+t = 97+107+116 = 320 = 5*62+10 -> 'a'.
    // i=2: k+a+p = 107+97+112 = 316 = 5*62+6 -> '6'. i=20: t+m+a = 116+109+97 = 322 -> 12 'c'.
    QTest::newRow("a") << QStringLiteral("a") << QStringLiteral("a6Ijgu9cABzo6qnm5Wpc");
    // i=1: a+b+a(s20 = salt 'a') = 97+98+97 = 292 = 4*62+44 -> 'I'.
    // i=20: a+p+a = 97+112+97 = 306 = 4*62+58 -> 'W'.
    QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("I7XcV4srgnouwj3fga5W");
    // 20 bytes, s21 = 'k'. i=1: a+b+t = 97+98+116 = 311 = 5*62+1 -> '1'; i=2: b+c+s =
    // 98+99+115 = 312 -> '2'; ... i=20: t+k+a = 116+107+97 = 320 -> 10 'a'.
    QTest::newRow("20 characters") << QStringLiteral("abcdefghijklmnopqrst")
                                   << QStringLiteral("123456789abcdefghija");
    // 21 bytes, the salt plays no part. i=20: t+u+a = 116+117+97 = 330 = 5*62+20 -> 'k'.
    QTest::newRow("21 characters") << QStringLiteral("abcdefghijklmnopqrstu")
                                   << QStringLiteral("123456789abcdefghijk");
    // Only the first 21 bytes are read.
    QTest::newRow("30 characters") << QStringLiteral("abcdefghijklmnopqrstu123456789")
                                   << QStringLiteral("123456789abcdefghijk");
    // 中 is GBK D6 D0, two bytes: s = D6 D0 + salt[0..18], so s20 = 'p', s21 = 't'.
    // i=1: 214+208+112 = 534 = 8*62+38 -> 'C'; i=2: 208+107+97 = 412 = 6*62+40 -> 'E';
    // i=20: 112+116+214 = 442 = 7*62+8 -> '8'.
    QTest::newRow("one Chinese character") << QStringLiteral("中") << QStringLiteral("CEeMhphcmECjgjt78eJ8");
    // 中文密码 = D6 D0 CE C4 C3 DC C2 EB, eight bytes. i=1: 214+208+105('i', s20) = 527 =
    // 8*62+31 -> 'v'; i=10: a+b+b = 97+98+98 = 293 = 4*62+45 -> 'J';
    // i=20: i+n+D6 = 105+110+214 = 429 = 6*62+57 -> 'V'.
    QTest::newRow("Chinese") << QStringLiteral("中文密码") << QStringLiteral("vvlczjFm5JWmnv3UU0SV");
    // i=1: p+a+e = 112+97+101 = 310 = 5*62+0 -> '0'; i=10: r+l+l = 114+108+108 = 330 -> 20 'k'.
    QTest::newRow("pass1") << QStringLiteral("pass1") << QStringLiteral("0kull92fgkdiljpjkx6n");
}

void TestPasswordDigest::digestOf()
{
    QFETCH(QString, password);
    QFETCH(QString, expected);
    const QString digest = password_digest(password);
    QCOMPARE(digest, expected);
    QCOMPARE(digest.size(), 20);
    for (const QChar c : digest)
        QVERIFY2(QByteArray(digest::alphabet).contains(char(c.unicode())), qPrintable(digest));
}

void TestPasswordDigest::sameDigest_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("equal first 21 bytes")
        << QStringLiteral("abcdefghijklmnopqrstu") << QStringLiteral("abcdefghijklmnopqrstuXYZ");
    // '1' (49) raised by 62 is 'o' (111): every sum moves by 62.
    QTest::newRow("one byte raised by 62") << QStringLiteral("pass1") << QStringLiteral("passo");
    QTest::newRow("first byte lowered by 62") << QStringLiteral("zebra") << QStringLiteral("<ebra");
}

void TestPasswordDigest::sameDigest()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QCOMPARE(password_digest(first), password_digest(second));
}

void TestPasswordDigest::differentDigest()
{
    // A change by less than 62 shows, and case counts.
    QVERIFY(password_digest(QStringLiteral("pass1")) != password_digest(QStringLiteral("pass2")));
    QVERIFY(password_digest(QStringLiteral("Abc")) != password_digest(QStringLiteral("abc")));
    // A byte past the 21st does not count, the 21st does.
    QVERIFY(password_digest(QStringLiteral("abcdefghijklmnopqrstu")) !=
            password_digest(QStringLiteral("abcdefghijklmnopqrstv")));
}

QTEST_GUILESS_MAIN(TestPasswordDigest)
#include "tst_password_digest.moc"
