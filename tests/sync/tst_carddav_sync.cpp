// The CardDAV sync of 通讯录 against real servers: Radicale and Xandikos from Debian, each
// started on 127.0.0.1 with a free port and a temporary storage folder, and stopped at the
// end. Every case runs against each (a data row per server).
#include "data/database.h"
#include "data/sync_store.h"
#include "data/table_view.h"
#include "notebooks/delete_undo.h"
#include "support/dav_server.h"
#include "support/test_support.h"
#include "sync/carddav_sync.h"
#include "sync/dav_client.h"
#include "sync/dav_xml.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace {

// A password beyond Latin-1 (sent as UTF-8); vdirsyncer can send only Latin-1 ones, so its
// case uses kLatinPassword.
const QString kUnicodePassword = QStringLiteral("s3cret-测试");
const QString kLatinPassword = QStringLiteral("s3cret-pass");
// As first argument it makes main() run syncChild() in place of the tests; killedMidSync passes it
// together with the path of the data file.
const QString kChildSwitch = QStringLiteral("--sync-child");

// Another client of the same address book, for the server side's changes.
class OtherClient {
public:
    // The password is read when the client is made, so a test that changes davtest::password has
    // to do that first.
    OtherClient() { m_client.setCredentials(davtest::kUser, davtest::password); }
    // Turns the client's callback into a blocking call by running an event loop until the reply is
    // there. The callback has to come after send() has returned, because a quit() before exec() is
    // lost. Other events are handled while it waits, those of a running sync included.
    DavReply send(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                  const DavClient::Headers &headers = {})
    {
        DavReply out;
        QEventLoop loop;
        m_client.send(method, url, body, headers, [&](const DavReply &r) {
            out = r;
            loop.quit();
        });
        loop.exec();
        return out;
    }
    DavReply put(const QString &url, const QByteArray &card)
    {
        return send("PUT", QUrl(url), card, {{"Content-Type", "text/vcard; charset=utf-8"}});
    }
    DavReply get(const QString &url) { return send("GET", QUrl(url)); }
    DavReply remove(const QString &url) { return send("DELETE", QUrl(url)); }
    // The cards of the book by href.
    QHash<QString, QByteArray> cards(const QString &book)
    {
        QHash<QString, QByteArray> out;
        // Depth 1 lists the book itself along with its members; the book is dropped below as a
        // collection, which leaves the cards.
        const DavReply r = send("PROPFIND", QUrl(book), dav::propfindEtags(), {{"Depth", "1"}});
        for (const dav::Response &resp : dav::parseMultiStatus(r.body, r.url).responses) {
            if (resp.isCollection)
                continue;
            // The href replaces the path of the book's address, so scheme, host and port stay as
            // they are. DecodedMode takes a percent sign in the href as it stands, without
            // decoding it a second time.
            QUrl u(book);
            u.setPath(resp.href, QUrl::DecodedMode);
            out.insert(u.toString(), get(u.toString()).body);
        }
        return out;
    }

private:
    DavClient m_client;
};

// Builds a small vCard 3.0 with the line ends the format asks for. The text in more goes in just
// before END:VCARD, so each of its lines has to bring its own CRLF. The whole name is put in the
// first part of N, and the four semicolons leave the other parts empty.
QByteArray card(const QString &uid, const QString &name, const QString &mobile, const QByteArray &more = {})
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid.toUtf8() + "\r\nFN:" + name.toUtf8() +
           "\r\nN:" + name.toUtf8() + ";;;;\r\nTEL;TYPE=CELL:" + mobile.toUtf8() + "\r\n" + more +
           "END:VCARD\r\n";
}

// This program's side of a sync: a data file, the contacts view with its undo, and the sync
// itself, on one connection. Members are destroyed in reverse order of declaration, so db outlives
// the three that hold its address, and the temporary folder outlives the open file. Keep that
// order when adding a member.
struct Local {
    TestDir dir;
    Database db;
    TableView view{&db, QStringLiteral("ADOTable_txl"), QStringLiteral("通讯录")};
    DeleteUndo undo{&db};
    CardDavSync sync{&db};

    explicit Local(const davtest::Server &server, const QString &file = {})
    {
        // Without a path the file lies in this object's own folder and goes with it. A test that
        // opens one file several times passes a path from a folder it owns.
        db.open(file.isEmpty() ? dir.dataFile() : file, kSettingsKey);
        view.open();
        undo.watch(&view);
        // Deletions that come from the server go through the undo, so a test can bring the record
        // back with undo.undo().
        sync.setDeleter([this](qint64 id) { undo.removeRow(QStringLiteral("通讯录"), id); });
        // Agrees to any number of deletions, so that other tests are not stopped by the question;
        // massDeleteAsksFirst replaces it with its own.
        sync.setMassDeleteQuestion([](int, int) { return true; });
        sync_store::Account a;
        a.server = server.root();
        a.user = davtest::kUser;
        a.password = davtest::password;
        // An account that is already in the file is kept as an earlier run left it. Only a file
        // without one gets the test server's address and login.
        if (sync_store::account(db).server.isEmpty())
            sync_store::saveAccount(db, a);
    }
    SyncOutcome run()
    {
        // The spy is made before start() so that it is connected in time. wait() looks for a
        // signal that arrives during the wait, so finished has to be emitted after start() has
        // returned. After a minute without it a default outcome is returned.
        QSignalSpy done(&sync, &CardDavSync::finished);
        sync.start();
        if (!done.wait(60000))
            return {};
        return done.first().first().value<SyncOutcome>();
    }
    qint64 add(const QHash<QString, QString> &values) { return sync_store::insertContact(db, values); }
    // Goes through the contacts and keeps the last one with that name, so tests give their
    // contacts different names. An unknown name gives an empty hash, which the tests read as "the
    // record is gone".
    QHash<QString, QString> byName(const QString &name)
    {
        QHash<QString, QString> found;
        sync_store::forEachContact(db, [&](qint64, QHash<QString, QString> &&v) {
            if (v.value(QStringLiteral("姓名")) == name)
                found = v;
        });
        return found;
    }
    // The row id by name, found the same way as in byName(); -1 when there is no such contact.
    qint64 idOf(const QString &name)
    {
        qint64 found = -1;
        sync_store::forEachContact(db, [&](qint64 id, QHash<QString, QString> &&v) {
            if (v.value(QStringLiteral("姓名")) == name)
                found = id;
        });
        return found;
    }
    int count() { return sync_store::contactCount(db); }
};

