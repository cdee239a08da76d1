/*
 * Reads vCard bytes into cards, turns a card into contact columns, and writes contact columns back
 * as vCard 3.0 text. On the way in, readVCards joins physical lines into logical ones, Reader
 * parses each and hands over a card at its END, and contactFromVCard spreads the properties over
 * columns, labelled lines in 其它 and kept raw lines. On the way out, appendContactVCard reads those
 * same labelled and kept lines again, so the wording the import writes and the wording the export
 * recognises must change together. Both directions take their column lists from
 * ContactCardColumns. Malformed input ends in a DataError, with the line number wherever one line
 * is to blame.
 */
#include "tools/vcard.h"

#include "base/kept_column.h"
#include "base/notebook.h"
#include "data/chinese_surnames.h"
#include "data/data_error.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextCodec>
#include <algorithm>
#include <optional>

namespace {

// Does not return, so code after a failed check may rely on what was checked: after the codec test
// in decodeText, for instance, the pointer is not null.
[[noreturn]] void fail(int line, const QString &what)
{
    throw DataError(QStringLiteral("第 %1 行：%2").arg(line).arg(what));
}

// A piece of the file for an error text: printable, and short.
QString shown(const QByteArray &bytes)
{
    // The cut counts bytes, not characters, so a Chinese character at the limit may be split and
    // show as a replacement mark. Good enough for an error text, not for data.
    QString s = QString::fromUtf8(bytes.left(40));
    for (QChar &c : s) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return s;
}

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Index of the first byte `sep` that is not inside double quotes, or -1.
qsizetype unquotedIndex(const QByteArray &s, char sep, qsizetype from = 0)
{
    // `from` must lie outside quotes, because the state starts unquoted; property() keeps to this
    // by going on just after a separator found here. In `TEL;X="a:b":12` the colon at 8 is quoted
    // and the one at 11 is returned. A quote that is never closed hides every later separator.
    bool quoted = false;
    for (qsizetype i = from; i < s.size(); ++i) {
        const char c = s.at(i);
        if (c == '"')
            quoted = !quoted;
        else if (c == sep && !quoted)
            return i;
    }
    return -1;
}

// Whether the head of a logical line (up to its first unquoted colon) names
// quoted-printable. The line grows while it is read; each call looks only at what was added
// since the last, so a long line joined from many pieces is scanned once.
class HeadScan {
public:
    // Needed whenever the logical line is replaced: the offsets below point into the old one.
    void reset() { *this = HeadScan(); }
    // The line lost its last byte (the '=' of a soft line break) before it grows again.
    void chopped()
    {
        // Without a colon the scan has reached the end of the line, the removed '=' included. With
        // 10 bytes scanned, the next piece starts at index 9, and a count left at 10 would skip
        // its first byte. Once the colon is known the answer is final and the count no longer
        // matters.
        if (m_colon < 0 && m_scanned > 0)
            --m_scanned;
    }

