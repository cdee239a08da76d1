#pragma once

#include <QString>
#include <QUrl>

// Addresses handed to the desktop's default handler. The texts come from the user's
// records and are passed on as they stand: only the "http://" completion is added.

// The web address `wzh_dakai` opens: empty stays empty (nothing to open); an address
// beginning with exactly "http" or "ftp" (case counts) stays as it is; anything else
// gets "http://" in front.
QString wzhAddress(const QString &address);

// The same address as a URL for the desktop; an empty URL when there is nothing to open.
QUrl wzhUrl(const QString &address);

// "mailto:" followed by the value as it stands (blanks included); an empty URL for an
// empty value.
QUrl mailtoUrl(const QString &address);
