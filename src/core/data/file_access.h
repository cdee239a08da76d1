#pragma once

#include <QString>

// What the operating system lets the program do with the data file.
namespace file_access {

// The reason of the last failed system call (errno; GetLastError on Windows) in the
// user's words: the common ones in Chinese, others as the system words them.
QString systemReason();

// Empty when the program can write the existing file at path and make its journal beside
// it; otherwise why not, in the user's words, naming the file.
QString unwritableReason(const QString &path);

// Creates an empty file readable and writable by its owner only (a fresh data file
// holds the user's private records). Throws DataError naming the file (what it is, as
// "数据文件") when it cannot.
void createPrivateFile(const QString &path, const QString &what);

// Gives target the permission bits (and, where allowed, the owner and group) of source:
// a file that replaces another keeps who may read it.
void copyOwnerAndMode(const QString &source, const QString &target);

// Whether a system error code says the disk (or the user's quota on it) is full.
bool noRoomLeft(int error);

// The message for a copy (what: "备份", "压缩后的数据文件", ...) that did not fit in
// folder: the disk is full, and the data file is as it was.
QString diskFullMessage(const QString &folder, const QString &what);

} // namespace file_access