    // `line` must be the same logical line as in the last call, only longer, or shorter by the one
    // byte told to chopped(). The word is matched in any letter case, anywhere in the head.
    bool quotedPrintable(const QByteArray &line)
    {
        static constexpr char kWord[] = "QUOTED-PRINTABLE";
        static constexpr qsizetype kLength = sizeof(kWord) - 1;
        if (m_colon >= 0)
            return m_qp;
        // The old end is kept for the second loop. The word has 16 letters, so one completed by
        // new bytes starts at most 15 before that end: with 20 bytes seen earlier, the search
        // begins at 5.
        const qsizetype from = m_scanned;
        qsizetype end = line.size();
        for (qsizetype i = m_scanned; i < line.size(); ++i) {
            const char c = line.at(i);
            if (c == '"') {
                m_quoted = !m_quoted;
            } else if (c == ':' && !m_quoted) {
                m_colon = i;
                // The search for the word stops at the colon, so a value that merely mentions it
                // does not count.
                end = i;
                break;
            }
        }
        m_scanned = end;
        // The word may straddle the old end: look again at its last letters.
        for (qsizetype i = std::max<qsizetype>(0, from - kLength + 1); !m_qp && i + kLength <= end; ++i)
            m_qp = qstrnicmp(line.constData() + i, kWord, kLength) == 0;
        return m_qp;
    }

private:
    // Bytes before this index have been checked for quotes and the colon, and are not looked at
    // again.
    qsizetype m_scanned = 0;
    qsizetype m_colon = -1;
    // Carried from call to call, since a quoted parameter may begin in one piece and end in the
    // next.
    bool m_quoted = false;
    bool m_qp = false;
};

// The value of a hex digit in either letter case, or -1, which decodeQuotedPrintable uses to tell
// an escape from a plain '='.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Quoted-printable to bytes. Phones sometimes leave a lone '=' unencoded: it stays as it is.
QByteArray decodeQuotedPrintable(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        // An escape needs two hex digits after the '='. "=E5=A7" becomes the bytes E5 A7, while
        // the '=' in "a=x" or in the last two places of the value is copied as it is.
        if (c == '=' && i + 2 < in.size() && hexValue(in.at(i + 1)) >= 0 && hexValue(in.at(i + 2)) >= 0) {
            out.append(char(hexValue(in.at(i + 1)) * 16 + hexValue(in.at(i + 2))));
            // Passes the two digits; the loop itself passes the '='.
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Strict on purpose: bytes that do not fit the charset raise an error naming the line instead of
// turning into replacement characters. An empty charset means UTF-8.
QString decodeText(const QByteArray &bytes, const QString &charset, int line)
{
    const QString name = charset.trimmed().toUpper();
    if (name.isEmpty() || name == QLatin1String("UTF-8") || name == QLatin1String("UTF8")) {
        // Stateless makes a sequence cut off at the end of the value an error; otherwise the
        // decoder would hold it back for a next call that never comes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes);
        if (decoder.hasError())
            fail(line, QStringLiteral("文字不是 UTF-8 编码（缺少 CHARSET 参数，或字符集不对）"));
        return text;
    }
    QTextCodec *codec = QTextCodec::codecForName(name.toLatin1());
    if (!codec)
        fail(line, QStringLiteral("不认识的字符集“%1”").arg(charset));
    // The state is how the codec reports trouble: invalidChars counts bytes it could not map, and
    // remainingChars is above zero when the value ends in the middle of a character.
    QTextCodec::ConverterState state;
    QString text = codec->toUnicode(bytes.constData(), int(bytes.size()), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        fail(line, QStringLiteral("文字不是 %1 编码").arg(charset));
    return text;
}

// The parser's state between logical lines. readVCards feeds property() one unfolded line after
// another and looks at inCard, taken and card for folding and for its closing checks.
struct Reader {
    explicit Reader(const std::function<void(VCard &&)> &t) : take(t) {}

    // Only a reference: the function passed in must outlive the reader.
    const std::function<void(VCard &&)> &take;
    // Cards handed over so far. While it is 0 and no card is open, a malformed line is reported as
    // "not a vCard file" rather than as a fault in one property.
    int taken = 0;
    bool inCard = false;
    bool unicodeFile = false; // read from UTF-16: every value is text already
    // Meaningful only while inCard is true. Its line is that of BEGIN, which the errors about a
    // missing END quote.
    VCard card;

    // Takes one logical line without its line ends. BEGIN, END and VERSION steer the reader and
    // are not stored; any other line becomes a property of the open card.
    void property(const QByteArray &raw, int line)
    {
        const qsizetype colon = unquotedIndex(raw, ':');
        if (colon < 0) {
            if (!inCard && taken == 0)
                fail(line, QStringLiteral("不是 vCard 文件（应以 BEGIN:VCARD 开始）"));
            fail(line, QStringLiteral("缺少冒号：“%1”").arg(shown(raw)));
        }
        // The value stays raw bytes until the parameters are read, because they decide its
        // encoding and charset.
        const QByteArray head = raw.left(colon);
        const QByteArray value = raw.mid(colon + 1);

        QList<QByteArray> parts;
        // Splits the head at semicolons outside quotes: "TEL;TYPE=CELL" gives "TEL" and
        // "TYPE=CELL". At least one part is appended, even for an empty head, so takeFirst below
        // has something to take.
        for (qsizetype from = 0;;) {
            const qsizetype semi = unquotedIndex(head, ';', from);
            parts.append(head.mid(from, semi < 0 ? -1 : semi - from));
            if (semi < 0)
                break;
            from = semi + 1;
        }
        const QByteArray fullName = parts.takeFirst().trimmed();
        QByteArray name = fullName;
        QByteArray group;
        // Splits at the last dot. The dot is no name character, so "a.b.TEL" fails the check below
        // through its group "a.b".
        if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0) {
            group = name.left(dot);
            name = name.mid(dot + 1); // a group prefix such as "item1."
        }
        const bool nameOk = !name.isEmpty() && std::all_of(name.begin(), name.end(), isNameChar) &&
                            std::all_of(group.begin(), group.end(), isNameChar);
        if (!nameOk) {
            if (!inCard && taken == 0)
                fail(line, QStringLiteral("不是 vCard 文件（应以 BEGIN:VCARD 开始）"));
            fail(line, QStringLiteral("属性名不合规：“%1”").arg(shown(raw.left(colon))));
        }

        VCardProperty p;
        p.name = QString::fromLatin1(name).toUpper();
        p.group = QString::fromLatin1(group);
        // The head starts with the name as written, group and letter case included, so that a kept
        // line can go out again in its own form.
        p.head = QString::fromLatin1(fullName);
        p.line = line;
        for (const QByteArray &part : parts) {
            const qsizetype eq = part.indexOf('=');
            QString key, val;
            if (eq < 0) {
                // vCard 2.1 writes bare parameters: "TEL;CELL", "NOTE;QUOTED-PRINTABLE".
                val = QString::fromUtf8(part.trimmed());
                const QString upper = val.toUpper();
                key = (upper == QLatin1String("QUOTED-PRINTABLE") || upper == QLatin1String("BASE64") ||
                       upper == QLatin1String("8BIT") || upper == QLatin1String("7BIT"))
                          ? QStringLiteral("ENCODING")
                          : QStringLiteral("TYPE");
            } else {
                key = QString::fromUtf8(part.left(eq).trimmed()).toUpper();
                val = QString::fromUtf8(part.mid(eq + 1).trimmed());
            }
            // ENCODING and CHARSET stay out of the head because the value is stored decoded and is
            // written as UTF-8; a kept line that still announced them would be read wrongly. A
            // bare parameter gets its name here: "TEL;CELL" gives the head "TEL;TYPE=CELL".
            if (key != QLatin1String("ENCODING") && key != QLatin1String("CHARSET"))
                p.head += QLatin1Char(';') + (eq < 0 ? QStringLiteral("TYPE=") : QString()) +
                          QString::fromUtf8(part.trimmed());
            // The quotes go only from the stored value. The head above has already taken the
            // parameter with them, since a colon or semicolon inside needs them when the line is
            // written again.
            if (val.size() >= 2 && val.startsWith(QLatin1Char('"')) && val.endsWith(QLatin1Char('"')))
                val = val.mid(1, val.size() - 2);
            // Appends, so repeated parameters such as TYPE=HOME;TYPE=FAX all count.
            p.params[key].append(val);
        }

        if (p.name == QLatin1String("BEGIN")) {
            if (value.trimmed().toUpper() != "VCARD")
                fail(line, QStringLiteral("不认识的 BEGIN:%1").arg(shown(value.trimmed())));
            // Cards do not nest: a BEGIN inside an open card means that the END before it is
            // missing.
            if (inCard)
                fail(line, QStringLiteral("上一张名片（第 %1 行起）没有 END:VCARD").arg(card.line));
            inCard = true;
            card = VCard();
            card.line = line;
            return;
        }
        if (!inCard)
            fail(line, QStringLiteral("名片之外的内容（应为 BEGIN:VCARD）"));
        if (p.name == QLatin1String("END")) {
            if (value.trimmed().toUpper() != "VCARD")
                fail(line, QStringLiteral("不认识的 END:%1").arg(shown(value.trimmed())));
            // Filled in only now, so while a card without VERSION is being read its version is
            // empty and folded lines are joined by the 3.0 rule.
            if (card.version.isEmpty())
                card.version = QStringLiteral("3.0");
            ++taken;
            // Each card leaves as soon as it is complete. An error further down the file is thrown
            // after the earlier cards have gone out, so a caller that wants all or nothing must
            // undo them itself.
            take(std::move(card));
            card = VCard();
            inCard = false;
            return;
        }
        if (p.name == QLatin1String("VERSION")) {
            const QString v = QString::fromUtf8(value.trimmed());
            if (v != QLatin1String("2.1") && v != QLatin1String("3.0") && v != QLatin1String("4.0"))
                fail(line, QStringLiteral("不支持的 vCard 版本“%1”（可读 2.1、3.0、4.0）")
                               .arg(shown(value.trimmed())));
            // readVCards looks at this while joining lines, so the 2.1 folding rule applies only
            // from the VERSION line on.
            card.version = v;
            return;
        }

        // The first ENCODING counts, and no encoding at all means plain text.
        const QString encoding = p.params.value(QStringLiteral("ENCODING")).value(0).toUpper();
        QByteArray bytes = value;
        if (encoding == QLatin1String("QUOTED-PRINTABLE")) {
            bytes = decodeQuotedPrintable(value);
        } else if (encoding == QLatin1String("BASE64") || encoding == QLatin1String("B")) {
            // A binary property keeps only this flag: its value stays empty, and the data goes no
            // further.
            p.binary = true;
        } else if (!encoding.isEmpty() && encoding != QLatin1String("8BIT") &&
                   encoding != QLatin1String("7BIT")) {
            fail(line, QStringLiteral("不认识的编码“%1”").arg(encoding));
        }
        // With unicodeFile set, the bytes are already UTF-8 from the conversion in readVCards, and
        // the empty charset tells decodeText so.
        if (!p.binary)
            p.value = decodeText(
                bytes, unicodeFile ? QString() : p.params.value(QStringLiteral("CHARSET")).value(0), line);
        card.properties.append(std::move(p));
    }
};

} // namespace

// Flattens both ways of giving several types, upper-cased: "TYPE=cell,voice;TYPE=pref" gives CELL,
// VOICE, PREF. Callers can compare with capital letters only.
QStringList VCardProperty::types() const
{
    QStringList out;
    for (const QString &t : params.value(QStringLiteral("TYPE"))) {
        for (const QString &one : t.split(QLatin1Char(','), Qt::SkipEmptyParts))
            out.append(one.trimmed().toUpper());
    }
    return out;
}

// Collects the cards in a list. An error thrown part way through leaves the caller with none of
// them.
QList<VCard> readVCards(const QByteArray &bytes)
{
    QList<VCard> cards;
    readVCards(bytes, [&cards](VCard &&card) { cards.append(std::move(card)); });
    return cards;
}

// Returns false when goOn asks to stop; cards taken by then stay taken, and the closing checks are
// not made. goOn is asked at the start, then about every 64 KiB, and once more at the end, where
// its answer is ignored.
bool readVCards(const QByteArray &file, const std::function<void(VCard &&)> &take,
                const std::function<bool(qsizetype done)> &goOn)
{
    Reader reader(take);
    // A UTF-16 file (its byte-order mark tells the byte order) is read as the same text in
    // UTF-8; a CHARSET it names has no say then.
    QByteArray converted;
    const bool littleEndian = file.startsWith("\xFF\xFE"), bigEndian = file.startsWith("\xFE\xFF");
    if (littleEndian || bigEndian) {
        // The two bytes of the mark are cut off before decoding, and Stateless turns an odd byte
        // left at the end into an error.
        QStringDecoder decoder(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        const QString text = decoder(QByteArrayView(file).sliced(2));
        if (decoder.hasError())
            throw DataError(QStringLiteral("文字不是 UTF-16 编码"));
        converted = text.toUtf8();
        reader.unicodeFile = true;
    }
    const QByteArray &bytes = reader.unicodeFile ? converted : file;
    // Left in place, a UTF-8 mark would become part of the first property name, and BEGIN would be
    // refused.
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The line being joined. It is handed on only when the next physical line proves not to
    // continue it, which is why flush() must run once more after the loop. logicalLine holds the
    // number of its first physical line, the one errors name.
    QByteArray logical;
    HeadScan head;
    int logicalLine = 0;
    int lineNo = 0;
    qsizetype nextReport = 0;
    auto flush = [&] {
        if (!logical.isEmpty())
            reader.property(logical, logicalLine);
        logical.clear();
        head.reset();
    };
    while (pos < bytes.size()) {
        if (goOn && pos >= nextReport) {
            // The share of the file read so far; a UTF-16 file's bytes count half.
            if (!goOn(reader.unicodeFile ? pos * file.size() / std::max<qsizetype>(1, bytes.size()) : pos))
                return false;
            nextReport = pos + 64 * 1024;
        }
        // A last line without a line feed runs to the end of the bytes, and the pos set below then
        // ends the loop.
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = QByteArrayView(bytes).sliced(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = end + 1;
        ++lineNo;

        // Tested before folding, because a blank at the start of the next quoted-printable line is
        // text. A value ending in "=E5=" followed by the line "=A7=93" is joined to "=E5=A7=93",
        // which decodes to 姓. The head must name the encoding, or the '=' that pads Base64 would
        // be taken for a soft break.
        if (!logical.isEmpty() && logical.endsWith('=') && head.quotedPrintable(logical)) {
            // A soft line break of quoted-printable: the value goes on in the next line.
            logical.chop(1);
            head.chopped();
            logical.append(line);
        } else if (!logical.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'))) {
            // Folding: vCard 2.1 keeps the blank, 3.0 and 4.0 remove it.
            const bool keepBlank = reader.inCard && reader.card.version == QLatin1String("2.1");
            logical.append(keepBlank ? line : line.sliced(1));
        } else {
            flush();
            // flush() has already closed the property before the blank line, so there is nothing
            // to start.
            if (line.trimmed().isEmpty())
                continue;
            logical = line.toByteArray();
            logicalLine = lineNo;
        }
    }
    flush();
    if (reader.inCard)
        fail(lineNo, QStringLiteral("文件在 END:VCARD 之前结束（名片从第 %1 行起）").arg(reader.card.line));
    // An empty file, or one of blank lines only, ends here.
    if (reader.taken == 0)
        throw DataError(QStringLiteral("文件中没有名片（BEGIN:VCARD）"));
    if (goOn)
        goOn(file.size());
    return true;
}

// Undoes vcardEscape: \n and \N become a line feed, and any other escaped character loses its
// backslash. A single backslash at the very end stays.
QString vcardUnescape(const QString &value)
{
    if (!value.contains(QLatin1Char('\\')))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Each pair is consumed as a whole, so an escaped backslash followed by the letter n gives
        // a backslash and an n, not a line break.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value.at(++i);
            if (n == QLatin1Char('n') || n == QLatin1Char('N'))
                out.append(QLatin1Char('\n'));
            else
                out.append(n);
        } else {
            out.append(c);
        }
    }
    return out;
}

// Splits first and unescapes each piece afterwards; the other way round, an escaped separator
// would split too. `a\;b;c` gives "a;b" and "c". The list has at least one entry: an empty value
// gives one empty text.
QStringList vcardSplit(const QString &value, QChar separator)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\')) {
            ++i;
        } else if (value.at(i) == separator) {
            out.append(vcardUnescape(value.mid(start, i - start)));
            start = i + 1;
        }
    }
    out.append(vcardUnescape(value.mid(start)));
    return out;
}

