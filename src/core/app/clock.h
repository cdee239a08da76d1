#pragma once

#include <QDate>
#include <QDateTime>

// The program's one source of "today" and "now". Tests fix the date, or the date and time
// (the idle lock counts minutes by it); the program reads the system clock.
namespace appclock {

QDate today();
QDateTime now();
// Fixes today's date (tests); an invalid date returns to the system clock.
void setFixedDate(const QDate &date);
// Fixes the date and time (tests): now() returns it until it is set again; an invalid
// one returns to the system clock.
void setFixedDateTime(const QDateTime &moment);

} // namespace appclock
