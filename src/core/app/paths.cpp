#include "app/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace paths {

namespace {

int fileNameStart(const QString &path)
{
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash + 1;
}

bool hasThreeLetterExtension(const QString &path)
{
    const int start = fileNameStart(path);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // "a.exe": a dot inside the file name (not its first character) followed by three more.
    return dot > start && dot == path.size() - 4;
}

} // namespace

QString withEnding(const QString &programPath, const QString &ending)
{
    if (hasThreeLetterExtension(programPath))
        return programPath.left(programPath.size() - 3) + ending;
    return programPath + QLatin1Char('.') + ending;
}

QString dataFilePath(const QString &programPath)
{
    return dataFilePath(programPath, [](const QString &folder) { return QFileInfo(folder).isWritable(); });
}

QString dataFilePath(const QString &programPath, const std::function<bool(const QString &folder)> &isWritable)
{
    const QString beside = withEnding(programPath, QStringLiteral("dat"));
    // A data file beside the program is the user's data even where the folder cannot be
    // written (it then opens read-only); an empty file elsewhere would look like data lost.
    if (isWritable(QFileInfo(programPath).absolutePath()) || QFileInfo::exists(beside))
        return beside;
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    return QDir(dataDir).filePath(QFileInfo(beside).fileName());
}

QString tempFilePath(const QString &dataFilePath)
{
    return withEnding(dataFilePath, QStringLiteral("da_"));
}

QString settingsFilePath(const QString &dataFilePath)
{
    return withEnding(dataFilePath, QStringLiteral("ini"));
}

} // namespace paths