// Makes a text fit for one content line. Each kind of line break becomes \n, so a CR LF comes back
// from vcardUnescape as a single LF.
QString vcardEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\':
            out.append(QLatin1String("\\\\"));
            break;
        case ',':
            out.append(QLatin1String("\\,"));
            break;
        case ';':
            out.append(QLatin1String("\\;"));
            break;
        case '\r':
            // CR LF is one line break.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out.append(QLatin1String("\\n"));
            break;
        case '\n':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
            out.append(QLatin1String("\\n"));
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

namespace {

// Writes one content line in pieces of at most 75 bytes, not counting CR LF: 200 ASCII bytes go
// out as 75, then a blank with 74, then a blank with 51. The line must hold no raw line break,
// which would end it early; callers escape the value first, and keep() does so for kept lines.
void appendFolded(QByteArray &out, const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    qsizetype pos = 0;
    qsizetype room = 75;
    while (bytes.size() - pos > room) {
        // Since more than `room` bytes remain, pos + n is a valid index. "NOTE:" with three-byte
        // characters after it has byte 75 inside a character, so n drops to 74, where one begins.
        qsizetype n = room;
        // Never cut a UTF-8 sequence: back off to the start of the character.
        while (n > 0 && (uchar(bytes.at(pos + n)) & 0xC0) == 0x80)
            --n;
        out.append(bytes.constData() + pos, n);
        out.append("\r\n ");
        pos += n;
        room = 74; // the leading blank counts
    }
    out.append(bytes.constData() + pos, bytes.size() - pos);
    out.append("\r\n");
}

} // namespace

QByteArray vcardFoldedLine(const QString &line)
{
    QByteArray out;
    appendFolded(out, line);
    return out;
}