// The full address of a contact's card: the name gives the row id, the id gives the sync entry,
// and the entry's href is put on the address of the stored book. It is empty when no entry has
// that id, so for a contact about to be deleted it has to be asked before the deletion.
QString hrefOf(Local &local, const QString &name)
{
    const qint64 id = local.idOf(name);
    for (const sync_store::Entry &e : sync_store::entries(local.db)) {
        if (e.record == id) {
            QUrl u(sync_store::account(local.db).book);
            u.setPath(e.href, QUrl::DecodedMode);
            return u.toString();
        }
    }
    return {};
}

QHash<QString, QString> contact(const QString &name, const QString &mobile)
{
    return {{QStringLiteral("姓名"), name}, {QStringLiteral("手机"), mobile}};
}

// The child run that a test kills mid-sync: syncs the file in batches of two, and says so
// after each batch it wrote.
int syncChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Database db;
    // No account is set here: the child uses the one that the parent's Local stored in the file
    // before starting it.
    db.open(QString::fromLocal8Bit(argv[2]), kSettingsKey);
    CardDavSync sync(&db);
    // The test puts six cards on the server, so batches of two leave four cards still to come when
    // the first line is printed.
    sync.setBatchSize(2);
    sync.setMassDeleteQuestion([](int, int) { return true; });
    QObject::connect(&sync, &CardDavSync::stepReached, [](CardDavSync::Step step) {
        if (step == CardDavSync::Step::BatchApplied) {
            fputs("batch\n", stdout);
            // Output to a pipe is buffered; without the flush the line would stay in this process
            // during the sleep, and the waiting parent would not see it.
            fflush(stdout);
            QThread::sleep(30); // killed here
        }
    });
    // Ends the child by itself if the sync finishes without a kill; otherwise exec() would go on
    // for ever.
    QObject::connect(&sync, &CardDavSync::finished, &app, &QCoreApplication::quit);
    sync.start();
    return app.exec();
}

} // namespace

// Lets a QVariant carry the outcome, which is how QSignalSpy stores the signal's argument and how
// run() takes it out again.
Q_DECLARE_METATYPE(SyncOutcome)

class TestCardDavSync : public QObject {
    Q_OBJECT

private:
    // Held by the test object and not by the test function: a failed check returns from the
    // function early, and cleanup() then still stops the server.
    std::unique_ptr<davtest::Server> m_server;
    // Rows shared by the tests that run against both servers. A test uses them through a function
    // of its own name with _data added, which Qt Test calls first.
    void servers()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("radicale") << QStringLiteral("radicale");
        QTest::newRow("xandikos") << QStringLiteral("xandikos");
    }
    // A fresh server of the row's kind for each test.
    davtest::Server &server()
    {
        // QFETCH needs the column "kind", so server() can be called only from a test whose data
        // function adds it. Tests without rows make their own server object.
        QFETCH(QString, kind);
        m_server = std::make_unique<davtest::Server>(kind);
        if (!m_server->start())
            qFatal("the %s server did not start", qPrintable(kind));
        return *m_server;
    }

