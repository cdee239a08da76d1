/*
 * Answers from two static overrides: a valid fixed moment wins over a fixed date, and the system
 * clock serves when neither is valid.
 */
#include "app/clock.h"

namespace {
QDate g_fixed;
QDateTime g_fixedMoment;
} // namespace

namespace appclock {

QDate today()
{
    if (g_fixedMoment.isValid())
        return g_fixedMoment.date();
    return g_fixed.isValid() ? g_fixed : QDate::currentDate();
}

QDateTime now()
{
    if (g_fixedMoment.isValid())
        return g_fixedMoment;
    // With only the date fixed, the time of day still runs on.
    if (g_fixed.isValid())
        return QDateTime(g_fixed, QTime::currentTime());
    return QDateTime::currentDateTime();
}

void setFixedDate(const QDate &date)
{
    g_fixed = date;
}

void setFixedDateTime(const QDateTime &moment)
{
    g_fixedMoment = moment;
}

} // namespace appclock
