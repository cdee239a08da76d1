/*
 * Finds the first line of a text and writes a note to its .txt file, leaving name checks, encoding
 * and replacement to text_files.
 */
#include "tools/tips_tools.h"

#include "tools/text_files.h"

QString firstLine(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return text.left(i);
    }
    return text;
}

QString tipsFilePath(const QString &folder, const QString &title)
{
    return safeFilePath(folder, title + QStringLiteral(".txt"));
}

QString writeTipsFile(const QString &folder, const QString &title, const QString &text)
{
    // A refused title throws here, before anything is written.
    const QString path = tipsFilePath(folder, title);
    writeFileAtomically(path, toLocaleBytes(withCrLf(text)));
    return path;
}
