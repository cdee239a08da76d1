#pragma once

#include <QDate>
#include <QString>
#include <optional>

// The day count of a memo dated ahead: the text as a whole number (blanks around it
// allowed), anything else 0. No bounds; a number too large for the count keeps its sign
// at the largest value, which no date can reach.
qint64 memoDayCount(const QString &text);

// today + days, or nothing when that date cannot be stored (outside the years 1 to 9999).
std::optional<QDate> memoAheadDate(const QDate &today, qint64 days);
