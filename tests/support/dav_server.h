#pragma once

// A CardDAV server for the tests: Radicale or Xandikos from Debian, started on 127.0.0.1
// with a free port, a temporary storage folder and (Radicale) a user with a password, and
// stopped when it goes.
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace davtest {

inline const QString kUser = QStringLiteral("alice");
// The user's password for the servers started from now on.
inline QString password = QStringLiteral("s3cret-测试");

inline int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One server process with its folder.
class Server {
public:
    explicit Server(const QString &kind) : m_kind(kind) {}
    ~Server() { stop(); }

    bool start()
    {
        if (m_port == 0)
            m_port = freePort();
        const QString root = m_dir.path();
        m_process.setProcessChannelMode(QProcess::ForwardedChannels); // its complaints in the test's output
        if (m_kind == QLatin1String("radicale")) {
            QFile users(root + QStringLiteral("/users"));
            users.open(QIODevice::WriteOnly);
            users.write((kUser + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8());
            users.close();
            const QString book =
                root + QStringLiteral("/collections/collection-root/") + kUser + QStringLiteral("/contacts");
            QDir().mkpath(book);
            QFile props(book + QStringLiteral("/.Radicale.props"));
            if (!props.exists()) {
                props.open(QIODevice::WriteOnly);
                props.write(R"({"D:displayname": "联系人", "tag": "VADDRESSBOOK"})");
                props.close();
            }
            QFile config(root + QStringLiteral("/config"));
            config.open(QIODevice::WriteOnly);
            config.write(
                QStringLiteral(
                    "[server]\nhosts = 127.0.0.1:%1\n[auth]\ntype = htpasswd\nhtpasswd_filename = %2/users\n"
                    "htpasswd_encryption = plain\n[storage]\nfilesystem_folder = %2/collections\n"
                    "[rights]\ntype = owner_only\n[logging]\nlevel = warning\n")
                    .arg(m_port)
                    .arg(root)
                    .toUtf8());
            config.close();
            m_process.start(QStringLiteral("radicale"),
                            {QStringLiteral("--config"), root + QStringLiteral("/config")});
            m_book = QStringLiteral("http://127.0.0.1:%1/%2/contacts/").arg(m_port).arg(kUser);
        } else {
            // Xandikos has no accounts of its own (it is meant to sit behind a web server
            // that asks for them): the sync's credentials go along and are not checked.
            m_process.start(QStringLiteral("xandikos"),
                            {QStringLiteral("-d"), root + QStringLiteral("/store"),
                             QStringLiteral("--defaults"), QStringLiteral("-l"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("-p"), QString::number(m_port)});
            m_book = QStringLiteral("http://127.0.0.1:%1/user/contacts/addressbook/").arg(m_port);
        }
        if (!m_process.waitForStarted(10000))
            return false;
        for (int i = 0; i < 200; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (s.waitForConnected(100))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // Freezes the server's process, as a server that takes the connection and never
    // answers; resume() lets it go on.
    void pause() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }
    QString root() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    QString book() const { return m_book; }
    // Radicale's folder of the address book's cards, for filling it before it starts.
    QString radicaleBookFolder() const
    {
        return m_dir.path() + QStringLiteral("/collections/collection-root/") + kUser +
               QStringLiteral("/contacts");
    }
    // Xandikos's git repository of the address book (there after a first start).
    QString xandikosBookFolder() const
    {
        return m_dir.path() + QStringLiteral("/store/user/contacts/addressbook");
    }
    QString kind() const { return m_kind; }

    // Puts cards (file name, text) into the address book's storage as the server keeps it,
    // past its checks on PUT: Radicale's folder, whether it runs or not; Xandikos's git
    // repository in one commit, through the dulwich Xandikos itself runs on (the server
    // stopped meanwhile and started again if it ran).
    bool storeCards(const QList<QPair<QString, QByteArray>> &cards)
    {
        const bool xandikos = m_kind == QLatin1String("xandikos");
        const bool running = m_process.state() != QProcess::NotRunning;
        if (xandikos && !running && !QFile::exists(xandikosBookFolder()) && !start())
            return false;
        if (xandikos)
            stop();
        const QString folder = xandikos ? xandikosBookFolder() : radicaleBookFolder();
        QDir().mkpath(folder);
        for (const auto &[name, text] : cards) {
            QFile f(folder + QLatin1Char('/') + name);
            if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
                return false;
        }
        if (xandikos) {
            QStringList args{QStringLiteral("-c"),
                             QStringLiteral("import sys\n"
                                            "from dulwich.repo import Repo\n"
                                            "r = Repo(sys.argv[1])\n"
                                            "r.stage(sys.argv[2:])\n"
                                            "r.do_commit(b'cards', committer=b'test <test@localhost>')\n"),
                             folder};
            for (const auto &card : cards)
                args << card.first;
            QProcess commit;
            commit.start(QStringLiteral("/usr/bin/python3"), args); // the Python Xandikos runs on
            if (!commit.waitForFinished(600000) || commit.exitStatus() != QProcess::NormalExit ||
                commit.exitCode() != 0)
                return false;
        }
        return !(xandikos && running) || start();
    }

private:
    QString m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_book;
};

} // namespace davtest
