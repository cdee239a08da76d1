#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class AppSettings;

// Bookmarks exported as internet shortcut files (".url") into the favourites folder,
// one folder per group.

// The favourites folder from the settings file, ending with a separator; an empty text
// when the setting is empty, which puts the export into the current working folder.
QString shcj_lujing(const AppSettings &settings);

// Sets the URL key of the [InternetShortcut] section of the file and keeps every other
// line as it was, so a browser's own entries survive; a missing section or key is added.
// Lines end with CR LF, the text is in the locale's encoding, and the file is replaced
// in one rename. A line break inside `url` is dropped: it would add lines to the file.
// Throws a DataError naming the file.
void writeInternetShortcut(const QString &filePath, const QString &url);

// How the export names the folder of a site.
enum class FavoritesFolderNaming {
    GroupNumber, // the site's group number as decimal text ("3")
    GroupName,   // the site's own group's name (the export of all groups, "<全部>")
};

// The selector text that asks for the export of all groups into folders named after the
// groups.
FavoritesFolderNaming favoritesFolderNaming(const QString &groupSelectorText);

// One record of the Sites view as the export reads it.
struct SiteEntry {
    QString name;        // 网站
    QString url;         // 网址
    QVariant flag;       // 是否生成收藏夹; null counts as false
    int groupNumber = 0; // 分组
    QString groupName;   // the name of that group (used for GroupName folders)
};

// Where one site's shortcut goes.
struct ShortcutTarget {
    QString folder;   // the group folder, ending with '/'
    QString filePath; // folder + 网站 + ".url"
    QString url;      // 网址 exactly as stored: no "http://" completion
    bool operator==(const ShortcutTarget &) const = default;
};

// The target of one site, or nothing when its flag is not true. Throws a DataError
// naming the file when the site's name (or, for GroupName folders, its group's name)
// cannot be a file name, so nothing is written outside the favourites folder. A group
// without a name falls back to its number.
std::optional<ShortcutTarget> favoritesShortcutFor(const SiteEntry &site, const QString &favoritesFolder,
                                                   FavoritesFolderNaming naming);

// The targets of the flagged sites in view order; a later site with the same file wins
// when written. Throws at the first site that cannot be exported.
QList<ShortcutTarget> planFavoritesExport(const QList<SiteEntry> &sites, const QString &favoritesFolder,
                                          FavoritesFolderNaming naming);

// Creates the group folder when it is missing (one level only; a failure shows in the
// write that follows) and writes the shortcut. Throws a DataError naming the file.
void writeFavoritesShortcut(const ShortcutTarget &target);