namespace {

// Built when the program starts. ContactCardColumns reads kGroup, so its functions must not be
// called from the static initialisers of another file, which may run before these.
const QString kName = QStringLiteral("姓名");
const QString kOther = QStringLiteral("其它");
const QString kGroup = QStringLiteral("分组");
const QString kBirthday = QStringLiteral("生日");
const QString kGender = QStringLiteral("性别");

// One Han character is enough. The test goes by UTF-16 unit, so rare characters stored as
// surrogate pairs do not count.
bool hasHan(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
}

// A birthday as the column keeps it: yyyy-MM-dd when the value is a whole date in one of
// vCard's forms ("19800115", "1980-01-15", "1980-01-15T00:00:00Z", "1980/1/15"); any
// other text (a date without a year, "circa 1980") as it stands.
QString birthdayFromVCard(const QString &raw)
{
    const QString v = raw.trimmed();
    // The \2 demands the same separator twice: "1980/1/15" becomes 1980-01-15, while "1980-1/15"
    // stays text.
    static const QRegularExpression separated(
        QStringLiteral(R"(^(\d{4})([-/.])(\d{1,2})\2(\d{1,2})(?:T.*)?$)"));
    static const QRegularExpression compact(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})(?:T.*)?$)"));
    QDate d;
    if (const auto m = separated.match(v); m.hasMatch())
        d = QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    else if (const auto m2 = compact.match(v); m2.hasMatch())
        d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    // The patterns check only the shape. "19800231" fits the compact one but is no date, so it is
    // returned as text.
    if (d.isValid())
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    return v;
}

// Collects what contactFromVCard finds: column values in result, text for 其它 in notes and extras,
// raw lines in kept. The last three are joined into their columns only at the end.
struct ContactBuilder {
    ContactFromVCard result;
    QStringList notes;
    QStringList extras;
    // Lines of the card kept out of sight, with their group for the labels of Apple's cards.
    QList<QPair<QString, QString>> kept;

    // Stores the property as a content line, its value decoded but still escaped.
    // appendContactVCard therefore writes it back without escaping it again.
    void keep(const VCardProperty &p)
    {
        QString value = p.value;
        // A decoded quoted-printable value may hold line breaks a content line cannot.
        value.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
        // CR LF has been replaced before the single characters, or it would count as two breaks. A
        // raw break left in would also split the entry, since kept lines are stored one per line.
        value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        value.replace(QLatin1Char('\r'), QLatin1String("\\n"));
        // Only a label line carries its group here, so that contactFromVCard can drop it once the
        // label has been used. Other lines have the group in their head anyway.
        kept.append(
            {p.name == QLatin1String("X-ABLABEL") ? p.group : QString(), p.head + QLatin1Char(':') + value});
    }

    // The first value takes the column, an equal one is dropped, and a different one becomes a
    // line of 其它. Two mobile numbers 1 and 2 give 手机 = 1 and the line "手机：2", which the export
    // turns into a second number again.
    void put(const QString &column, const QString &value)
    {
        if (value.isEmpty())
            return;
        QString &slot = result.values[column];
        if (slot.isEmpty())
            slot = value;
        else if (slot != value)
            extras.append(column + QStringLiteral("：") + value);
    }
    void extra(const QString &label, const QString &value)
    {
        if (!value.isEmpty())
            extras.append(label + QStringLiteral("：") + value);
    }
};

// Takes the split ADR value: box, extended address, street, city, region, postcode, country. Index
// 5 is missing from both orders because the caller stores the postcode separately.
// ";;中山路1号;南京;江苏;210000;中国" gives 中国江苏南京中山路1号; ";;1 Main St;Springfield;IL;;USA" gives "1 Main St,
// Springfield, IL, USA".
QString addressText(const QStringList &parts)
{
    auto part = [&](int i) { return parts.value(i).trimmed(); };
    QStringList ordered;
    const bool chinese = hasHan(parts.join(QString()));
    // Country to street for a Chinese address, street to country otherwise.
    const QList<int> order = chinese ? QList<int>{6, 4, 3, 2, 1, 0} : QList<int>{2, 1, 0, 3, 4, 6};
    for (int i : order) {
        if (!part(i).isEmpty())
            ordered.append(part(i));
    }
    // A single part (our own export, most phones) comes back exactly as it was.
    if (ordered.size() == 1) {
        for (int i : order) {
            if (!parts.value(i).isEmpty())
                return parts.value(i);
        }
    }
    return ordered.join(chinese ? QString() : QStringLiteral(", "));
}

// What the label of a grouped property means ("item1.TEL" with
// "item1.X-ABLabel:_$!<Mobile>!$_", as Apple writes them): the TYPE values Apple's own
// labels stand for, or the label itself when a person gave it (or Apple's has no column).
struct GroupLabel {
    // Used only when custom is empty: they then replace the TYPE values of the property itself.
    QStringList types;
    // When not empty, the value goes to 其它 under this label instead of into a column.
    QString custom;
};

GroupLabel meaningOf(const QString &label)
{
    static const QHash<QString, QStringList> apple = {
        {QStringLiteral("MOBILE"), {QStringLiteral("CELL")}},
        {QStringLiteral("IPHONE"), {QStringLiteral("CELL")}},
        {QStringLiteral("HOME"), {QStringLiteral("HOME")}},
        {QStringLiteral("WORK"), {QStringLiteral("WORK")}},
        {QStringLiteral("HOMEPAGE"), {QStringLiteral("HOME")}},
        {QStringLiteral("HOMEFAX"), {QStringLiteral("FAX"), QStringLiteral("HOME")}},
        {QStringLiteral("WORKFAX"), {QStringLiteral("FAX"), QStringLiteral("WORK")}},
        {QStringLiteral("OTHERFAX"), {QStringLiteral("FAX")}},
    };
    static const QHash<QString, QString> named = {
        {QStringLiteral("OTHER"), QStringLiteral("其它")},
        {QStringLiteral("MAIN"), QStringLiteral("主要")},
        {QStringLiteral("PAGER"), QStringLiteral("寻呼机")},
        {QStringLiteral("SCHOOL"), QStringLiteral("学校")},
    };
    QString text = label.trimmed();
    // Only a label in the "_$!<" and ">!$_" wrapping, four characters on each side, is looked up.
    // "_$!<Mobile>!$_" means CELL, but a bare "Mobile" is a person's own word and is kept as a
    // label.
    if (text.startsWith(QLatin1String("_$!<")) && text.endsWith(QLatin1String(">!$_"))) {
        text = text.mid(4, text.size() - 8);
        const QString key = text.toUpper();
        if (const auto it = apple.find(key); it != apple.end())
            return {*it, QString()};
        // A wrapped word unknown to both tables becomes the label without its wrapping.
        return {QStringList(), named.value(key, text)};
    }
    return {QStringList(), text};
}

// TYPE values of a number that has no column, in the words 其它 shows them in
// ("电话（寻呼机）：…"); an export turns the words back into the types.
const QList<QPair<QString, QString>> &typeWords()
{
    // Read in both directions, so each word must be unique. It must hold no comma either, because
    // typesOfLabel splits labels at commas.
    static const QList<QPair<QString, QString>> words = {
        {QStringLiteral("PAGER"), QStringLiteral("寻呼机")},
        {QStringLiteral("CAR"), QStringLiteral("车载电话")},
        {QStringLiteral("VIDEO"), QStringLiteral("视频电话")},
        {QStringLiteral("TEXTPHONE"), QStringLiteral("文字电话")},
        {QStringLiteral("MSG"), QStringLiteral("留言电话")},
        {QStringLiteral("MODEM"), QStringLiteral("调制解调器")},
    };
    return words;
}

// The words of a number's types for 其它: the known ones in Chinese, others as they came;
// VOICE and PREF say nothing a person needs.
QString typesInWords(const QStringList &types)
{
    // PAGER with VOICE gives 寻呼机. If nothing but VOICE and PREF is there, the raw names are used,
    // since a line with an empty label would not be recognised on export.
    QStringList words;
    for (const QString &t : types) {
        if (t == QLatin1String("VOICE") || t == QLatin1String("PREF"))
            continue;
        const auto &known = typeWords();
        const auto it =
            std::find_if(known.begin(), known.end(), [&t](const auto &w) { return w.first == t; });
        words << (it != known.end() ? it->second : t);
    }
    return words.isEmpty() ? types.join(QLatin1Char(',')) : words.join(QLatin1Char(','));
}

