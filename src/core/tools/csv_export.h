#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A CSV file as spreadsheet programs read it: UTF-8 with a byte-order mark (without it,
// Chinese spreadsheet programs take the text for the local code page), a header of column
// names, fields quoted as RFC 4180 says, lines ending with CR LF.

// One field: quoted, with its quotes doubled, when it holds a comma, a quote or a line
// break; as it is otherwise.
QString csvField(const QString &text);

// The whole file: byte-order mark, header, one line per row.
QByteArray csvBytes(const QStringList &header, const QList<QStringList> &rows);
