#include "tools/bookmarks_html.h"

#include "data/data_error.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCodec>

namespace {

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Text between tags, where a reader trims the blanks at either end: those are written as
// character references.
QString escapedText(const QString &text)
{
    QString out = escaped(text);
    qsizetype lead = 0;
    while (lead < out.size() && out.at(lead) == QLatin1Char(' '))
        ++lead;
    if (lead == out.size())
        return QString(lead, QLatin1Char(' ')).replace(QLatin1String(" "), QLatin1String("&#32;"));
    qsizetype trail = 0;
    while (out.at(out.size() - 1 - trail) == QLatin1Char(' '))
        ++trail;
    return QStringLiteral("&#32;").repeated(lead) + out.mid(lead, out.size() - lead - trail) +
           QStringLiteral("&#32;").repeated(trail);
}

QString unescaped(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QStringLiteral(" ")},
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const qsizetype semi = c == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i) : -1;
        if (semi > i + 1 && semi - i <= 10) {
            const QString ref = text.mid(i + 1, semi - i - 1);
            bool ok = false;
            char32_t code = 0;
            if (ref.startsWith(QLatin1String("#x"), Qt::CaseInsensitive))
                code = ref.mid(2).toUInt(&ok, 16);
            else if (ref.startsWith(QLatin1Char('#')))
                code = ref.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                out += QString::fromUcs4(&code, 1);
                i = semi;
                continue;
            }
            if (const auto it = named.find(ref.toLower()); it != named.end()) {
                out += *it;
                i = semi;
                continue;
            }
        }
        out += c;
    }
    return out;
}

struct Tag {
    QString name; // upper case, "/DL" for a closing tag
    QHash<QString, QString> attributes;
};

// Reads the tag that starts at `pos` ('<'); returns the position after its '>'.
qsizetype readTag(const QString &text, qsizetype pos, Tag &tag)
{
    qsizetype i = pos + 1;
    const qsizetype n = text.size();
    QString name;
    if (i < n && text.at(i) == QLatin1Char('/'))
        name += text.at(i++);
    while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == QLatin1Char('!')))
        name += text.at(i++);
    tag.name = name.toUpper();
    tag.attributes.clear();
    while (i < n && text.at(i) != QLatin1Char('>')) {
        if (text.at(i).isSpace() || text.at(i) == QLatin1Char('/')) {
            ++i;
            continue;
        }
        QString key;
        while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('=') &&
               text.at(i) != QLatin1Char('>'))
            key += text.at(i++);
        while (i < n && text.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && text.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < n && text.at(i).isSpace())
                ++i;
            if (i < n && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
                const QChar quote = text.at(i++);
                const qsizetype close = text.indexOf(quote, i);
                const qsizetype stop = close < 0 ? n : close;
                value = text.mid(i, stop - i);
                i = stop + 1;
            } else {
                while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('>'))
                    value += text.at(i++);
            }
        }
        if (!key.isEmpty())
            tag.attributes.insert(key.toUpper(), unescaped(value));
    }
    return i + 1;
}

QString decoded(const QByteArray &bytes)
{
    static const QRegularExpression declared(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9_.:-]+))"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.left(4096));
    const QString charset = declared.match(head).captured(1).toUpper();
    const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (charset.isEmpty() || charset == QLatin1String("UTF-8") || charset == QLatin1String("UTF8")) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes.mid(start));
        if (decoder.hasError())
            throw DataError(QStringLiteral("书签文件的文字不是 UTF-8 编码"));
        return text;
    }
    QTextCodec *codec = QTextCodec::codecForName(charset.toLatin1());
    if (!codec)
        throw DataError(QStringLiteral("书签文件声明了不认识的字符集“%1”").arg(charset));
    QTextCodec::ConverterState state;
    QString text = codec->toUnicode(bytes.constData() + start, int(bytes.size() - start), &state);
    if (state.invalidChars > 0)
        throw DataError(QStringLiteral("书签文件的文字不是 %1 编码").arg(charset));
    return text;
}

bool isWebLink(const QString &url)
{
    const QString u = url.trimmed();
    return !u.isEmpty() && !u.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive) &&
           !u.startsWith(QLatin1String("place:"), Qt::CaseInsensitive) &&
           !u.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

} // namespace

