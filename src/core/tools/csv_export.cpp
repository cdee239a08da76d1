/*
 * Turns a header and rows into the bytes of a CSV file, passing each field through csvField before
 * the line is encoded.
 */
#include "tools/csv_export.h"

QString csvField(const QString &text)
{
    bool quote = false;
    for (QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r')) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString out = text;
    // The inner quotes are doubled before the outer ones are added, or the outer ones would be
    // doubled too: a"b becomes "a""b".
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QByteArray csvBytes(const QStringList &header, const QList<QStringList> &rows)
{
    QByteArray out("\xEF\xBB\xBF");
    // Writes as many fields as the list has; rows are not padded to the header's length.
    auto line = [&out](const QStringList &fields) {
        QString text;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            text += csvField(fields.at(i));
        }
        out += text.toUtf8();
        out += "\r\n";
    };
    line(header);
    for (const QStringList &row : rows)
        line(row);
    return out;
}
