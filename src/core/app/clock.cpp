#include "app/clock.h"

namespace {
QDate g_fixed;
}

namespace appclock {

QDate today()
{
    return g_fixed.isValid() ? g_fixed : QDate::currentDate();
}

QDateTime now()
{
    if (g_fixed.isValid())
        return QDateTime(g_fixed, QTime::currentTime());
    return QDateTime::currentDateTime();
}

void setFixedDate(const QDate &date)
{
    g_fixed = date;
}

} // namespace appclock