// The labels of Apple's own that 其它 shows in Chinese, by the word.
const QHash<QString, QString> &appleLabelsByWord()
{
    // The way back from the Chinese words of meaningOf. A word added there needs its entry here,
    // or the export writes it as a plain label; 寻呼机 needs none, as typesOfLabel turns it into
    // TYPE=PAGER first.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("其它"), QStringLiteral("_$!<Other>!$_")},
        {QStringLiteral("主要"), QStringLiteral("_$!<Main>!$_")},
        {QStringLiteral("学校"), QStringLiteral("_$!<School>!$_")}};
    return labels;
}

// The labels in 其它 of properties a person reads that have no column.
const QHash<QString, QString> &personLabels()
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("TITLE"), QStringLiteral("职务")},
        {QStringLiteral("ROLE"), QStringLiteral("角色")},
        {QStringLiteral("NICKNAME"), QStringLiteral("昵称")},
        {QStringLiteral("ANNIVERSARY"), QStringLiteral("纪念日")},
        {QStringLiteral("LABEL"), QStringLiteral("地址标签")},
        {QStringLiteral("IMPP"), QStringLiteral("即时通信")},
    };
    return labels;
}

QString labelOf(const QString &property)
{
    return personLabels().value(property, property);
}

} // namespace

// The 农历 mark as an export text holds ("true" from the data file, "1" in a card).
static bool isLunarMark(const QString &value)
{
    // Any other text, "0" and the empty one included, means no mark.
    const QString v = value.trimmed();
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

namespace {

// The properties whose columns have rules of their own in this file (a name's parts, an
// address's parts, a lunar mark, ...); any other property of a descriptor row is a plain
// text (X-QELVAR-...) or, with TYPE=, one value of a kind.
bool hasOwnRule(const QString &property)
{
    static const QSet<QString> own = {
        QStringLiteral("FN"),   QStringLiteral("GENDER"),         QStringLiteral("BDAY"),
        QStringLiteral("IMPP"), QStringLiteral("NOTE"),           QStringLiteral("ADR"),
        QStringLiteral("ORG"),  QStringLiteral("X-QELVAR-LUNAR"), QStringLiteral("CATEGORIES")};
    return own.contains(property);
}

// The kinds that take one value per column, in the order a card lists them.
int kindOrder(const QString &head)
{
    // TEL, EMAIL and URL give 0, 1 and 2, and any other property 3, after them.
    static const QStringList kinds = {QStringLiteral("TEL"), QStringLiteral("EMAIL"), QStringLiteral("URL")};
    const qsizetype i = kinds.indexOf(head.section(QLatin1Char(';'), 0, 0));
    return i < 0 ? int(kinds.size()) : int(i);
}

} // namespace

// Sorts the notebook's columns by how a card carries them. `data` fixes the order of the texts in
// an export row; typed and plain drive the generic part of import and export.
ContactCardColumns::ContactCardColumns(const NotebookDescriptor &contacts) : kept(keptColumn(contacts))
{
    for (const ColumnDef &c : contacts.columns) {
        // The group and the kept lines are not data columns: an export row carries them after the
        // data, at the two places ExportIndex gives them.
        if (c.name == kGroup || c.name == QStringLiteral("筛选") || c.kept)
            continue;
        data << c.name;
        const QString property = c.vcard.section(QLatin1Char(';'), 0, 0);
        // Such a column is already in `data` and is written by name in appendContactVCard; listed
        // here as well, it would go out twice.
        if (property.isEmpty() || hasOwnRule(property))
            continue;
        // Mind the order in the pairs: typed holds column then property, plain holds property then
        // column.
        if (c.vcard.contains(QLatin1String(";TYPE=")))
            typed.append({c.name, c.vcard});
        else
            plain.append({c.vcard, c.name});
    }
    // Stable, so columns of one kind keep the notebook's order among themselves.
    std::stable_sort(typed.begin(), typed.end(),
                     [](const auto &a, const auto &b) { return kindOrder(a.second) < kindOrder(b.second); });
}

// Built at first use and the same object from then on; appendContactVCard recognises it by its
// address.
const ContactCardColumns &ContactCardColumns::standard()
{
    static const ContactCardColumns columns(notebook(NotebookId::Contacts));
    return columns;
}

const QStringList &contactDataColumns()
{
    return ContactCardColumns::standard().data;
}

const QString &contactKeptColumn()
{
    return ContactCardColumns::standard().kept;
}

namespace {

// Positions in the texts of an export row: the data columns, the group, the kept lines.
struct ExportIndex {
    // Declared first because the initialisers below call of(), which reads it. It is a reference,
    // so the columns must outlive the index.
    const QStringList &data;
    int of(const QString &column) const { return int(data.indexOf(column)); }
    int of(const char *column) const { return of(QString::fromUtf8(column)); }
    // Every column named here must be in `data`: of() gives -1 for a missing one, and the export
    // uses these numbers as indexes without a check. The group and the kept lines follow directly
    // after the data columns.
    const int name = of("姓名"), address = of("地址"), postcode = of("邮编"), workAddress = of("公司地址"),
              workPostcode = of("公司邮编"), company = of("公司"), birthday = of("生日"), gender = of("性别"),
              qq = of("腾讯"), other = of("其它"), lunar = of("农历"), group = int(data.size()),
              kept = group + 1;
    QList<QPair<QString, int>> extensions;
    QList<QPair<QString, int>> typed; // property head → column
    explicit ExportIndex(const ContactCardColumns &columns) : data(columns.data)
    {
        for (const auto &[property, column] : columns.plain)
            extensions.append({property, of(column)});
        for (const auto &[column, property] : columns.typed)
            typed.append({property, of(column)});
    }
};

// The name of a content line ("item1.X-ABADR;TYPE=x:cn" → "X-ABADR"), empty when the
// line is none.
QString propertyNameOf(const QString &line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return QString();
    // A first colon inside a quoted parameter does no harm, since the name ends before the first
    // semicolon.
    QString name = line.left(colon).section(QLatin1Char(';'), 0, 0);
    name = name.section(QLatin1Char('.'), -1).trimmed().toUpper();
    const bool ok = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
    });
    return ok ? name : QString();
}

// A line of 其它 for a number, mail or page of a kind without a column, as an import
// writes it: "电话（label）：value".
struct LabelledLine {
    QString property;
    QString label;
    QString value;
};

// Reads back the lines that contactFromVCard writes through extra(). No result means the line is
// no such line, and the export goes on to try it as a typed column or as plain note text.
std::optional<LabelledLine> labelledLine(const QString &line)
{
    static const QList<QPair<QString, QString>> kinds = {{QStringLiteral("电话"), QStringLiteral("TEL")},
                                                         {QStringLiteral("电邮"), QStringLiteral("EMAIL")},
                                                         {QStringLiteral("主页"), QStringLiteral("URL")}};
    for (const auto &[word, property] : kinds) {
        if (!line.startsWith(word + QChar(0xFF08)))
            continue;
        const qsizetype close = line.indexOf(QStringLiteral("）："), word.size() + 1);
        if (close < 0)
            return std::nullopt;
        // In "电话（寻呼机）：123" the word has 2 characters and the closing bracket is at 6, so the label
        // is the 3 characters from index 3 and the value starts at 8. The first closing bracket
        // with a colon ends the label; later ones belong to the value.
        LabelledLine l{property, line.mid(word.size() + 1, close - word.size() - 1), line.mid(close + 2)};
        if (l.label.isEmpty() || l.value.isEmpty())
            return std::nullopt;
        return l;
    }
    return std::nullopt;
}

