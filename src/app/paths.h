#pragma once

#include <QString>

// Where the data file and its companions live.
namespace paths {

// The string rule: a program name ending in a three-letter extension has it replaced by
// `ending` (pim.exe -> pim.dat); any other name gets "." + ending appended
// (qelvar -> qelvar.dat). Works on Windows and Unix paths alike.
QString withEnding(const QString &programPath, const QString &ending);

// The data file for a program path: beside the program when its folder is writable or
// a data file lies there already, otherwise the same file name in the user's data folder.
QString dataFilePath(const QString &programPath);

// The compaction's temporary file and the settings file, both beside the data file.
QString tempFilePath(const QString &dataFilePath);
QString settingsFilePath(const QString &dataFilePath);

} // namespace paths
