/*
 * Pins down how stored password values are made, recognised and checked, for both the salted
 * Argon2id strings and the older 20-character digests. Values come from makeCredential(),
 * password_digest(), libsodium itself or fixed literals, and go through verifyCredential() and the
 * predicates that classify them. libsodium has to be initialised before the first credential is
 * made, including those made while the data rows are built.
 */
#include "users/credential.h"
#include "users/password_digest.h"

#include <QTest>
#include <sodium.h>

class TestCredential : public QObject {
    Q_OBJECT

private slots:
    // sodium_init() returns 0 the first time, 1 when already initialised and -1 on failure, so
    // anything from 0 up is a success.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }
    void argon2idRoundTrip_data();
    void argon2idRoundTrip();
    void eachCredentialIsSalted();
    void legacyDigestVerifies();
    void sixtyTwoApartOnlyFoolsLegacy();
    void noPassword_data();
    void noPassword();
    void recognisesLegacy_data();
    void recognisesLegacy();
    void needsUpgrade();
    void damagedValueMatchesNothing_data();
    void damagedValueMatchesNothing();
};

void TestCredential::argon2idRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << QStringLiteral("secret1");
    QTest::newRow("Chinese") << QStringLiteral("中文密码");
    QTest::newRow("20 characters") << QStringLiteral("abcdefghijklmnopqrst");
}

void TestCredential::argon2idRoundTrip()
{
    QFETCH(QString, password);
    const QString stored = makeCredential(password);
    QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!stored.contains(password));
    QVERIFY(!isLegacyDigest(stored));
    QVERIFY(!credentialNeedsUpgrade(stored));
    QVERIFY(verifyCredential(stored, password));
    QVERIFY(!verifyCredential(stored, password + QLatin1Char('x')));
    // The empty password is an ordinary wrong password here. It may match only a credential that
    // was made from it.
    QVERIFY(!verifyCredential(stored, QString()));
    QVERIFY(!hasNoPassword(stored));
}

void TestCredential::eachCredentialIsSalted()
{
    const QString first = makeCredential(QStringLiteral("same"));
    const QString second = makeCredential(QStringLiteral("same"));
    // The random salt makes equal passwords give different strings, so a credential can be checked
    // only with verifyCredential(), not by making a second one and comparing.
    QVERIFY(first != second);
    QVERIFY(verifyCredential(first, QStringLiteral("same")));
    QVERIFY(verifyCredential(second, QStringLiteral("same")));
}

void TestCredential::legacyDigestVerifies()
{
    // "I7XcV4srgnouwj3fga5W" is the digest of "abc" in older data files.
    const QString stored = QStringLiteral("I7XcV4srgnouwj3fga5W");
    QVERIFY(isLegacyDigest(stored));
    QVERIFY(verifyCredential(stored, QStringLiteral("abc")));
    QVERIFY(!verifyCredential(stored, QStringLiteral("abd")));
    // Letter case counts in the old digest too.
    QVERIFY(!verifyCredential(stored, QStringLiteral("ABC")));
    QVERIFY(!verifyCredential(stored, QString()));
    QVERIFY(!hasNoPassword(stored));
}

void TestCredential::sixtyTwoApartOnlyFoolsLegacy()
{
    // '1' and 'o' are 62 apart: the old digest cannot tell them apart, Argon2id can.
    const QString legacy = password_digest(QStringLiteral("pass1"));
    QVERIFY(verifyCredential(legacy, QStringLiteral("passo")));
    const QString upgraded = makeCredential(QStringLiteral("pass1"));
    QVERIFY(verifyCredential(upgraded, QStringLiteral("pass1")));
    QVERIFY(!verifyCredential(upgraded, QStringLiteral("passo")));
    // So do passwords that agree only in their first 21 bytes.
    const QString longOne = makeCredential(QStringLiteral("abcdefghijklmnopqrstu1"));
    // The two differ only in character 22, after the shared a to u, so the whole password must
    // reach the hash.
    QVERIFY(!verifyCredential(longOne, QStringLiteral("abcdefghijklmnopqrstu2")));
}