QByteArray bookmarksToHtml(const QList<Bookmark> &bookmarks)
{
    QString out = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                                 "<!-- This is an automatically generated file.\n"
                                 "     It will be read and overwritten.\n"
                                 "     DO NOT EDIT! -->\n"
                                 "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                                 "<TITLE>Bookmarks</TITLE>\n"
                                 "<H1>Bookmarks</H1>\n"
                                 "<DL><p>\n");
    QStringList folders;
    QHash<QString, QList<const Bookmark *>> byFolder;
    for (const Bookmark &b : bookmarks) {
        if (!byFolder.contains(b.folder))
            folders.append(b.folder);
        byFolder[b.folder].append(&b);
    }
    auto writeLinks = [&out](const QList<const Bookmark *> &links, const QString &indent) {
        for (const Bookmark *b : links) {
            out += indent +
                   QStringLiteral("<DT><A HREF=\"%1\">%2</A>\n").arg(escaped(b->url), escapedText(b->title));
            if (!b->description.isEmpty())
                out += indent + QStringLiteral("<DD>") + escapedText(b->description) + QLatin1Char('\n');
        }
    };
    for (const QString &folder : folders) {
        if (folder.isEmpty()) {
            writeLinks(byFolder.value(folder), QStringLiteral("    "));
            continue;
        }
        out += QStringLiteral("    <DT><H3>%1</H3>\n    <DL><p>\n").arg(escaped(folder));
        writeLinks(byFolder.value(folder), QStringLiteral("        "));
        out += QStringLiteral("    </DL><p>\n");
    }
    out += QStringLiteral("</DL><p>\n");
    return out.toUtf8();
}

BookmarkFile readBookmarksHtml(const QByteArray &bytes)
{
    const bool declared = bytes.left(1024).toUpper().contains("NETSCAPE-BOOKMARK-FILE-1");
    const QString text = decoded(bytes);
    if (!declared && !text.contains(QLatin1String("<DL"), Qt::CaseInsensitive))
        throw DataError(QStringLiteral("不是浏览器的书签文件（缺少 NETSCAPE-Bookmark-file-1 的书签列表）"));

    BookmarkFile result;
    QStringList path;
    QList<bool> levels; // per open <DL>: whether it opened a folder
    QString pendingFolder;
    bool hasPending = false;
    enum class Capture { None, Folder, Title, Description } capture = Capture::None;
    QString buffer;
    Bookmark link;
    qsizetype lastLink = -1;

    auto endCapture = [&] {
        const QString value = unescaped(buffer.trimmed());
        switch (capture) {
        case Capture::Folder:
            pendingFolder = value;
            hasPending = true;
            break;
        case Capture::Title:
            link.title = value.isEmpty() ? link.url : value;
            if (isWebLink(link.url)) {
                result.bookmarks.append(link);
                lastLink = result.bookmarks.size() - 1;
            } else {
                ++result.skipped;
                lastLink = -1;
            }
            break;
        case Capture::Description:
            if (lastLink >= 0)
                result.bookmarks[lastLink].description = value;
            break;
        case Capture::None:
            break;
        }
        capture = Capture::None;
        buffer.clear();
    };

    const qsizetype n = text.size();
    qsizetype pos = 0;
    Tag tag;
    while (pos < n) {
        const qsizetype lt = text.indexOf(QLatin1Char('<'), pos);
        const qsizetype stop = lt < 0 ? n : lt;
        if (capture != Capture::None)
            buffer += QStringView(text).mid(pos, stop - pos);
        if (lt < 0)
            break;
        if (QStringView(text).mid(lt, 4) == QLatin1String("<!--")) {
            const qsizetype close = text.indexOf(QLatin1String("-->"), lt + 4);
            pos = close < 0 ? n : close + 3;
            continue;
        }
        pos = readTag(text, lt, tag);
        const QString &name = tag.name;
        if (name == QLatin1String("BR")) {
            if (capture == Capture::Description)
                buffer += QLatin1Char('\n');
            continue;
        }
        // Inline markup inside a title or description is left out; any block tag ends them.
        if (name == QLatin1String("DT") || name == QLatin1String("DL") || name == QLatin1String("/DL") ||
            name == QLatin1String("H3") || name == QLatin1String("/H3") || name == QLatin1String("A") ||
            name == QLatin1String("/A") || name == QLatin1String("DD") || name == QLatin1String("HR")) {
            if (capture == Capture::Description || name.startsWith(QLatin1Char('/')) ||
                capture != Capture::None)
                endCapture();
        }
        if (name == QLatin1String("H3")) {
            capture = Capture::Folder;
            lastLink = -1;
        } else if (name == QLatin1String("A")) {
            link = Bookmark();
            link.folder = path.join(QLatin1Char('/'));
            link.url = tag.attributes.value(QStringLiteral("HREF")).trimmed();
            capture = Capture::Title;
        } else if (name == QLatin1String("DD")) {
            capture = Capture::Description;
        } else if (name == QLatin1String("DL")) {
            levels.append(hasPending);
            if (hasPending)
                path.append(pendingFolder.isEmpty() ? QStringLiteral("未命名") : pendingFolder);
            hasPending = false;
        } else if (name == QLatin1String("/DL")) {
            if (!levels.isEmpty() && levels.takeLast() && !path.isEmpty())
                path.removeLast();
            hasPending = false;
        }
    }
    endCapture();
    return result;
}