private slots:
    void initTestCase() { qRegisterMetaType<SyncOutcome>(); }
    // Qt Test calls this after each row, whether it passed or not. Setting the password back
    // matters after otherClientsReadTheSameBook, which changes it for itself.
    void cleanup()
    {
        m_server.reset();
        davtest::password = kUnicodePassword;
    }

    void firstSyncBothWays_data() { servers(); }
    void firstSyncBothWays()
    {
        // One contact exists only on the server and another only in the file, so a single sync has
        // to move one card each way. The fields checked afterwards show that mapping works in both
        // directions.
        davtest::Server &s = server();
        OtherClient other;
        QVERIFY(
            other
                .put(s.book() + QStringLiteral("phone-1.vcf"),
                     card(QStringLiteral("phone-1"), QStringLiteral("王小明"), QStringLiteral("13900000001"),
                          "BDAY:1990-02-14\r\nTEL;TYPE=WORK:010-88888888\r\n"))
                .ok());
        Local local(s);
        local.add({{QStringLiteral("姓名"), QStringLiteral("李四")},
                   {QStringLiteral("手机"), QStringLiteral("13800000002")},
                   {QStringLiteral("生日"), QStringLiteral("1985-10-01")},
                   {QStringLiteral("分组"), QStringLiteral("同事")}});
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.downloaded, 1);
        QCOMPARE(o.uploaded, 1);
        const QHash<QString, QString> wang = local.byName(QStringLiteral("王小明"));
        QCOMPARE(wang.value(QStringLiteral("手机")), QStringLiteral("13900000001"));
        QCOMPARE(wang.value(QStringLiteral("公司电话")), QStringLiteral("010-88888888"));
        QCOMPARE(wang.value(QStringLiteral("生日")), QStringLiteral("1990-02-14"));
        const QHash<QString, QByteArray> cards = other.cards(s.book());
        // One card came from the other client and one from this sync; a third would mean that a
        // contact went up twice.
        QCOMPARE(cards.size(), 2);
        bool found = false;
        for (const QByteArray &c : cards) {
            if (c.contains("FN:李四")) {
                found = true;
                QVERIFY(c.contains("13800000002"));
                QVERIFY(c.contains("CATEGORIES:同事"));
                // The contact was made here without any UID, so the sync has to give its card one.
                QVERIFY(c.contains("UID:"));
            }
        }
        QVERIFY(found);
        // Nothing changed: nothing moves.
        const SyncOutcome again = local.run();
        QVERIFY2(again.ok, qPrintable(again.error));
        // The counts are added up so that one comparison covers all four: the sum is zero when
        // nothing was moved or deleted on either side.
        QCOMPARE(again.downloaded + again.uploaded + again.deletedHere + again.deletedThere, 0);
    }

    void ownWritesNotFetchedBack_data() { servers(); }
    void ownWritesNotFetchedBack()
    {
        // The listing after a push finds the cards just written, with the ETags their PUT
        // answered: nothing to fetch back, whether the cards are new or changed.
        davtest::Server &s = server();
        Local local(s);
        for (int i = 0; i < 3; ++i)
            local.add(contact(QStringLiteral("同事%1").arg(i), QStringLiteral("1370000000%1").arg(i)));
        // Counts the batches of fetched cards written to the file. It goes on counting over both
        // runs, so the second check for 0 covers the first run too.
        int fetched = 0;
        QObject::connect(&local.sync, &CardDavSync::stepReached, &local.sync, [&](CardDavSync::Step step) {
            fetched += step == CardDavSync::Step::BatchApplied ? 1 : 0;
        });
        SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.uploaded, 3);
        QCOMPARE(fetched, 0);
        // The whole record is read, one field is changed and the record is written back, so the
        // other fields keep their values and the sync sees one changed contact.
        QHash<QString, QString> changed = local.byName(QStringLiteral("同事1"));
        changed[QStringLiteral("备注")] = QStringLiteral("改了");
        sync_store::updateContact(local.db, local.idOf(QStringLiteral("同事1")), changed);
        o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.uploaded, 1);
        QCOMPARE(fetched, 0);
    }

    // Both servers take each new card one at a time, and longer the more they hold: a
    // round of cards going up must not time out the last ones while they wait their turn.
    void slowServerTimesOutNothingWaiting_data() { servers(); }
    void slowServerTimesOutNothingWaiting()
    {
        davtest::Server &s = server();
        // The cards are put straight into the server's storage, which spares a thousand PUT
        // requests. The number is padded to four digits, so i = 7 ends in 0007 and each contact
        // has a number of the same length.
        QList<QPair<QString, QByteArray>> cards;
        for (int i = 0; i < 1000; ++i)
            cards.append({QStringLiteral("c%1.vcf").arg(i),
                          card(QStringLiteral("c%1").arg(i), QStringLiteral("客户%1").arg(i),
                               QStringLiteral("1350000%1").arg(i, 4, 10, QLatin1Char('0')))});
        QVERIFY(s.storeCards(cards));
        Local local(s);
        // This first run keeps the default timeout: it only brings the thousand cards down, so
        // that the server is full when the uploads are measured.
        QVERIFY(local.run().ok);
        QCOMPARE(local.count(), 1000);
        for (int i = 0; i < 60; ++i)
            local.add(contact(QStringLiteral("新客户%1").arg(i),
                              QStringLiteral("136000000%1").arg(i, 2, 10, QLatin1Char('0'))));
        local.sync.setTimeout(1000); // longer than each card takes, shorter than the round
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.uploaded, 60);
    }

    // A server that takes the connection and never answers: the sync ends after the
    // timeout saying so, and the next one, the server back, completes.
    void silentServerTimesOut_data() { servers(); }
    void silentServerTimesOut()
    {
        davtest::Server &s = server();
        Local local(s);
        local.add(contact(QStringLiteral("等人"), QStringLiteral("13700000099")));
        local.sync.setTimeout(1500);
        s.pause();
        const SyncOutcome cut = local.run();
        // Resumed before the checks, not after them: a failed QVERIFY returns at once and would
        // leave the server paused.
        s.resume();
        QVERIFY(!cut.ok);
        QVERIFY2(cut.error.contains(QStringLiteral("127.0.0.1")) &&
                     cut.error.contains(QStringLiteral("没有回答")),
                 qPrintable(cut.error));
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        // The contact still counts as new after the cut run, so it goes up now, once.
        QCOMPARE(o.uploaded, 1);
    }

    void editAndDeleteOnEachSide_data() { servers(); }
    void editAndDeleteOnEachSide()
    {
        davtest::Server &s = server();
        Local local(s);
        // The count taken before each insert is the last digit of the number, so the four contacts
        // end in 0, 1, 2 and 3.
        for (const char *name : {"甲", "乙", "丙", "丁"})
            local.add(contact(QString::fromUtf8(name),
                              QStringLiteral("1390000000") + QString::number(local.count())));
        QVERIFY(local.run().ok);
        OtherClient other;
        // There: 甲 edited, 乙 deleted. Here: 丙 edited, 丁 deleted.
        const QString jia = hrefOf(local, QStringLiteral("甲"));
        QByteArray edited = other.get(jia).body;
        // The card is changed in the text the server returned, so its UID and its other properties
        // stay the same and it remains the same contact.
        edited.replace("TEL;TYPE=CELL:", "TEL;TYPE=CELL:0086-");
        QVERIFY(other.put(jia, edited).ok());
        QVERIFY(other.remove(hrefOf(local, QStringLiteral("乙"))).ok());
        QHash<QString, QString> bing = local.byName(QStringLiteral("丙"));
        bing[QStringLiteral("备注")] = QStringLiteral("老同学");
        sync_store::updateContact(local.db, local.idOf(QStringLiteral("丙")), bing);
        // Asked before the deletion: afterwards the name has no row id, and no address could be
        // found for it.
        const QString ding = hrefOf(local, QStringLiteral("丁"));
        // Deleted with plain SQL, so nothing announces it; the sync has to notice by itself that a
        // contact it knows has no record any more.
        local.db.exec(QStringLiteral("DELETE FROM 通讯录 WHERE rowid = ?"),
                      {local.idOf(QStringLiteral("丁"))});

        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.deletedHere, 1);
        QCOMPARE(o.deletedThere, 1);
        QVERIFY(local.byName(QStringLiteral("甲"))
                    .value(QStringLiteral("手机"))
                    .startsWith(QStringLiteral("0086-")));
        QVERIFY(local.byName(QStringLiteral("乙")).isEmpty());
        // Of the four, 乙 was deleted by the server's side and 丁 here, which leaves 甲 and 丙.
        QCOMPARE(local.count(), 2);
        QVERIFY(other.get(hrefOf(local, QStringLiteral("丙"))).body.contains("NOTE:老同学") ||
                other.get(hrefOf(local, QStringLiteral("丙"))).body.contains("老同学"));
        QCOMPARE(other.get(ding).status, 404);
        // The server's delete went through the undo: it brings the record back, and the next
        // sync puts it back on the server.
        QVERIFY(local.undo.canUndo());
        local.undo.undo();
        QCOMPARE(local.byName(QStringLiteral("乙")).value(QStringLiteral("手机")).isEmpty(), false);
        const SyncOutcome back = local.run();
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(back.uploaded, 1);
        // 甲 and 丙 stayed on the server, and 乙 came back from the undo, which makes three.
        QCOMPARE(other.cards(s.book()).size(), 3);
    }

    void bothChangedMerge_data() { servers(); }
    void bothChangedMerge()
    {
        // Covers the three cases of a merge in one contact: 手机 is changed on both sides, 电邮 only
        // here, and 公司 only on the server.
        davtest::Server &s = server();
        Local local(s);
        local.add({{QStringLiteral("姓名"), QStringLiteral("赵六")},
                   {QStringLiteral("手机"), QStringLiteral("13700000000")},
                   {QStringLiteral("电邮"), QStringLiteral("zhao@example.cn")}});
        QVERIFY(local.run().ok);
        OtherClient other;
        const QString href = hrefOf(local, QStringLiteral("赵六"));
        QByteArray there = other.get(href).body;
        there.replace("13700000000", "13711111111");
        there.replace("END:VCARD", "ORG:服务器公司\r\nEND:VCARD");
        QVERIFY(other.put(href, there).ok());
        QHash<QString, QString> here = local.byName(QStringLiteral("赵六"));
        here[QStringLiteral("手机")] = QStringLiteral("13722222222");
        here[QStringLiteral("电邮")] = QStringLiteral("zhao@qelvar.cn");
        sync_store::updateContact(local.db, local.idOf(QStringLiteral("赵六")), here);

        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        // Only 手机 counts as a conflict. The value from here wins, and the server's value is kept
        // as a line of text in 其它, so neither number is lost. The two fields changed on one side
        // are simply taken over.
        QCOMPARE(o.conflicts, 1);
        const QHash<QString, QString> merged = local.byName(QStringLiteral("赵六"));
        QCOMPARE(merged.value(QStringLiteral("手机")), QStringLiteral("13722222222"));
        QCOMPARE(merged.value(QStringLiteral("电邮")), QStringLiteral("zhao@qelvar.cn"));
        QCOMPARE(merged.value(QStringLiteral("公司")), QStringLiteral("服务器公司"));
        QVERIFY(
            merged.value(QStringLiteral("其它")).contains(QStringLiteral("服务器上的值：手机：13711111111")));
        const QByteArray up = other.get(href).body;
        // The merged record also has to reach the server, with the number from here and the
        // company that was added there.
        QVERIFY(up.contains("13722222222"));
        QVERIFY(up.contains("ORG:服务器公司"));
    }

    void raceBetweenListingAndPut_data() { servers(); }
    void raceBetweenListingAndPut()
    {
        davtest::Server &s = server();
        Local local(s);
        local.add(contact(QStringLiteral("钱七"), QStringLiteral("13600000000")));
        QVERIFY(local.run().ok);
        const QString href = hrefOf(local, QStringLiteral("钱七"));
        QHash<QString, QString> here = local.byName(QStringLiteral("钱七"));
        here[QStringLiteral("备注")] = QStringLiteral("本机");
        sync_store::updateContact(local.db, local.idOf(QStringLiteral("钱七")), here);
        OtherClient other;
        // Another client writes the card after our listing, before our PUT: a 412.
        QObject::connect(&local.sync, &CardDavSync::stepReached, &local.sync, [&](CardDavSync::Step step) {
            // The slot is called directly from the signal, so the sync stands still at this step
            // until the other client has written. The GET and PUT inside run event loops of their
            // own.
            if (step != CardDavSync::Step::Pushing)
                return;
            QByteArray there = other.get(href).body;
            there.replace("END:VCARD", "TITLE:经理\r\nEND:VCARD");
            QVERIFY(other.put(href, there).ok());
        });
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        // The refused PUT is settled within the same run: it is not reported as a problem, and the
        // card ends with the title from there and the note from here.
        QVERIFY(o.problems.isEmpty());
        const QByteArray up = other.get(href).body;
        QVERIFY(up.contains("TITLE:经理"));
        QVERIFY(up.contains("本机"));
        QCOMPARE(local.byName(QStringLiteral("钱七")).value(QStringLiteral("备注")), QStringLiteral("本机"));
    }

    void invalidSyncToken_data() { servers(); }
    void invalidSyncToken()
    {
        davtest::Server &s = server();
        Local local(s);
        local.add(contact(QStringLiteral("孙八"), QStringLiteral("13500000000")));
        QVERIFY(local.run().ok);
        OtherClient other;
        QVERIFY(other
                    .put(s.book() + QStringLiteral("new.vcf"),
                         card(QStringLiteral("new"), QStringLiteral("周九"), QStringLiteral("13400000000")))
                    .ok());
        // Replaces the stored token with one the server never gave out, so it cannot tell what
        // changed since then. The sync has to find the new card without that help.
        sync_store::saveToken(local.db, QStringLiteral("http://example.invalid/ns/sync/no-such-token"));
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        // One download, not two: the card that was synced before is recognised and not fetched
        // again, even though the token was of no use.
        QCOMPARE(o.downloaded, 1);
        QCOMPARE(local.count(), 2);
        QCOMPARE(other.cards(s.book()).size(), 2);
    }

    void serverStopsMidSync_data() { servers(); }
    void serverStopsMidSync()
    {
        davtest::Server &s = server();
        OtherClient other;
        for (int i = 0; i < 12; ++i)
            QVERIFY(other
                        .put(s.book() + QStringLiteral("c%1.vcf").arg(i),
                             card(QStringLiteral("c%1").arg(i), QStringLiteral("联系人%1").arg(i),
                                  QStringLiteral("1300000%1").arg(i, 4, 10, QLatin1Char('0'))))
                        .ok());
        Local local(s);
        local.add(contact(QStringLiteral("本机人"), QStringLiteral("13311111111")));
        // Twelve cards in batches of four make three batches, so the stop after the first leaves
        // eight cards not yet fetched.
        local.sync.setBatchSize(4);
        int batches = 0;
        auto stopper = QObject::connect(&local.sync, &CardDavSync::stepReached, &local.sync,
                                        [&](CardDavSync::Step step) {
                                            // The counter goes up only for BatchApplied because &&
                                            // skips the right side for other steps. It reaches 1
                                            // once, so the server is stopped a single time.
                                            if (step == CardDavSync::Step::BatchApplied && ++batches == 1)
                                                s.stop();
                                        });
        const SyncOutcome cut = local.run();
        QVERIFY(!cut.ok);
        QVERIFY(!cut.error.isEmpty());
        QObject::disconnect(stopper);
        // The same server object is started again and still has its cards, so the next sync can go
        // on with them.
        QVERIFY(s.start());
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        // Twelve from the server and one made here. More would mean that the cards of the first
        // batch were added a second time.
        QCOMPARE(local.count(), 13);
        QCOMPARE(other.cards(s.book()).size(), 13);
        // The cards taken over before the cut and those after it are both on record as fetched, so
        // a third run asks for none.
        QCOMPARE(local.run().downloaded, 0);
    }

    void killedMidSync_data() { servers(); }
    void killedMidSync()
    {
        davtest::Server &s = server();
        OtherClient other;
        for (int i = 0; i < 6; ++i)
            QVERIFY(other
                        .put(s.book() + QStringLiteral("k%1.vcf").arg(i),
                             card(QStringLiteral("k%1").arg(i), QStringLiteral("远方%1").arg(i),
                                  QStringLiteral("1320000%1").arg(i, 4, 10, QLatin1Char('0'))))
                        .ok());
        // This folder is declared outside the blocks, since the file in it is used by the first
        // Local, by the child and by the second Local in turn.
        TestDir dir;
        {
            // Prepares the file with the account and one contact. The block ends before the child
            // starts, so the child is alone on the file.
            Local local(s, dir.dataFile());
            local.add(contact(QStringLiteral("近处"), QStringLiteral("13122222222")));
        }
        {
            ChildProgram child({kChildSwitch, dir.dataFile()});
            // Once the line has come, the first batch is written and the child sleeps, so the kill
            // hits between two batches and not at a random moment.
            QVERIFY(child.waitFor("batch\n"));
            QVERIFY(child.kill());
        }
        Local local(s, dir.dataFile());
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        // Six cards from the server and one contact from here, none missing and none twice,
        // although the first batch was written by a process that was then killed.
        QCOMPARE(local.count(), 7);
        QCOMPARE(other.cards(s.book()).size(), 7);
        const SyncOutcome again = local.run();
        QCOMPARE(again.downloaded + again.uploaded, 0);
    }

    void unknownPropertiesKept_data() { servers(); }
    void unknownPropertiesKept()
    {
        davtest::Server &s = server();
        OtherClient other;
        // The 300 bytes become 400 characters in base64, far longer than a usual vCard line, so
        // the value is likely to be folded over several lines on its way.
        const QByteArray photo = "PHOTO;ENCODING=b;TYPE=JPEG:" + QByteArray(300, 'A').toBase64() + "\r\n";
        const QByteArray more =
            photo + "item1.TEL:+86-21-5555\r\nitem1.X-ABLabel:_$!<Assistant>!$_\r\n"
                    "item2.X-ABLabel:家乡\r\nitem2.ADR:;;老街 1 号;苏州;;215000;中国\r\n"
                    "ADR;TYPE=HOME:;;新路 2 号;上海;;200000;中国\r\nADR;TYPE=HOME:;;第二处;杭州;;;\r\n"
                    "NICKNAME:小吴\r\nX-PHONE-APP:keep-me\r\n";
        const QString href = s.book() + QStringLiteral("wu.vcf");
        QVERIFY(other
                    .put(href, card(QStringLiteral("wu"), QStringLiteral("吴十"),
                                    QStringLiteral("13000000000"), more))
                    .ok());
        Local local(s);
        QVERIFY(local.run().ok);
        QHash<QString, QString> wu = local.byName(QStringLiteral("吴十"));
        // Of the three addresses on the card the field shows at least the first one of type HOME.
        // The other two have to survive in the card itself, which is checked below.
        QCOMPARE(wu.value(QStringLiteral("地址")).contains(QStringLiteral("新路")), true);
        // Just the number is changed, so the upload has to rewrite that one property and carry the
        // rest of the card along.
        wu[QStringLiteral("手机")] = QStringLiteral("13099999999");
        sync_store::updateContact(local.db, local.idOf(QStringLiteral("吴十")), wu);
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.uploaded, 1);
        const QByteArray up = other.get(href).body;
        QVERIFY(up.contains("13099999999"));
        QString unfolded = QString::fromUtf8(up);
        // A long vCard line is continued after CRLF and a space. Taking those out joins the pieces
        // again, so a fold in the middle of a value does not hide it from the searches below.
        unfolded.remove(QStringLiteral("\r\n "));
        for (const char *kept : {"X-ABLabel:_$!<Assistant>!$_", "item2.ADR:;;老街 1 号", "第二处",
                                 "NICKNAME:小吴", "X-PHONE-APP:keep-me"})
            QVERIFY2(unfolded.contains(QString::fromUtf8(kept), Qt::CaseInsensitive),
                     kept); // Radicale writes names in capitals
        QVERIFY(unfolded.contains(QString::fromLatin1(QByteArray(300, 'A').toBase64())));
        // Being present is not enough: a property kept from the old card and written once more
        // from the record would appear twice.
        QCOMPARE(unfolded.count(QStringLiteral("NICKNAME")), 1);
        QCOMPARE(unfolded.count(QStringLiteral("第二处")), 1);
        // The round trip is stable: the next sync finds nothing to do, here or there.
        const QHash<QString, QString> before = local.byName(QStringLiteral("吴十"));
        const SyncOutcome again = local.run();
        QCOMPARE(again.downloaded + again.uploaded, 0);
        QCOMPARE(local.byName(QStringLiteral("吴十")), before);
    }

    // A card too large to read is named with its server; the other cards come in.
    void oversizedCardIsNamedAndOthersGoOn_data() { servers(); }
    void oversizedCardIsNamedAndOthersGoOn()
    {
        davtest::Server &s = server();
        OtherClient other;
        // The note alone is 9 MB. The test leaves the client's reply limit at its default, so this
        // card is over the limit that applies in normal use.
        const QByteArray note = "NOTE:" + QByteArray(9 * 1024 * 1024, 'x') + "\r\n";
        QVERIFY(other
                    .put(s.book() + QStringLiteral("huge.vcf"),
                         card(QStringLiteral("huge"), QStringLiteral("大卡"), QStringLiteral("13000000009"),
                              note))
                    .ok());
        QVERIFY(other
                    .put(s.book() + QStringLiteral("fine.vcf"),
                         card(QStringLiteral("fine"), QStringLiteral("小卡"), QStringLiteral("13000000008")))
                    .ok());
        Local local(s);
        const SyncOutcome o = local.run();
        // A single unreadable card does not make the run fail: ok stays true, and the card is
        // reported in problems.
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.problems.size(), 1);
        QVERIFY2(o.problems.first().contains(QStringLiteral("127.0.0.1")) &&
                     o.problems.first().contains(QStringLiteral("huge.vcf")) &&
                     o.problems.first().contains(QStringLiteral("MB")),
                 qPrintable(o.problems.first()));
        QCOMPARE(local.byName(QStringLiteral("小卡")).value(QStringLiteral("手机")),
                 QStringLiteral("13000000008"));
        QVERIFY(local.byName(QStringLiteral("大卡")).isEmpty());
    }

    // Answers larger than the client reads: the query of every card, then the batch with
    // the large card, then the card itself; it is named, the others come in.
    void answersTooLargeGoSmaller_data() { servers(); }
    void answersTooLargeGoSmaller()
    {
        davtest::Server &s = server();
        OtherClient other;
        for (int i = 0; i < 4; ++i)
            QVERIFY(
                other
                    .put(s.book() + QStringLiteral("s%1.vcf").arg(i),
                         card(QStringLiteral("s%1").arg(i), QStringLiteral("小%1").arg(i),
                              QStringLiteral("1310000000%1").arg(i),
                              i == 2 ? "NOTE:" + QByteArray(2 * 1024 * 1024, 'x') + "\r\n" : QByteArray()))
                    .ok());
        Local local(s);
        local.sync.setBatchSize(2);
        // The limit is 1 MB and the note in s2 is 2 MB, so any answer that contains s2 is too
        // large, while the other three cards fit easily. The card that shares a batch with s2 has
        // to come in all the same.
        local.sync.setMaxReplyBytes(1024 * 1024);
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.problems.size(), 1);
        QVERIFY2(o.problems.first().contains(QStringLiteral("s2.vcf")) &&
                     o.problems.first().contains(QStringLiteral("超过 1 MB")),
                 qPrintable(o.problems.first()));
        // Four cards less the one that was named.
        QCOMPARE(local.count(), 3);
    }

    // A card of 60 MB, as a phone's bad export leaves one: named, and the other cards come
    // in. On Xandikos, which serves it at once (Radicale takes half a minute to load it).
    void sixtyMegabyteCardOnTheServer()
    {
        // Made here and not through server(), because this test has no data rows to take the kind
        // from.
        davtest::Server s(QStringLiteral("xandikos"));
        QVERIFY(
            s.storeCards({{QStringLiteral("huge.vcf"),
                           card(QStringLiteral("huge"), QStringLiteral("巨卡"), QStringLiteral("13000000007"),
                                "NOTE:" + QByteArray(60 * 1024 * 1024, 'x') + "\r\n")},
                          {QStringLiteral("fine.vcf"), card(QStringLiteral("fine"), QStringLiteral("小卡"),
                                                            QStringLiteral("13000000008"))}}));
        QVERIFY(s.start());
        Local local(s);
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.problems.size(), 1);
        // The message gives the size of the card itself. The note is exactly 60 MB, and the few
        // bytes of the other properties do not change the rounded figure.
        QVERIFY2(o.problems.first().contains(QStringLiteral("127.0.0.1")) &&
                     o.problems.first().contains(QStringLiteral("huge.vcf")) &&
                     o.problems.first().contains(QStringLiteral("60 MB")),
                 qPrintable(o.problems.first()));
        QCOMPARE(local.count(), 1);
        QCOMPARE(local.byName(QStringLiteral("小卡")).value(QStringLiteral("手机")),
                 QStringLiteral("13000000008"));
    }

    // Cards the server holds but should not serve, put straight into its storage (both
    // servers refuse them on PUT): a control character that spoils the batch's XML answer,
    // and a card of a vCard version nobody writes.
    void badCardsOnTheServer_data() { servers(); }
    void badCardsOnTheServer()
    {
        davtest::Server &s = server();
        QByteArray future =
            card(QStringLiteral("future"), QStringLiteral("王三"), QStringLiteral("13000000003"));
        // Made from an ordinary card by changing the version alone, so nothing but the version can
        // be the cause of its refusal.
        future.replace("VERSION:3.0", "VERSION:5.0");
        QVERIFY(s.storeCards(
            {{QStringLiteral("good.vcf"),
              card(QStringLiteral("good"), QStringLiteral("王一"), QStringLiteral("13000000001"))},
             {QStringLiteral("bell.vcf"), card(QStringLiteral("bell"), QStringLiteral("王二"),
                                               QStringLiteral("13000000002"), "NOTE:响\x01铃\r\n")},
             {QStringLiteral("future.vcf"), future}}));

        Local local(s);
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        // Three cards and one problem: the card with the control character is read in spite of the
        // spoiled batch answer, and only the unknown version is reported.
        QCOMPARE(o.problems.size(), 1);
        const QString problem = o.problems.first();
        QVERIFY2(problem.contains(QStringLiteral("127.0.0.1")) &&
                     problem.contains(QStringLiteral("future.vcf")) &&
                     problem.contains(QStringLiteral("5.0")),
                 qPrintable(problem));
        // The problem is also stored with the account, so it can be read after the run is over,
        // although the run itself counts as successful.
        QCOMPARE(sync_store::account(local.db).lastError, problem);
        QCOMPARE(local.count(), 2);
        QCOMPARE(local.byName(QStringLiteral("王一")).value(QStringLiteral("手机")),
                 QStringLiteral("13000000001"));
        QCOMPARE(local.byName(QStringLiteral("王二")).value(QStringLiteral("手机")),
                 QStringLiteral("13000000002"));

        // Fixed on the server: the next sync brings it in.
        QVERIFY(s.storeCards(
            {{QStringLiteral("future.vcf"),
              card(QStringLiteral("future"), QStringLiteral("王三"), QStringLiteral("13000000003"))}}));
        const SyncOutcome fixed = local.run();
        QVERIFY2(fixed.ok, qPrintable(fixed.error));
        QVERIFY2(fixed.problems.isEmpty(), qPrintable(fixed.problems.join(QLatin1Char('\n'))));
        // The refused card was not marked as done, so its corrected form counts as a new one and
        // is the only card fetched.
        QCOMPARE(fixed.downloaded, 1);
        QCOMPARE(local.byName(QStringLiteral("王三")).value(QStringLiteral("手机")),
                 QStringLiteral("13000000003"));
    }

    // A card Radicale cannot load spoils every listing it answers: the sync stops with the
    // server's name and its answer, nothing here changes, and it goes on once the card is gone.
    void unloadableCardStopsTheListing()
    {
        // Runs on Radicale alone, with a server of its own: the test counts on how this server
        // answers a listing with a card it cannot load.
        davtest::Server s(QStringLiteral("radicale"));
        QVERIFY(s.start());
        QVERIFY(
            s.storeCards({{QStringLiteral("good.vcf"), card(QStringLiteral("good"), QStringLiteral("王一"),
                                                            QStringLiteral("13000000001"))}}));
        Local local(s);
        QVERIFY(local.run().ok);
        // The third line has no colon and END:VCARD is missing, so this is not a vCard. It goes
        // into the storage directly, not through a PUT.
        QVERIFY(s.storeCards({{QStringLiteral("garbage.vcf"),
                               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:garbage\r\nthis is no property\r\n"}}));
        const SyncOutcome broken = local.run();
        QVERIFY(!broken.ok);
        QVERIFY2(broken.error.contains(QStringLiteral("127.0.0.1")) &&
                     broken.error.contains(QStringLiteral("500")),
                 qPrintable(broken.error));
        QCOMPARE(sync_store::account(local.db).lastError, broken.error);
        // A failed listing must not be taken for an empty book: the contact synced before is still
        // here.
        QCOMPARE(local.count(), 1);
        // Taken out of the storage folder by hand, as a server's administrator would do it, and
        // not with a request to the server.
        QVERIFY(QFile::remove(s.radicaleBookFolder() + QStringLiteral("/garbage.vcf")));
        local.add(contact(QStringLiteral("本机新人"), QStringLiteral("13000000004")));
        const SyncOutcome after = local.run();
        QVERIFY2(after.ok, qPrintable(after.error));
        QVERIFY(after.problems.isEmpty());
        QCOMPARE(after.uploaded, 1);
        QCOMPARE(local.count(), 2);
        // A run without problems clears the stored error, so an old message does not stay with the
        // account.
        QVERIFY(sync_store::account(local.db).lastError.isEmpty());
    }

    // Four of six contacts deleted on one side: the sync asks before it deletes them on the
    // other; refused, nothing is deleted anywhere.
    void massDeleteAsksFirst_data()
    {
        // Two servers and two sides give four rows. The first column has to be called "kind",
        // because server() reads it by that name.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("onServer");
        for (const char *kind : {"radicale", "xandikos"}) {
            QTest::addRow("%s, deleted on the server", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, deleted here", kind) << QString::fromLatin1(kind) << false;
        }
    }
    void massDeleteAsksFirst()
    {
        QFETCH(bool, onServer);
        davtest::Server &s = server();
        Local local(s);
        for (int i = 0; i < 6; ++i)
            local.add(contact(QStringLiteral("批量%1").arg(i), QStringLiteral("1590000000%1").arg(i)));
        QVERIFY(local.run().ok);
        OtherClient other;
        if (onServer) {
            const QHash<QString, QByteArray> cards = other.cards(s.book());
            int removed = 0;
            // A hash has no fixed order, so any four of the six cards go. The checks below
            // therefore compare counts and not names.
            for (auto it = cards.cbegin(); it != cards.cend() && removed < 4; ++it, ++removed)
                QVERIFY(other.remove(it.key()).ok());
        } else {
            for (int i = 0; i < 4; ++i)
                sync_store::removeContact(local.db, local.idOf(QStringLiteral("批量%1").arg(i)));
        }
        QList<QPair<int, int>> asked;
        // Replaces the consent that Local gives. The first number is what would be deleted here,
        // the second what would be deleted on the server.
        local.sync.setMassDeleteQuestion([&](int here, int there) {
            asked.append({here, there});
            return false;
        });
        const SyncOutcome refused = local.run();
        QVERIFY(!refused.ok);
        QVERIFY(refused.cancelled);
        // Exactly one question, with all four deletions on the side that still has the contacts.
        // The extra brackets keep the macro from splitting the list at its commas.
        QCOMPARE(asked, (QList<QPair<int, int>>{onServer ? qMakePair(4, 0) : qMakePair(0, 4)}));
        // After the refusal both sides are as the test left them: six contacts on the untouched
        // side and two on the other.
        QCOMPARE(local.count(), onServer ? 6 : 2);
        QCOMPARE(other.cards(s.book()).size(), onServer ? 2 : 6);
        local.sync.setMassDeleteQuestion([](int, int) { return true; });
        // The refused run did not forget the deletions, so the same four are found again and now
        // carried out.
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(onServer ? o.deletedHere : o.deletedThere, 4);
        QCOMPARE(local.count(), 2);
        QCOMPARE(other.cards(s.book()).size(), 2);
    }

    // vdirsyncer and khard see the same address book: a contact written here reads right in
    // khard, and one khard writes reads right here (Chinese names, several numbers, a
    // birthday).
    void otherClientsReadTheSameBook_data() { servers(); }
    void otherClientsReadTheSameBook()
    {
        // Set before the server, the Local and the configuration file are made, since they have to
        // agree on one password.
        davtest::password = kLatinPassword;
        davtest::Server &s = server();
        Local local(s);
        local.add({{QStringLiteral("姓名"), QStringLiteral("欧阳明")},
                   {QStringLiteral("手机"), QStringLiteral("13811112222")},
                   {QStringLiteral("公司电话"), QStringLiteral("021-55556666")},
                   {QStringLiteral("生日"), QStringLiteral("1988-08-08")}});
        QVERIFY(local.run().ok);

        TestDir dir;
        QDir().mkpath(dir.path(QStringLiteral("status")));
        QDir().mkpath(dir.path(QStringLiteral("contacts")));
        auto write = [&](const QString &name, const QString &text) {
            QFile f(dir.path(name));
            // QVERIFY in a lambda returns from the lambda only. The test is marked as failed but
            // runs on to the next step.
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        };
        // The five values go in with one arg() call, which fills the places in a single pass, so a
        // percent sign inside a value is left alone.
        write(QStringLiteral("vdirsyncer.conf"),
              QStringLiteral(
                  "[general]\nstatus_path = \"%1/\"\n[pair contacts]\na = \"local\"\nb = \"server\"\n"
                  "collections = null\n[storage local]\ntype = \"filesystem\"\npath = \"%2/\"\n"
                  "fileext = \".vcf\"\n[storage server]\ntype = \"carddav\"\nurl = \"%3\"\n"
                  "username = \"%4\"\npassword = \"%5\"\n")
                  .arg(dir.path(QStringLiteral("status")), dir.path(QStringLiteral("contacts")), s.book(),
                       davtest::kUser, davtest::password));
        // khard reads the same folder that vdirsyncer fills, so it sees what came from the server.
        // The editors are set to /bin/true, a program that returns at once, so no step waits for a
        // person.
        write(QStringLiteral("khard.conf"),
              QStringLiteral("[addressbooks]\n[[qelvar]]\npath = %1/\n[general]\neditor = /bin/true\n"
                             "merge_editor = /bin/true\n[vcard]\npreferred_version = 3.0\n")
                  .arg(dir.path(QStringLiteral("contacts"))));
        // Runs a tool to its end and returns what it printed. Closing the write channel gives the
        // tool an end of input; one that reads from it would wait otherwise. A non-zero exit code
        // is only a warning here, as the tests judge the output.
        auto run = [&](const QString &program, const QStringList &arguments, const QByteArray &input = {}) {
            QProcess p;
            p.start(program, arguments);
            p.write(input);
            p.closeWriteChannel();
            p.waitForFinished(60000);
            const QByteArray out = p.readAllStandardOutput();
            if (p.exitCode() != 0)
                qWarning() << program << arguments << p.readAllStandardError();
            return out;
        };
        const QStringList vdir{QStringLiteral("-c"), dir.path(QStringLiteral("vdirsyncer.conf"))};
        // vdirsyncer has to discover a pair once before it can sync it.
        run(QStringLiteral("vdirsyncer"),
            vdir + QStringList{QStringLiteral("discover"), QStringLiteral("contacts")});
        // Brings the card written by this program from the server into the folder that khard
        // reads.
        run(QStringLiteral("vdirsyncer"), vdir + QStringList{QStringLiteral("sync")});
        const QStringList khard{QStringLiteral("-c"), dir.path(QStringLiteral("khard.conf"))};
        const QString phones = QString::fromUtf8(
            run(QStringLiteral("khard"),
                khard + QStringList{QStringLiteral("phone"), QStringLiteral("--parsable")}));
        QVERIFY2(phones.contains(QStringLiteral("13811112222")) &&
                     phones.contains(QStringLiteral("021-55556666")),
                 qPrintable(phones));
        QVERIFY2(phones.contains(QStringLiteral("欧阳")), qPrintable(phones));
        const QString birthdays = QString::fromUtf8(
            run(QStringLiteral("khard"),
                khard + QStringList{QStringLiteral("birthdays"), QStringLiteral("--parsable")}));
        QVERIFY2(birthdays.contains(QStringLiteral("1988")) && birthdays.contains(QStringLiteral("08")),
                 qPrintable(birthdays));

        // The new contact is given on standard input. khard writes it to the shared folder only;
        // the vdirsyncer run after it takes it to the server, and from there local.run() fetches
        // it.
        run(QStringLiteral("khard"),
            khard + QStringList{QStringLiteral("new"), QStringLiteral("-a"), QStringLiteral("qelvar")},
            QStringLiteral("Formatted name : 司马光\nFirst name : 光\nLast name : 司马\nPhone :\n    cell : "
                           "13912345678\n"
                           "    work : 010-66668888\nBirthday : 1990-05-06\n")
                .toUtf8());
        run(QStringLiteral("vdirsyncer"), vdir + QStringList{QStringLiteral("sync")});
        const SyncOutcome o = local.run();
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.downloaded, 1);
        const QHash<QString, QString> sima = local.byName(QStringLiteral("司马光"));
        QCOMPARE(sima.value(QStringLiteral("手机")), QStringLiteral("13912345678"));
        QCOMPARE(sima.value(QStringLiteral("公司电话")), QStringLiteral("010-66668888"));
        QCOMPARE(sima.value(QStringLiteral("生日")), QStringLiteral("1990-05-06"));
    }

    // A file from before the sync gets its tables when it opens, in the transaction that
    // brings the file up to date; its records stay as they were.
    void olderFileGetsTheSyncTables()
    {
        TestDir dir;
        {
            Database db;
            db.open(dir.dataFile(), kSettingsKey);
            sync_store::insertContact(db, contact(QStringLiteral("老文件"), QStringLiteral("13000000001")));
            // Dropping both tables turns a file made by the present code into one without any
            // trace of the sync tables, while the contact stays.
            db.exec(QStringLiteral("DROP TABLE 同步账户"));
            db.exec(QStringLiteral("DROP TABLE 同步名片"));
            QVERIFY(!sync_store::hasTables(db));
        }
        Database db;
        // The first connection ended with its block, so this is a real second opening, and it is
        // the opening that makes the tables again.
        db.open(dir.dataFile(), kSettingsKey);
        QVERIFY(sync_store::hasTables(db));
        QCOMPARE(sync_store::contactCount(db), 1);
        // The tables come back empty: the file has no account until one is saved.
        QVERIFY(sync_store::account(db).server.isEmpty());
    }

    // An empty text means that the address is accepted. Plain http is refused for another host but
    // taken for the loopback address, on which the test servers run; https is accepted elsewhere.
    void refusesPlainHttpElsewhere()
    {
        QVERIFY(addressProblem(QUrl(QStringLiteral("http://cloud.example.cn/")))
                    .contains(QStringLiteral("https")));
        QVERIFY(addressProblem(QUrl(QStringLiteral("http://127.0.0.1:5232/"))).isEmpty());
        QVERIFY(addressProblem(QUrl(QStringLiteral("https://cloud.example.cn/"))).isEmpty());
    }

    void discoversTheBook_data() { servers(); }
    void discoversTheBook()
    {
        davtest::Server &s = server();
        DavClient client;
        client.setCredentials(davtest::kUser, davtest::password);
        QList<AddressBook> books;
        DavReply failure;
        QEventLoop loop;
        // Starts from the server's root, without the book's path, so the book has to be found by
        // asking. The callback copies both results because they are checked after the loop has
        // ended.
        discoverAddressBooks(&client, QUrl(s.root()), [&](const QList<AddressBook> &b, const DavReply &f) {
            books = b;
            failure = f;
            loop.quit();
        });
        loop.exec();
        QVERIFY2(!books.isEmpty(), qPrintable(failure.error + QString::number(failure.status)));
        // Only the paths are compared, so a different spelling of the host does not matter.
        QCOMPARE(QUrl(books.first().url).path(), QUrl(s.book()).path());
    }
};

int main(int argc, char *argv[])
{
    // Checked before Qt Test sees the arguments, which does not know this switch. syncChild()
    // makes its own application object, and a process can have only one, so this comes before the
    // one below.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kChildSwitch)
        return syncChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestCardDavSync test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_carddav_sync.moc"