void TestCredential::noPassword_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("legacy") << QStringLiteral("31bcw0pxrvnmyajlagch");
    // Salted like any other, so this value differs from run to run. hasNoPassword() cannot
    // recognise it by comparing with a constant.
    QTest::newRow("argon2id") << makeCredential(QString());
}

void TestCredential::noPassword()
{
    QFETCH(QString, stored);
    QVERIFY(hasNoPassword(stored));
    QVERIFY(verifyCredential(stored, QString()));
    // A blank is a password of its own: input must not be trimmed before the check.
    QVERIFY(!verifyCredential(stored, QStringLiteral(" ")));
    QVERIFY(!verifyCredential(stored, QStringLiteral("a")));
}

void TestCredential::recognisesLegacy_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("legacy");
    QTest::newRow("digest") << QStringLiteral("a6Ijgu9cABzo6qnm5Wpc") << true;
    // Each rejected row but the empty one is a near miss of the valid digest above: one character
    // too few or too many, or the right length with a last character outside the ASCII letters and
    // digits. The full-width letter would pass a Unicode letter test.
    QTest::newRow("19 characters") << QStringLiteral("a6Ijgu9cABzo6qnm5Wp") << false;
    QTest::newRow("21 characters") << QStringLiteral("a6Ijgu9cABzo6qnm5Wpcc") << false;
    QTest::newRow("a dash") << QStringLiteral("a6Ijgu9cABzo6qnm5Wp-") << false;
    QTest::newRow("a full-width letter") << QStringLiteral("a6Ijgu9cABzo6qnm5Wpｃ") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestCredential::recognisesLegacy()
{
    QFETCH(QString, stored);
    QFETCH(bool, legacy);
    QCOMPARE(isLegacyDigest(stored), legacy);
}

void TestCredential::needsUpgrade()
{
    QVERIFY(credentialNeedsUpgrade(password_digest(QStringLiteral("abc"))));
    QVERIFY(!credentialNeedsUpgrade(makeCredential(QStringLiteral("abc"))));
    // Made with lighter limits than ours: worth rewriting at the next login.
    char weak[crypto_pwhash_STRBYTES];
    // Calls libsodium directly because makeCredential() uses the program's own limits. The result
    // is 0 on success; 3 is the length of "abc" without its terminator.
    QCOMPARE(crypto_pwhash_str_alg(weak, "abc", 3, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN,
                                   crypto_pwhash_ALG_ARGON2ID13),
             0);
    // The limits are part of the string, so it still verifies; being valid and being up to date
    // are separate questions.
    QVERIFY(verifyCredential(QString::fromLatin1(weak), QStringLiteral("abc")));
    QVERIFY(credentialNeedsUpgrade(QString::fromLatin1(weak)));
}

void TestCredential::damagedValueMatchesNothing_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain text") << QStringLiteral("abc");
    // Keeps the $argon2id$ prefix but loses the hash at the end, so a test of the prefix alone
    // would take it for a good credential.
    QTest::newRow("cut argon2id") << makeCredential(QString()).left(40);
    QTest::newRow("argon2i") << QStringLiteral("$argon2i$v=19$m=4096,t=3,p=1$c29tZXNhbHQ$aGFzaA");
}

void TestCredential::damagedValueMatchesNothing()
{
    QFETCH(QString, stored);
    QVERIFY(!verifyCredential(stored, QString()));
    // Offers the stored text as the password, which would match if an unknown format were compared
    // as plain text.
    QVERIFY(!verifyCredential(stored, stored));
    QVERIFY(!hasNoPassword(stored));
    // A value that cannot be read does not count as merely outdated, so no upgrade is asked for.
    QVERIFY(!credentialNeedsUpgrade(stored));
}

QTEST_GUILESS_MAIN(TestCredential)
#include "tst_credential.moc"
