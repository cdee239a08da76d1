/*
 * Reads a typed day count and turns it into a date the program can store. Reading never fails: bad
 * text counts as 0, and an oversized number is clamped and then refused by the span check.
 */
#include "tools/memo_ahead.h"

#include <limits>

qint64 memoDayCount(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const bool negative = !t.isEmpty() && t.at(0) == QLatin1Char('-');
    if (!t.isEmpty() && (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')))
        i = 1;
    if (i >= t.size())
        return 0;
    for (qsizetype k = i; k < t.size(); ++k) {
        if (t.at(k) < QLatin1Char('0') || t.at(k) > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = t.toLongLong(&ok, 10);
    if (ok)
        return value;
    // Only digits follow the sign here, so a failed conversion means overflow:
    // "99999999999999999999" gives the largest qint64.
    return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

std::optional<QDate> memoAheadDate(const QDate &today, qint64 days)
{
    // Years 1 to 9999 span fewer than 3,700,000 days; checking first keeps addDays far
    // from overflow.
    constexpr qint64 kSpan = 3'700'000;
    if (!today.isValid() || days > kSpan || days < -kSpan)
        return std::nullopt;
    const QDate date = today.addDays(days);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return date;
}
