/*
 * Clears a data file's leftover copy, then its partial backups, then abandoned temporary folders.
 */
#include "app/work_files.h"

#include "app/app_settings.h"
#include "app/backups.h"
#include "app/paths.h"
#include "data/copy_folder.h"

#include <QFile>
#include <QFileInfo>

namespace workfiles {

void removeLeftovers(const QString &dataFile)
{
    const QString copy = paths::tempFilePath(dataFile);
    // The journal goes first, so a stop between the two leaves no journal without its copy.
    for (const QString &file : {copy + QStringLiteral("-journal"), copy}) {
        const QFileInfo info(file);
        // A dangling link fails isFile(), which follows links.
        if (info.isFile() || info.isSymLink())
            QFile::remove(file);
    }
    backups::removePartial(backups::folderFor(dataFile, AppSettings(dataFile)), dataFile);
    copy_folder::removeAbandoned();
}

} // namespace workfiles
