#pragma once

#include "base/background_work.h"

#include <QObject>
#include <QString>

struct sqlite3;
namespace keyed_connection {
struct KeyedFile;
}

// Checks of the data file's structure, so that a file cut short or with a damaged page is
// reported as such, naming the file and the backup that can restore it, and does not
// open silently only to fail later in the middle of a command.
namespace structure_check {

// The check made while the file opens, which costs a few pages whatever the file's size:
// the file is as long as its header says, and the first and last rows of every table and
// index can be read. Throws DataError naming the file when it fails.
void checkDataFile(sqlite3 *db, const QString &path);

// The whole check: every page of every table and index is read, decrypted and its
// checksum tested (the engine's quick_check). It reads the whole file, so it runs on a
// connection of its own. Returns an empty text for a sound file, else the message.
QString checkAllPages(sqlite3 *db, const QString &path);

// The whole check of the file on a read-only connection of its own (for another
// thread): empty for a sound file, else the message. Stops, saying nothing, once
// cancelled is set.
QString checkAllPagesOf(const keyed_connection::KeyedFile &file, const std::atomic<bool> &cancelled);

// The message for damage found in a file.
QString damagedMessage(const QString &path, const QString &detail);

} // namespace structure_check

// Runs structure_check::checkAllPagesOf as background work, after the file has opened:
// the start does not wait for it. A damaged file is reported through damaged() in the
// owner's thread. Destroying the object stops the check and waits for it.
class BackgroundStructureCheck : public QObject {
    Q_OBJECT
public:
    BackgroundStructureCheck(const QString &path, const QString &passphrase, QObject *parent = nullptr);
    ~BackgroundStructureCheck() override;
    void start();

signals:
    void damaged(const QString &message);
    void finished();

private:
    QString m_path;
    QString m_passphrase;
    BackgroundWork<QString> m_check{QStringLiteral("structure check")}; // last: it goes first
};
