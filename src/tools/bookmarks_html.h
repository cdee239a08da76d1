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
    bool operator==(const Bookmark &) const = default;
};

// The file for the bookmarks in the given order: one folder per distinct `folder`, in the
// order of their first bookmark, UTF-8, every text escaped for HTML. Line breaks of a
// description are written as character references, so each bookmark stays on its lines.
QByteArray bookmarksToHtml(const QList<Bookmark> &bookmarks);

// What a bookmark file holds.
struct BookmarkFile {
    QList<Bookmark> bookmarks;
    int skipped = 0; // links that are not web addresses (javascript:, place:, empty)
};

// Reads a browser's bookmark file. The reader is tolerant: browsers do not close <DT> and
// <p>, attributes may be quoted or not, tags in any case. A nested folder becomes one
// path "A/B/C". The text is UTF-8 unless the file declares another charset. Throws a
// DataError when the file has no bookmark list at all or its text is not in its charset.
BookmarkFile readBookmarksHtml(const QByteArray &bytes);
