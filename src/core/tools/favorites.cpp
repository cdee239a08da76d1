/*
 * Exports sites as internet shortcut files, in two stages. Planning turns flagged sites into
 * targets with a folder, a file path and an address, and touches no file; writing then creates the
 * folder and updates the shortcut. The update works on the lines of the existing file: it finds
 * the section, replaces or inserts the one key line, and writes all lines back together.
 */
#include "tools/favorites.h"

#include "app/app_settings.h"
#include "data/data_error.h"
#include "tools/text_files.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

const QString kSection = QStringLiteral("InternetShortcut");
const QString kKey = QStringLiteral("URL");

// A byte-order mark would hide the '[' of the first line. It is skipped only for comparing; the
// line itself is written back with it.
QString withoutBom(const QString &line)
{
    return line.startsWith(QChar(0xFEFF)) ? line.mid(1) : line;
}

// "[Name]" with blanks allowed around; the name as written, or empty for no section line.
QString sectionName(const QString &line)
{
    const QString t = withoutBom(line).trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype end = t.indexOf(QLatin1Char(']'));
    if (end < 0)
        return {};
    return t.mid(1, end - 1).trimmed();
}

// Needed beside sectionName because "[]" has an empty name, just like a line that is no section,
// yet still ends the section before it.
bool isSectionLine(const QString &line)
{
    const QString t = withoutBom(line).trimmed();
    return t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'));
}

// Blanks and case do not matter, so " url = x" matches the key URL, while ";URL=x" is a comment
// and "=x" has no name before the '='. The name must match as a whole.
bool isKeyLine(const QString &line, const QString &key)
{
    const QString t = withoutBom(line).trimmed();
    if (t.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    return eq > 0 && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

// "a\r\nb\r\n" gives the two lines a and b. The writer puts the final break back, so repeated
// updates do not add a blank line each time.
QStringList splitLines(const QString &text)
{
    QStringList lines = withCrLf(text).split(QStringLiteral("\r\n"));
    // A final line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// A missing file reads as empty text, which leads to a new file; one that exists but cannot be
// opened throws, so its other entries are not overwritten unseen.
QString readExisting(const QString &filePath)
{
    QFile file(filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(cannotCreateFileMessage(filePath, file.errorString()));
    return fromLocaleBytes(file.readAll());
}

QString groupFolderName(const SiteEntry &site, FavoritesFolderNaming naming)
{
    if (naming == FavoritesFolderNaming::GroupName && !site.groupName.isEmpty())
        return site.groupName;
    return QString::number(site.groupNumber);
}

} // namespace

// A missing setting reads as "~" here and so counts as filled; only a setting stored as empty
// gives the empty result.
QString shcj_lujing(const AppSettings &settings)
{
    // The settings class completes every value with a separator, which would make an
    // empty setting the file system's root; empty means the working folder here.
    if (settings.value(QStringLiteral("favorites/folder"), QStringLiteral("~")).isEmpty())
        return {};
    return settings.favoritesFolder();
}

void writeInternetShortcut(const QString &filePath, const QString &url)
{
    QString value = url;
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    value.remove(QChar::LineSeparator);
    value.remove(QChar::ParagraphSeparator);
    const QString entry = kKey + QLatin1Char('=') + value;

    QStringList lines = splitLines(readExisting(filePath));

    qsizetype sectionStart = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (sectionName(lines.at(i)).compare(kSection, Qt::CaseInsensitive) == 0) {
            sectionStart = i;
            break;
        }
    }
    if (sectionStart < 0) {
        lines << QLatin1Char('[') + kSection + QLatin1Char(']') << entry;
    } else {
        // The search for the key stops at the next section line, so a URL key of another section
        // is left alone.
        qsizetype sectionEnd = lines.size();
        for (qsizetype i = sectionStart + 1; i < lines.size(); ++i) {
            if (isSectionLine(lines.at(i))) {
                sectionEnd = i;
                break;
            }
        }
        qsizetype keyLine = -1;
        // A new key goes after the last filled line, ahead of the blank lines that separate
        // sections. For "[InternetShortcut]", "IconIndex=0", "", "[X]" the section ends at 3 and
        // lastFilled is 1, so the entry is inserted at 2.
        qsizetype lastFilled = sectionStart;
        for (qsizetype i = sectionStart + 1; i < sectionEnd; ++i) {
            if (keyLine < 0 && isKeyLine(lines.at(i), kKey))
                keyLine = i;
            if (!lines.at(i).trimmed().isEmpty())
                lastFilled = i;
        }
        if (keyLine >= 0)
            lines[keyLine] = entry;
        else
            lines.insert(lastFilled + 1, entry);
    }

    writeFileAtomically(filePath, toLocaleBytes(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

FavoritesFolderNaming favoritesFolderNaming(const QString &groupSelectorText)
{
    return groupSelectorText == QStringLiteral("<全部>") ? FavoritesFolderNaming::GroupName
                                                         : FavoritesFolderNaming::GroupNumber;
}

std::optional<ShortcutTarget> favoritesShortcutFor(const SiteEntry &site, const QString &favoritesFolder,
                                                   FavoritesFolderNaming naming)
{
    // The flag is tested before the names, so an unflagged site whose name cannot be a file name
    // does not stop the export.
    if (site.flag.isNull() || !site.flag.toBool())
        return std::nullopt;
    const QString folderName = groupFolderName(site, naming);
    // The group folder and the file name both come from records, so each goes through safeFilePath
    // separately.
    const QString folder = safeFilePath(favoritesFolder, folderName) + QLatin1Char('/');
    ShortcutTarget target;
    target.folder = folder;
    target.filePath = safeFilePath(folder, site.name + QStringLiteral(".url"));
    target.url = site.url;
    return target;
}

QList<ShortcutTarget> planFavoritesExport(const QList<SiteEntry> &sites, const QString &favoritesFolder,
                                          FavoritesFolderNaming naming)
{
    QList<ShortcutTarget> plan;
    for (const SiteEntry &site : sites) {
        if (auto target = favoritesShortcutFor(site, favoritesFolder, naming))
            plan << *target;
    }
    return plan;
}

void writeFavoritesShortcut(const ShortcutTarget &target)
{
    // The result is not tested because mkdir also returns false for a folder that already exists.
    QDir().mkdir(target.folder);
    writeInternetShortcut(target.filePath, target.url);
}
