#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The bookmark file every desktop browser imports and exports: the HTML of
// "NETSCAPE-Bookmark-file-1", folders as <H3> headings over nested <DL> lists.

struct Bookmark {
    QString folder;      // the folder path, levels joined with '/'; empty at the top
    QString title;       // 网站
    QString url;         // 网址
    QString description; // 备注
    QString addDate;     // 添加日期: the ADD_DATE the file gave, as written there
    bool operator==(const Bookmark &) const = default;
};

// How deep the reader follows nested folders: the bookmarks of folders nested deeper go
// into their ancestor at this level.
constexpr int kMaxFolderDepth = 100;
// The longest folder path the reader gives (it names a group); a longer one is cut there.
constexpr qsizetype kMaxFolderPathLength = 255;

// The file for the bookmarks in the given order, UTF-8, every text escaped for HTML. A
// folder path is written as nested folders, one level per part between the '/'s (empty
// parts left out), so "A" and "A/B" share the folder A; each folder where its first
// bookmark is, the bookmarks in their order. Line breaks of a description are written as
// character references, so each bookmark stays on its lines. ADD_DATE when there is one.
QByteArray bookmarksToHtml(const QList<Bookmark> &bookmarks);

// What a bookmark file holds.
struct BookmarkFile {
    QList<Bookmark> bookmarks;
    int skipped = 0;     // links that are not web addresses (javascript:, place:, empty)
    int deepFolders = 0; // folders nested deeper than kMaxFolderDepth
};

// Reads a browser's bookmark file. The reader is tolerant: browsers do not close <DT> and
// <p>, attributes may be quoted or not, tags in any case. A nested folder becomes one
// path "A/B/C", at most kMaxFolderDepth levels and kMaxFolderPathLength characters; the
// bookmarks of one folder share its path, so the memory needed stays in proportion to the
// file. The text is UTF-8 unless the file declares another charset. Throws a DataError
// when the file has no bookmark list at all or its text is not in its charset.
BookmarkFile readBookmarksHtml(const QByteArray &bytes);
