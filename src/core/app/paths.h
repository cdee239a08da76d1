#pragma once

#include <QString>
#include <functional>

// Where the data file and its companions live.
namespace paths {

// The string rule: a program name ending in a three-letter extension has it replaced by
// `ending` (pim.exe -> pim.dat); any other name gets "." + ending appended
// (qelvar -> qelvar.dat). Works on Windows and Unix paths alike.
QString withEnding(const QString &programPath, const QString &ending);

// The data file for a program path: beside the program when its folder is writable or
// a data file lies there already, otherwise the same file name in the user's data folder.
QString dataFilePath(const QString &programPath);
// The same with the writability check given: tests stand in for a read-only folder, which
// root cannot have.
QString dataFilePath(const QString &programPath, const std::function<bool(const QString &folder)> &isWritable);

// The compaction's temporary file and the settings file, both beside the data file.
QString tempFilePath(const QString &dataFilePath);
QString settingsFilePath(const QString &dataFilePath);

} // namespace paths