// The TYPE values a label stands for when it is made of types only (寻呼机, or a type as
// an older import wrote it: PAGER); empty when a person wrote the label.
QStringList typesOfLabel(const QString &label)
{
    // All or nothing: "寻呼机,CAR" gives PAGER and CAR, but one part that is neither a known word nor
    // shaped like a type name makes the whole text a label.
    static const QRegularExpression typeName(QStringLiteral("^[A-Z][A-Z0-9-]*$"));
    QStringList types;
    for (const QString &part : label.split(QLatin1Char(','))) {
        const auto &known = typeWords();
        const auto it =
            std::find_if(known.begin(), known.end(), [&part](const auto &w) { return w.second == part; });
        if (it != known.end())
            types << it->first;
        else if (typeName.match(part).hasMatch())
            types << part;
        else
            return {};
    }
    return types;
}

// The number after which new groups of a card may be numbered ("item3." in its kept lines
// gives 3), so that a label is never bound to a kept property.
int lastItemGroup(const QString &keptLines)
{
    static const QRegularExpression item(QStringLiteral("^item(\\d+)\\."),
                                         QRegularExpression::CaseInsensitiveOption);
    // Stays 0 when no kept line has such a group, so that the first new one is item1.
    int last = 0;
    for (const QString &l : keptLines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (const auto m = item.match(l); m.hasMatch())
            last = std::max(last, m.captured(1).toInt());
    }
    return last;
}

} // namespace

// Appends one card to `out`, so many contacts can share a buffer. `v` holds the texts in the order
// of columns.data, then the group, then the kept lines; only the last may be missing.
void appendContactVCard(QByteArray &out, const QStringList &v, const ContactCardColumns &columns)
{
    // The index of the standard columns is built once for all cards. Any other set of columns gets
    // its own on each call, so exporting many cards that way costs more.
    static const ExportIndex standard(ContactCardColumns::standard());
    const std::optional<ExportIndex> own =
        &columns == &ContactCardColumns::standard() ? std::nullopt : std::optional<ExportIndex>(columns);
    const ExportIndex &ix = own ? *own : standard;
    auto line = [&out](const QString &head, const QString &value) {
        appendFolded(out, head + QLatin1Char(':') + value);
    };
    // For plain columns: an empty one writes no line.
    auto text = [&](const char *head, int column) {
        const QString &value = v.at(column);
        if (!value.isEmpty())
            line(QLatin1String(head), vcardEscape(value));
    };

    out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    const QString &fullName = v.at(ix.name);
    line(QStringLiteral("FN"), vcardEscape(fullName));
    // N: the family name (one character, or a compound surname such as 欧阳) apart from the
    // given name, so that phones sort and show the name right; any other name whole.
    const qsizetype family = surnames::familyNameLength(fullName);
    // With a family length of 1, 张三 gives "N:张;三;;;". Both forms have five components, as N
    // requires.
    if (family > 0 && family < fullName.size())
        line(QStringLiteral("N"), vcardEscape(fullName.left(family)) + QLatin1Char(';') +
                                      vcardEscape(fullName.mid(family)) + QStringLiteral(";;;"));
    else
        line(QStringLiteral("N"), vcardEscape(fullName) + QStringLiteral(";;;;"));

    // 其它's lines "手机：number" are numbers (addresses, pages) of a kind beyond the first.
    QStringList noteLines;
    // Further values by column index, taken from lines of 其它 and written right after the column's
    // own value.
    QHash<int, QStringList> further;
    QList<LabelledLine> labelled;
    // Each line of 其它 goes one of three ways: labelled, a further value of a typed column, or
    // NOTE.
    for (const QString &l : v.at(ix.other).split(QLatin1Char('\n'))) {
        if (auto labelledOne = labelledLine(l)) {
            labelled << *labelledOne;
            continue;
        }
        bool typed = false;
        for (const auto &[property, column] : ix.typed) {
            const QString &label = ix.data.at(column);
            // "手机：139" gives 139, from index 3. A line with nothing after the colon stays note
            // text, as the size check asks for at least one character there.
            if (l.size() > label.size() + 1 && l.startsWith(label) && l.at(label.size()) == QChar(0xFF1A)) {
                further[column].append(l.mid(label.size() + 1));
                typed = true;
                break;
            }
        }
        if (!typed)
            noteLines << l;
    }
    // The column's own value goes first: on import put() gives the first one the column and sends
    // the others to 其它 again.
    for (const auto &[property, column] : ix.typed) {
        if (!v.at(column).isEmpty())
            line(property, vcardEscape(v.at(column)));
        for (const QString &value : further.value(column))
            line(property, vcardEscape(value));
    }
    // The kinds without a column: by their types, or in a group with the label, as Apple
    // writes a label.
    int group = lastItemGroup(v.value(ix.kept));
    for (const LabelledLine &l : std::as_const(labelled)) {
        const QString value = vcardEscape(l.value);
        if (const QStringList types = typesOfLabel(l.label); !types.isEmpty()) {
            line(l.property + QStringLiteral(";TYPE=") + types.join(QLatin1Char(',')), value);
            continue;
        }
        // Numbers go on after the highest group in the kept lines: with a kept "item2." the first
        // label gets item3. The value and its X-ABLabel must share the number, which is all that
        // ties them together.
        const QString item = QStringLiteral("item%1.").arg(++group);
        line(item + l.property +
                 (l.property == QLatin1String("EMAIL") ? QStringLiteral(";TYPE=INTERNET") : QString()),
             value);
        // The wrapped labels go out as they are; only a person's own label is escaped.
        line(item + QStringLiteral("X-ABLabel"), appleLabelsByWord().value(l.label, vcardEscape(l.label)));
    }
    auto address = [&](const char *type, int street, int code) {
        // Street or postcode alone is enough for a line. The whole address goes into the street
        // component, which addressText hands back unchanged. Both texts are passed in one arg()
        // call, because chained calls would replace a "%2" typed into the address.
        if (!v.at(street).isEmpty() || !v.at(code).isEmpty())
            line(QLatin1String(type),
                 QStringLiteral(";;%1;;;%2;").arg(vcardEscape(v.at(street)), vcardEscape(v.at(code))));
    };
    address("ADR;TYPE=HOME", ix.address, ix.postcode);
    address("ADR;TYPE=WORK", ix.workAddress, ix.workPostcode);
    text("ORG", ix.company);

    const QString &birthday = v.at(ix.birthday);
    // A lunar birthday is no Gregorian BDAY: it travels as our own text with its mark.
    const bool lunar = isLunarMark(v.at(ix.lunar));
    // Written even without a birthday, so that the mark itself survives a round trip.
    if (lunar)
        line(QStringLiteral("X-QELVAR-LUNAR"), QStringLiteral("1"));
    if (!birthday.isEmpty()) {
        // A text that is no full date, such as "circa 1980", travels in the program's own property
        // and is read back as it stands.
        const QDate d = QDate::fromString(birthday, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid() && !lunar)
            line(QStringLiteral("BDAY"), birthday);
        else
            line(QStringLiteral("X-QELVAR-BIRTHDAY"), vcardEscape(birthday));
    }
    // The full-width blank is the column's "not given" and goes out as U, which the import turns
    // into the same blank. An empty column writes nothing.
    const QString &gender = v.at(ix.gender);
    if (gender == QStringLiteral("男"))
        line(QStringLiteral("GENDER"), QStringLiteral("M"));
    else if (gender == QStringLiteral("女"))
        line(QStringLiteral("GENDER"), QStringLiteral("F"));
    else if (gender == QStringLiteral("　"))
        line(QStringLiteral("GENDER"), QStringLiteral("U"));
    else if (!gender.isEmpty())
        line(QStringLiteral("X-QELVAR-GENDER"), vcardEscape(gender));

    // The import recognises the account by this prefix.
    if (const QString &qq = v.at(ix.qq); !qq.isEmpty())
        line(QStringLiteral("IMPP"), QStringLiteral("qq:") + vcardEscape(qq));
    if (const QString note = noteLines.join(QLatin1Char('\n')); !note.isEmpty())
        line(QStringLiteral("NOTE"), vcardEscape(note));
    // A comma inside the group's name is escaped, so the import does not split it into two groups.
    text("CATEGORIES", ix.group);
    for (const auto &[property, column] : ix.extensions) {
        if (!v.at(column).isEmpty())
            line(property, vcardEscape(v.at(column)));
    }
    // The card's own lines that have no column, as they came. A kept birthday without a year
    // gives way to one typed into 生日 since.
    for (const QString &kept : v.value(ix.kept).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Lines that are no content lines are dropped, as are BEGIN, END and VERSION, which would
        // break the frame of the card being written.
        const QString property = propertyNameOf(kept);
        if (property.isEmpty() || property == QLatin1String("BEGIN") || property == QLatin1String("END") ||
            property == QLatin1String("VERSION") ||
            (property == QLatin1String("BDAY") && !birthday.isEmpty()))
            continue;
        // No vcardEscape here: the stored value is still escaped, and a second pass would double
        // its backslashes.
        appendFolded(out, kept);
    }
    out += "END:VCARD\r\n";
}

