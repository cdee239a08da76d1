#pragma once

#include <QByteArray>
#include <QString>

// Files that the tools write from record texts: names made from the user's data, text
// in the locale's encoding, CR LF line ends, replaced in one step.

// True when `name` can only name a file directly inside a folder, on every platform
// the program runs on: not empty, not "." or "..", no path separator, none of the
// characters Windows refuses (< > : " | ? * and control characters), and not one of
// Windows' device names (CON, NUL, COM1, ...), which would not name a file at all.
bool isSafeFileName(const QString &name);

// `folder` (empty for the current working folder) joined with `fileName`. Throws a
// DataError naming the file when the name is not safe, so a record's text can never
// reach outside the folder.
QString safeFilePath(const QString &folder, const QString &fileName);

// Every line break (CR LF, a lone LF or CR, and the editor's line and paragraph
// separators) as CR LF; nothing added at the end.
QString withCrLf(const QString &text);

// The text in the locale's encoding, without a byte-order mark.
QByteArray toLocaleBytes(const QString &text);
QString fromLocaleBytes(const QByteArray &bytes);

// Replaces the file's contents with `bytes` through a temporary file in the same folder
// and one rename, so a failure leaves the old file as it was. Throws a DataError naming
// the file.
void writeFileAtomically(const QString &filePath, const QByteArray &bytes);

// The text of a file that cannot be created, naming it.
QString cannotCreateFileMessage(const QString &filePath, const QString &reason);
