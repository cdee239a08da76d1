#pragma once

#include <QStringView>

// A decimal whole number with an optional sign; nothing else, blanks included. The dates
// typed into text fields are read with it, part by part.
inline bool parseWhole(QStringView text, int *value)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-')))
        i = 1;
    if (i >= text.size())
        return false;
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text.at(k) < QLatin1Char('0') || text.at(k) > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok;
}
