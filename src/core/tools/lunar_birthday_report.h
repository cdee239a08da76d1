#pragma once

#include "tools/birthday_report.h"

// The birthday report of a contact whose birthday is a lunar date ("yyyy-mm-dd", a leap
// month as "yyyy-闰mm-dd"): the report of the Gregorian birth date, then one more line with
// the lunar birth date in Chinese form and the Gregorian date of this year's lunar
// birthday. A lunar date that does not exist is an error with its reason.
BirthdayReport lunarBirthdayReport(const QString &birthdayText, const QString &name, const QDate &today);
