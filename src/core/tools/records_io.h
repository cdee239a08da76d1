#pragma once

#include "data/record_import.h"
#include "tools/bookmarks_html.h"
#include "tools/vcard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The import and export commands' work between files and records, without windows.

// Imports read the whole file; a larger one is refused before it is read, so a wrong or
// huge file neither fills the memory nor freezes the window for long. 32 MiB hold a phone's
// export of about 100,000 contacts; a larger file is most likely not contacts at all.
constexpr qint64 kMaxImportBytes = 32 * 1024 * 1024;

// The file's bytes. Throws a DataError naming the file when it cannot be read or is
// larger than kMaxImportBytes.
QByteArray readImportFile(const QString &path);

// The contacts as one .vcf file, vCard 3.0, in the given order.
QByteArray contactsToVCardFile(const QList<ContactValues> &contacts);

// Writes the contacts of one group, or all, in stored order to a .vcf file, reading and
// writing a record at a time, through a temporary file and one rename. Returns how many.
// Throws a DataError naming the file when it cannot be written.
int writeContactsVCardFile(Database &db, std::optional<int> group, const QString &path);
// The same for rows of `contactExportColumns()` values already read (a view's records).
void writeContactRowsVCardFile(const QList<QVariantList> &rows, const QHash<int, QString> &groupNames,
                               const QString &path);

// A contact read from a row of `contactExportColumns()` values, the group's name as 分组.
const QStringList &contactExportColumns(); // the data columns, 分组, the kept column
ContactValues contactFromRow(const QVariantList &row, const QHash<int, QString> &groupNames);

// The import of the cards of a .vcf file into 通讯录: into the group `group`, or, when
// it is empty, into the group each card names in CATEGORIES (a card without one goes to
// "默认分组"). A contact with the same 姓名 and 手机 as a stored one, or as an earlier card,
// is skipped.
struct ContactImport {
    ImportBatch batch;
    int skippedBinary = 0; // photos and other binary data, which have no column
};
ContactImport contactImport(const QList<VCard> &cards, std::optional<int> group);
// The same from the file's bytes, reading and mapping a card at a time, so that the cards
// of a large file are never all in memory. `goOn` is readVCards's: when it returns false
// the reading stops and there is no import.
std::optional<ContactImport> contactImport(const QByteArray &file, std::optional<int> group,
                                           const std::function<bool(qsizetype done)> &goOn = {});

// The import of a bookmark file into 网站收藏: each bookmark into the group named by its
// folder path; those at the top into `topGroup`; its ADD_DATE as 添加日期. A site whose 网址
// is stored already, or came earlier in the file, is skipped.
ImportBatch bookmarkImport(const QList<Bookmark> &bookmarks, int topGroup);

// The text the user sees after an import.
QString importSummary(const QString &what, const ImportCounts &counts, const QString &duplicateRule);