// Builds the row appendContactVCard expects; its order must match ExportIndex. A column the
// contact lacks becomes an empty text.
QByteArray contactToVCard(const ContactValues &c, const ContactCardColumns &columns)
{
    QStringList values;
    for (const QString &column : columns.data)
        values << c.value(column);
    values << c.value(kGroup) << c.value(columns.kept);
    QByteArray out;
    appendContactVCard(out, values, columns);
    return out;
}

// Works in passes: group labels first, then each property into a column, 其它 or the kept lines, and
// last the fallbacks that need the whole card, such as a missing name or address.
ContactFromVCard contactFromVCard(const VCard &card, const ContactCardColumns &columns)
{
    ContactBuilder b;
    QStringList nameParts;
    QHash<QString, QString> labels; // LABEL by HOME/WORK, used when there is no ADR
    bool homeAdr = false, workAdr = false;
    QHash<QString, QString> groupLabels; // X-ABLabel by group
    QSet<QString> labelled;              // groups whose label a property was mapped by
    // Gathered beforehand because a label line may come after the property it belongs to.
    for (const VCardProperty &p : card.properties) {
        if (p.name == QLatin1String("X-ABLABEL") && !p.group.isEmpty())
            groupLabels.insert(p.group.toUpper(), vcardUnescape(p.value));
    }
    static const QHash<QString, QString> kinds = {{QStringLiteral("TEL"), QStringLiteral("电话")},
                                                  {QStringLiteral("EMAIL"), QStringLiteral("电邮")},
                                                  {QStringLiteral("URL"), QStringLiteral("主页")},
                                                  {QStringLiteral("ADR"), QStringLiteral("地址")}};

    for (const VCardProperty &p : card.properties) {
        const QString &n = p.name;
        QStringList types = p.types();
        // The empty group is never in groupLabels, so a property without a group does not match
        // here.
        if (const auto label = groupLabels.constFind(p.group.toUpper());
            label != groupLabels.cend() && kinds.contains(n)) {
            // A used label must not be kept as well: the export writes its meaning anew, and the
            // old line would label nothing.
            labelled.insert(p.group.toUpper());
            const GroupLabel meaning = meaningOf(*label);
            // A custom label leads to a line such as "电话（label）：value", the form labelledLine
            // reads on export.
            if (!meaning.custom.isEmpty()) {
                QString value =
                    n == QLatin1String("ADR") ? addressText(vcardSplit(p.value)) : vcardUnescape(p.value);
                if (n == QLatin1String("TEL") && value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                    value = value.mid(4);
                b.extra(QStringLiteral("%1（%2）").arg(kinds.value(n), meaning.custom), value);
                continue;
            }
            // The label overrides the TYPE values: a number typed only "pref" but labelled Mobile
            // goes to 手机.
            types = meaning.types;
        }
        const bool work = types.contains(QLatin1String("WORK"));
        // Embedded pictures, sounds and keys are counted and dropped. A PHOTO that is only a link
        // falls through to the last branch and is kept as a line.
        if (n == QLatin1String("PHOTO") || n == QLatin1String("LOGO") || n == QLatin1String("SOUND") ||
            (n == QLatin1String("KEY") && p.binary)) {
            if (p.binary || p.value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
                ++b.result.skippedBinary;
                continue;
            }
        }
        if (p.binary) {
            ++b.result.skippedBinary;
            continue;
        }
        if (n == QLatin1String("FN")) {
            b.put(kName, vcardUnescape(p.value).trimmed());
        } else if (n == QLatin1String("N")) {
            // Only the first N counts, and it is used after the loop, if no FN gave a name.
            // vcardSplit returns at least one part, so an empty list means that no N was seen.
            if (nameParts.isEmpty())
                nameParts = vcardSplit(p.value);
        } else if (n == QLatin1String("TEL")) {
            QString number = vcardUnescape(p.value);
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            // The order of the tests decides for numbers with several types: WORK with FAX is 传真,
            // WORK with CELL is 手机. A number without types also passes the all_of test and becomes
            // 手机; PAGER fits none and goes to 其它.
            QString column;
            if (types.contains(QLatin1String("FAX")))
                column = QStringLiteral("传真");
            else if (types.contains(QLatin1String("CELL")))
                column = QStringLiteral("手机");
            else if (work)
                column = QStringLiteral("公司电话");
            else if (types.contains(QLatin1String("HOME")))
                column = QStringLiteral("电话");
            else if (std::all_of(types.begin(), types.end(), [](const QString &t) {
                         return t == QLatin1String("VOICE") || t == QLatin1String("PREF") ||
                                t == QLatin1String("TEXT");
                     }))
                column = QStringLiteral("手机"); // phones write a plain TEL for a mobile
            if (column.isEmpty())
                b.extra(QStringLiteral("电话（%1）").arg(typesInWords(types)), number);
            else
                b.put(column, number);
        } else if (n == QLatin1String("EMAIL")) {
            b.put(work ? QStringLiteral("公司电邮") : QStringLiteral("电邮"), vcardUnescape(p.value));
        } else if (n == QLatin1String("URL")) {
            b.put(work ? QStringLiteral("公司主页") : QStringLiteral("主页"), vcardUnescape(p.value));
        } else if (n == QLatin1String("ADR")) {
            // The flag set below counts even when the address turns out empty, and then shuts out
            // a LABEL of the same kind.
            const QStringList parts = vcardSplit(p.value);
            const QString street = addressText(parts);
            const QString code = parts.value(5).trimmed();
            const QString addrColumn = work ? QStringLiteral("公司地址") : QStringLiteral("地址");
            const QString codeColumn = work ? QStringLiteral("公司邮编") : QStringLiteral("邮编");
            (work ? workAdr : homeAdr) = true;
            // Street and postcode are placed as a pair. Otherwise a second address could put its
            // postcode beside the street of the first; instead it goes to 其它 whole.
            const bool free =
                b.result.values.value(addrColumn).isEmpty() && b.result.values.value(codeColumn).isEmpty();
            if (free) {
                b.put(addrColumn, street);
                b.put(codeColumn, code);
            } else {
                b.extra(addrColumn, (street + QLatin1Char(' ') + code).trimmed());
            }
        } else if (n == QLatin1String("LABEL")) {
            labels[work ? QStringLiteral("WORK") : QStringLiteral("HOME")] = vcardUnescape(p.value);
        } else if (n == QLatin1String("ORG")) {
            // Empty parts are dropped and the rest joined with blanks: "公司;研发部" gives "公司 研发部".
            QStringList parts = vcardSplit(p.value);
            parts.removeAll(QString());
            b.put(QStringLiteral("公司"), parts.join(QLatin1Char(' ')));
        } else if (n == QLatin1String("BDAY")) {
            // A birthday without a year ("--0214") is no date 生日 can hold: it goes back out as
            // it came.
            if (vcardUnescape(p.value).trimmed().startsWith(QLatin1String("--")))
                b.keep(p);
            else
                b.put(kBirthday, birthdayFromVCard(vcardUnescape(p.value)));
        } else if (n == QLatin1String("X-QELVAR-LUNAR")) {
            if (isLunarMark(vcardUnescape(p.value)))
                b.put(QStringLiteral("农历"), QStringLiteral("1"));
        } else if (n == QLatin1String("X-QELVAR-BIRTHDAY") || n == QLatin1String("X-QELVAR-GENDER")) {
            b.put(n.endsWith(QLatin1String("BIRTHDAY")) ? kBirthday : kGender, vcardUnescape(p.value));
        } else if (n == QLatin1String("GENDER") || n == QLatin1String("X-GENDER")) {
            // Only the first component tells the sex; a text may follow it after a semicolon.
            const QString sex = vcardSplit(p.value).value(0).trimmed().toUpper();
            if (sex == QLatin1String("M") || sex == QLatin1String("MALE") || sex == QStringLiteral("男")) {
                b.put(kGender, QStringLiteral("男"));
            } else if (sex == QLatin1String("F") || sex == QLatin1String("FEMALE") ||
                       sex == QStringLiteral("女")) {
                b.put(kGender, QStringLiteral("女"));
            } else {
                // "O" leaves the blank in the column and adds the line "性别：O" to 其它, so the
                // information is not lost. An empty value or "U" adds no line.
                b.put(kGender, QStringLiteral("　")); // not given
                if (sex != QLatin1String("U") && !p.value.trimmed().isEmpty())
                    b.extra(kGender, vcardUnescape(p.value)); // "O", "N", or an identity text
            }
        } else if (n == QLatin1String("IMPP") || n == QLatin1String("X-QQ")) {
            QString account = vcardUnescape(p.value).trimmed();
            // Parameter names were upper-cased by the reader, so they must be looked up in
            // capitals.
            const bool qqService = p.params.value(QStringLiteral("X-SERVICE-TYPE"))
                                       .value(0)
                                       .compare(QLatin1String("QQ"), Qt::CaseInsensitive) == 0;
            if (account.startsWith(QLatin1String("qq:"), Qt::CaseInsensitive))
                b.put(QStringLiteral("腾讯"), account.mid(3));
            else if (n == QLatin1String("X-QQ") || qqService)
                b.put(QStringLiteral("腾讯"), account.section(QLatin1Char(':'), -1));
            else
                b.extra(labelOf(n), account);
        } else if (n == QLatin1String("NOTE")) {
            b.notes.append(vcardUnescape(p.value));
        } else if (n == QLatin1String("CATEGORIES")) {
            // The first group takes the column; put() sends each further one to 其它.
            QStringList groups = vcardSplit(p.value, QLatin1Char(','));
            groups.removeAll(QString());
            for (const QString &g : groups)
                b.put(kGroup, g);
        } else if (n == QLatin1String("PRODID") || n == QLatin1String("REV") ||
                   n == QLatin1String("PROFILE") || n == QLatin1String("NAME") ||
                   n == QLatin1String("SOURCE")) {
            // About the file and its maker, which our export replaces.
        } else {
            bool known = false;
            // The name is compared without the descriptor's parameters. p.name is in capitals, so
            // a property in the descriptor must be too.
            for (const auto &[property, column] : columns.plain) {
                if (n == property.section(QLatin1Char(';'), 0, 0)) {
                    b.put(column, vcardUnescape(p.value));
                    known = true;
                }
            }
            if (!known && personLabels().contains(n))
                b.extra(labelOf(n), vcardUnescape(p.value));
            else if (!known)
                b.keep(p); // a program's own data (UID, X-ABUID, X-ABShowAs, ...)
        }
    }
    // A formatted address counts only where the card has no structured one.
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        // Done after the loop, so it does not matter whether ADR or LABEL came first in the card.
        const bool work = it.key() == QLatin1String("WORK");
        if (!(work ? workAdr : homeAdr))
            b.put(work ? QStringLiteral("公司地址") : QStringLiteral("地址"), it.value());
    }
    ContactValues &v = b.result.values;
    if (v.value(kName).isEmpty() && !nameParts.isEmpty()) {
        const QString family = nameParts.value(0).trimmed(), given = nameParts.value(1).trimmed();
        // 张 and 三 give 张三, family name first and no blank; Smith and John give "John Smith".
        v[kName] = hasHan(family + given) ? family + given : (given + QLatin1Char(' ') + family).trimmed();
    }
    // Tried in this order until one fills the name: company, mobile number, mail address. A
    // contact therefore never ends up without a name.
    for (const char *fallback : {"公司", "手机", "电邮"}) {
        if (v.value(kName).isEmpty())
            v[kName] = v.value(QString::fromUtf8(fallback));
    }
    if (v.value(kName).isEmpty())
        v[kName] = kName; // the placeholder a new contact gets
    // The card's own notes come before the labelled lines made from its other properties.
    QStringList other = b.notes;
    other += b.extras;
    other.removeAll(QString());
    if (!other.isEmpty())
        v[kOther] = other.join(QLatin1Char('\n'));
    QStringList kept;
    // A label whose group was not used stays, next to the kept property it describes; both carry
    // the group in their heads, so the pair still fits together after an export.
    for (const auto &[group, line] : std::as_const(b.kept)) {
        if (group.isEmpty() || !labelled.contains(group.toUpper()))
            kept << line;
    }
    if (!kept.isEmpty())
        v[columns.kept] = kept.join(QLatin1Char('\n'));
    // Drops empty entries, which the [] accesses above may have created, so a column is present
    // only when it has a value. erase() returns the next entry, hence the step forward only in the
    // other case.
    for (auto it = v.begin(); it != v.end();) {
        if (it.value().isEmpty())
            it = v.erase(it);
        else
            ++it;
    }
    return b.result;
}
