#include "tools/bookmarks_html.h"

#include "data/data_error.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCodec>

#include <algorithm>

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
        // A reference is at most ten characters from '&' to ';'; looking no further keeps
        // a text of many '&' without ';' linear.
        qsizetype semi = -1;
        if (c == QLatin1Char('&')) {
            const qsizetype end = std::min(text.size(), i + 11);
            for (qsizetype j = i + 1; j < end && semi < 0; ++j) {
                if (text.at(j) == QLatin1Char(';'))
                    semi = j;
            }
        }
        if (semi > i + 1) {
            const QString ref = text.mid(i + 1, semi - i - 1);
            bool ok = false;
            char32_t code = 0;
            if (ref.startsWith(QLatin1String("#x"), Qt::CaseInsensitive))
                code = ref.mid(2).toUInt(&ok, 16);
            else if (ref.startsWith(QLatin1Char('#')))
                code = ref.mid(1).toUInt(&ok, 10);
            // A surrogate is half of a character, not one: left as written.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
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

// The text cut to at most `length` characters, never inside a surrogate pair.
QString cutTo(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    QString cut = text.left(length);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

// The group name of a folder in the folder `parent` (empty at the top): the path joined
// with '/', at most kMaxFolderPathLength characters, not ending in the '/' before a part
// cut off. A folder's path is made from its parent's, so each costs no more than its name.
QString folderPath(const QString &parent, const QString &name)
{
    const QString full =
        parent.isEmpty() ? name : parent + QLatin1Char('/') + cutTo(name, kMaxFolderPathLength);
    if (full.size() <= kMaxFolderPathLength)
        return full;
    QString path = cutTo(full, kMaxFolderPathLength);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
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
    // The folders as a tree: each holds its bookmarks and folders in the order they came.
    struct Folder {
        QString name;
        QHash<QString, qsizetype> children; // by name, into `tree`
        QList<qsizetype> items;             // a folder's index into `tree`, or ~ a bookmark's index
    };
    QList<Folder> tree{Folder()};
    for (qsizetype i = 0; i < bookmarks.size(); ++i) {
        qsizetype at = 0;
        for (const QString &part : bookmarks.at(i).folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const auto found = tree[at].children.constFind(part);
            if (found != tree[at].children.cend()) {
                at = *found;
                continue;
            }
            const qsizetype child = tree.size();
            tree[at].children.insert(part, child);
            tree[at].items.append(child);
            tree.append(Folder{part, {}, {}});
            at = child;
        }
        tree[at].items.append(~i);
    }
    // Written from a list of what is left to write rather than by recursion: a path holds
    // as many levels as there are '/' in a group name.
    struct Open {
        qsizetype folder;
        qsizetype next = 0;
    };
    QList<Open> open{Open{0}};
    while (!open.isEmpty()) {
        Open &top = open.last();
        // Indented by level, though no deeper than a reader follows.
        const QString indent(4 * std::min(open.size(), qsizetype(kMaxFolderDepth)), QLatin1Char(' '));
        if (top.next == tree.at(top.folder).items.size()) {
            open.removeLast();
            if (!open.isEmpty())
                out += QString(4 * std::min(open.size(), qsizetype(kMaxFolderDepth)), QLatin1Char(' ')) +
                       QStringLiteral("</DL><p>\n");
            continue;
        }
        const qsizetype item = tree.at(top.folder).items.at(top.next++);
        if (item >= 0) {
            out += indent + QStringLiteral("<DT><H3>%1</H3>\n").arg(escapedText(tree.at(item).name)) +
                   indent + QStringLiteral("<DL><p>\n");
            open.append(Open{item});
            continue;
        }
        const Bookmark &b = bookmarks.at(~item);
        out += indent + QStringLiteral("<DT><A HREF=\"") + escaped(b.url) + QLatin1Char('"');
        if (!b.addDate.isEmpty())
            out += QStringLiteral(" ADD_DATE=\"") + escaped(b.addDate) + QLatin1Char('"');
        out += QLatin1Char('>') + escapedText(b.title) + QStringLiteral("</A>\n");
        if (!b.description.isEmpty())
            out += indent + QStringLiteral("<DD>") + escapedText(b.description) + QLatin1Char('\n');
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
    QStringList paths;  // the path of each open folder, at most kMaxFolderDepth
    QString folder;     // the innermost one, which every bookmark in it shares
    QList<bool> levels; // per open <DL>: whether it added a folder to `paths`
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
            link.folder = folder;
            link.url = tag.attributes.value(QStringLiteral("HREF")).trimmed();
            link.addDate = tag.attributes.value(QStringLiteral("ADD_DATE"));
            capture = Capture::Title;
        } else if (name == QLatin1String("DD")) {
            capture = Capture::Description;
        } else if (name == QLatin1String("DL")) {
            // A folder deeper than the limit adds no level: its bookmarks stay in the
            // folder at the limit.
            const bool level = hasPending && paths.size() < kMaxFolderDepth;
            if (hasPending && !level)
                ++result.deepFolders;
            levels.append(level);
            if (level) {
                folder =
                    folderPath(folder, pendingFolder.isEmpty() ? QStringLiteral("未命名") : pendingFolder);
                paths.append(folder);
            }
            hasPending = false;
        } else if (name == QLatin1String("/DL")) {
            if (!levels.isEmpty() && levels.takeLast() && !paths.isEmpty()) {
                paths.removeLast();
                folder = paths.isEmpty() ? QString() : paths.last();
            }
            hasPending = false;
        }
    }
    endCapture();
    return result;
}
