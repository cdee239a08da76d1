#pragma once

#include <QDate>
#include <QDateTime>

// The program's one source of "today". Tests fix the date; the program reads the system
// clock.
namespace appclock {

QDate today();
QDateTime now();
// Fixes today's date (tests); an invalid date returns to the system clock.
void setFixedDate(const QDate &date);

} // namespace appclock
