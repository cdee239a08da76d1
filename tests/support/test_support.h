#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class Database;

// A temporary folder per test with a data file path inside it; nothing of the user's
// own files is touched.
// Whether the engine itself, with none of the program's code, reads the data file at path
// with the key text.
bool engineOpens(const QString &path, const QString &key);

// This test program run again as a child (offscreen) with the arguments; what it writes
// to its output is collected in out. A child still running at the end is killed.
class ChildProgram {
public:
    explicit ChildProgram(const QStringList &arguments);
    ~ChildProgram();
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;
    // Reads until out holds line or the child has ended (a minute at most).
    bool waitFor(const QByteArray &line);
    // SIGKILL, then the rest of its output. False when it did not end.
    bool kill();

    QProcess process;
    QByteArray out;
};

// Runs a block as an ordinary user (nobody) while the tests run as root, who may write
// any file; run as an ordinary user, the block runs as that user.
class AsOrdinaryUser {
public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser &) = delete;
    AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;

private:
    bool m_active = false;
};

class TestDir {
public:
    TestDir();
    QString path(const QString &name) const;
    QString dataFile() const { return path(QStringLiteral("qelvar.dat")); }

private:
    QTemporaryDir m_dir;
};

// The key of a data file without a password (the settings' default).
inline const QString kSettingsKey = QStringLiteral("qplxtvoekranbucy");

// The data file of the folder, opened (made fresh when it is not there) with that key.
std::unique_ptr<Database> openDataFile(const TestDir &dir);
