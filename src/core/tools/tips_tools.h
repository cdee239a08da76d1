#pragma once

#include <QString>

// Tools of the Tips notebook that need no window.

// The text up to the first line break (the title a note gives when word wrap is off).
QString firstLine(const QString &text);

// The path of a note's text file: title + ".txt" in `folder` (empty for the current
// working folder). Throws a DataError naming the file when the title would make it
// anything but a file in that folder.
QString tipsFilePath(const QString &folder, const QString &title);

// Writes the note's text to title + ".txt" in `folder`, replacing the file: every line
// break as CR LF, the locale's encoding, no byte-order mark, nothing added at the end.
// Returns the path written. Throws a DataError naming the file.
QString writeTipsFile(const QString &folder, const QString &title, const QString &text);
