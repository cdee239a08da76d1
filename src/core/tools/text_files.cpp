/*
 * Prepares and writes files for export: it checks names against the Windows rules, gives text CRLF
 * line ends, converts it to and from the locale's encoding, and replaces a file only once all its
 * bytes are written. Failures to create or write a file are thrown as DataError with one common
 * wording.
 */
#include "tools/text_files.h"

#include "data/data_error.h"

#include <QDir>
#include <QSaveFile>
#include <QTextCodec>

namespace {

// Only the part before the first dot counts, in any case: "nul.tar.gz" is a device name, and so is
// "com1.txt", while "COM0" and "COM10" are not.
bool isWindowsDeviceName(const QString &name)
{
    // Windows maps these names to devices whatever extension follows.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList fixed = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                      QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(stem))
        return true;
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))))
        return stem.at(3) >= QLatin1Char('1') && stem.at(3) <= QLatin1Char('9');
    return false;
}

} // namespace

bool isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
        switch (c.unicode()) {
        case '/':
        case '\\':
        case '<':
        case '>':
        case ':':
        case '"':
        case '|':
        case '?':
        case '*':
            return false;
        default:
            break;
        }
    }
    return !isWindowsDeviceName(name);
}

// Adds a separator only where the folder lacks one; an empty folder leaves the bare name. The path
// is built before the check so that the message can show it, and only the file name is checked,
// not the folder.
QString safeFilePath(const QString &folder, const QString &fileName)
{
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    path += fileName;
    if (!isSafeFileName(fileName))
        throw DataError(cannotCreateFileMessage(path, QStringLiteral("文件名、目录名或卷标语法不正确。")));
    return path;
}

QString withCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            // Consumes the "\n" of a "\r\n" pair, which would otherwise become a second line
            // break: "a\r\nb\rc" gives exactly two.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\r\n");
        } else if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray toLocaleBytes(const QString &text)
{
    QTextCodec *codec = QTextCodec::codecForLocale();
    // IgnoreHeader keeps a byte-order mark out of the output. Characters the locale's encoding
    // lacks are replaced, so such text does not read back the same.
    QTextEncoder encoder(codec, QTextCodec::IgnoreHeader);
    return encoder.fromUnicode(text);
}

QString fromLocaleBytes(const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForLocale();
    QTextDecoder decoder(codec, QTextCodec::IgnoreHeader);
    return decoder.toUnicode(bytes);
}

void writeFileAtomically(const QString &filePath, const QByteArray &bytes)
{
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw DataError(cannotCreateFileMessage(filePath, file.errorString()));
    // The device buffers; a failure may only show when the buffer goes out, and the
    // commit does not report that, so push it out first and check.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Must come before cancelWriting, which replaces the error text with its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw DataError(cannotCreateFileMessage(filePath, reason));
    }
    if (!file.commit())
        throw DataError(cannotCreateFileMessage(filePath, file.errorString()));
}

QString cannotCreateFileMessage(const QString &filePath, const QString &reason)
{
    // Both values go in with one arg call, so a "%2" inside the path is not taken for a
    // placeholder.
    return QStringLiteral("无法创建文件 %1。%2").arg(QDir::toNativeSeparators(filePath), reason);
}
