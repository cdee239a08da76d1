/*
 * Checks how addresses are completed and handed to the desktop, without starting a browser or a
 * mail program. For the whole run QDesktopServices passes four schemes to a recorder object, so
 * that wzh_dakai() and openMail() leave their QUrl in a list that the tests inspect. The list is
 * emptied before each data row, which lets a row expect exactly one address or none. The
 * completion rule is also tested by itself, as plain text in and out.
 */
#include "tools/open_url_ui.h"
#include "tools/url_tools.h"

#include <QDesktopServices>
#include <QTest>

// Stands in for the desktop: records every address handed over.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name "open", so it has to remain a slot that takes a
    // QUrl.
    void open(const QUrl &url) { opened << url; }
};

class TestUrlTools : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { m_recorder.opened.clear(); }
    void prefixRule_data();
    void prefixRule();
    void opensWebAddress_data();
    void opensWebAddress();
    void opensMail_data();
    void opensMail();

private:
    UrlRecorder m_recorder;
    // Registered and unregistered from the same list, so no handler is left pointing at the
    // recorder after the run.
    const QStringList m_schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                   QStringLiteral("mailto")};
};

void TestUrlTools::initTestCase()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, &m_recorder, "open");
}

void TestUrlTools::cleanupTestCase()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestUrlTools::prefixRule_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("completed");
    QTest::newRow("no scheme") << "www.example.com"
                               << "http://www.example.com";
    QTest::newRow("http") << "http://www.example.com"
                          << "http://www.example.com";
    QTest::newRow("https") << "https://www.example.com"
                           << "https://www.example.com";
    QTest::newRow("ftp") << "ftp://files.example.com"
                         << "ftp://files.example.com";
    QTest::newRow("ftp host without scheme") << "ftp.example.com"
                                             << "ftp.example.com";
    QTest::newRow("only the first letters count") << "httpfoo"
                                                  << "httpfoo";
    QTest::newRow("capitals") << "HTTP://WWW.EXAMPLE.COM"
                              << "http://HTTP://WWW.EXAMPLE.COM";
    QTest::newRow("Ftp") << "Ftp://x.example"
                         << "http://Ftp://x.example";
    // The blank is not trimmed, so the text does not start with "http" and the prefix goes in
    // front of the blank.
    QTest::newRow("leading blank") << " http://x.example"
                                   << "http:// http://x.example";
    QTest::newRow("mailto is not exempt") << "mailto:a@b.example"
                                          << "http://mailto:a@b.example";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUrlTools::prefixRule()
{
    QFETCH(QString, address);
    QFETCH(QString, completed);
    QCOMPARE(wzhAddress(address), completed);
}

void TestUrlTools::opensWebAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected"); // empty: nothing opened
    QTest::newRow("no scheme") << "www.example.com/a b?q=中文"
                               << "http://www.example.com/a b?q=中文";
    QTest::newRow("https") << "https://www.example.com/"
                           << "https://www.example.com/";
    QTest::newRow("ftp") << "ftp://files.example.com/pub"
                         << "ftp://files.example.com/pub";
    QTest::newRow("capitals get the prefix") << "HTTP://WWW.EXAMPLE.COM"
                                             << "http://HTTP://WWW.EXAMPLE.COM";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUrlTools::opensWebAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    wzh_dakai(address);
    // An empty address must not reach the desktop at all.
    if (expected.isEmpty()) {
        QVERIFY(m_recorder.opened.isEmpty());
        return;
    }
    QCOMPARE(m_recorder.opened.size(), 1);
    const QUrl url = m_recorder.opened.first();
    // Both sides are QUrl objects, so the blank and the Chinese letters in the first row need not
    // be written in encoded form here.
    QCOMPARE(url, QUrl(expected, QUrl::TolerantMode));
    QCOMPARE(url.scheme(), expected.section(QLatin1Char(':'), 0, 0));
}

void TestUrlTools::opensMail_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path"); // what follows "mailto:"; empty: nothing opened
    QTest::newRow("address") << "me@example.com"
                             << "me@example.com";
    // Blanks are neither trimmed nor taken for an empty address: three blanks in give a path of
    // three blanks.
    QTest::newRow("blanks are handed over") << "   "
                                            << "   ";
    QTest::newRow("blanks around") << " me@example.com "
                                   << " me@example.com ";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUrlTools::opensMail()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    openMail(address);
    if (path.isEmpty()) {
        QVERIFY(m_recorder.opened.isEmpty());
        return;
    }
    QCOMPARE(m_recorder.opened.size(), 1);
    const QUrl url = m_recorder.opened.first();
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    // path() returns decoded text, so blanks compare as blanks even if the address carried them as
    // %20.
    QCOMPARE(url.path(), path);
    // A plain address must bring no subject or other header with it.
    QVERIFY(url.query().isEmpty());
}

QTEST_MAIN(TestUrlTools)
#include "tst_url_tools.moc"
