#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// Whole-file copies of the data file for backups, and a look into such a copy.
namespace backupfile {

// Copies the open data file, byte for byte as it lies on disk (encrypted), to destination,
// a new file made readable by its owner only, and syncs it. A read lock is held for the
// whole copy: no writer, of this connection or of another copy of the program, can
// commit meanwhile, and a transaction left half-written by a crash is rolled back before
// the copy starts. Throws DataError when the connection is inside a transaction or a step
// fails; a partly written destination is removed.
void copyDataFile(Database &db, const QString &destination);

// Whether the file at path holds the same bytes as the open data file, compared under a
// read lock as copyDataFile copies (a crashed writer's journal rolled back first). False
// when path cannot be read. Throws DataError when the data file cannot be locked or read.
bool holdsTheSameBytes(Database &db, const QString &path);

// Opens a data file read-only with the passphrase and counts the rows of each table.
// The file is never written to. Throws DataError when it does not open (damaged, another
// key, not a data file) or lacks one of the tables.
QList<qint64> countRows(const QString &path, const QString &passphrase, const QStringList &tables);

} // namespace backupfile
