/*
 * Reads .vcf bytes into cards, maps a card to contact columns, and writes a contact back as a
 * vCard 3.0 card. On the way in, readVCards joins folded lines and gives each whole line to
 * Reader::property, which decodes it into the current card; contactFromVCard then sorts the
 * properties into columns. On the way out, contactToVCard lays the columns out in a fixed order
 * and appendContactVCard writes them as escaped, folded lines. Both directions share the column
 * list and the table of X- properties, so a change to either affects reading and writing together.
 * Text that does not fit the format ends the reading with a DataError that names the line where
 * one is known.
 */
#include "tools/vcard.h"

#include "data/data_error.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCodec>

namespace {

// Does not return, so callers may go on as if the check had passed.
[[noreturn]] void fail(int line, const QString &what)
{
    throw DataError(QStringLiteral("第 %1 行：%2").arg(line).arg(what));
}

// A piece of the file for an error text: printable, and short.
QString shown(const QByteArray &bytes)
{
    // The cut at 40 bytes may split a character; fromUtf8 then puts a replacement character there
    // instead of failing.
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
    // The scan starts outside quotes, so `from` must not lie within a quoted text. In
    // TEL;TYPE="a:b":1 the colon at 11 is passed over and the result is 14. A quote that is never
    // closed hides every later separator.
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

// Looks only at the part before the colon, so a value that merely mentions the encoding does not
// count. Without a colon the whole line is searched.
bool isQuotedPrintableLine(const QByteArray &line)
{
    const qsizetype colon = unquotedIndex(line, ':');
    const QByteArray head = colon < 0 ? line : line.left(colon);
    return head.toUpper().contains("QUOTED-PRINTABLE");
}

// Returns -1 for anything but a hex digit, which decodeQuotedPrintable uses to tell a real escape
// from a plain '='.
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
        // Both digits must exist and be hex, otherwise the '=' is copied as text. "=E5" becomes 14
        // * 16 + 5 = 229, and "=E5=BC=A0" gives the three UTF-8 bytes of 张; "50=" stays "50=".
        if (c == '=' && i + 2 < in.size() && hexValue(in.at(i + 1)) >= 0 && hexValue(in.at(i + 2)) >= 0) {
            out.append(char(hexValue(in.at(i + 1)) * 16 + hexValue(in.at(i + 2))));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Refuses bytes that do not fit the character set instead of storing replacement characters, so a
// wrong or absent CHARSET is noticed at its line and not later in the records. An empty charset
// means UTF-8.
QString decodeText(const QByteArray &bytes, const QString &charset, int line)
{
    const QString name = charset.trimmed().toUpper();
    if (name.isEmpty() || name == QLatin1String("UTF-8") || name == QLatin1String("UTF8")) {
        // Stateless makes a sequence cut off at the end an error too. The conversion runs when the
        // result is assigned to the QString, so hasError() must be asked after that.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes);
        if (decoder.hasError())
            fail(line, QStringLiteral("文字不是 UTF-8 编码（缺少 CHARSET 参数，或字符集不对）"));
        return text;
    }
    QTextCodec *codec = QTextCodec::codecForName(name.toLatin1());
    if (!codec)
        fail(line, QStringLiteral("不认识的字符集“%1”").arg(charset));
    QTextCodec::ConverterState state;
    QString text = codec->toUnicode(bytes.constData(), int(bytes.size()), &state);
    // invalidChars counts bytes the codec cannot map; remainingChars is above zero when the text
    // ends in the middle of a multi-byte character.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        fail(line, QStringLiteral("文字不是 %1 编码").arg(charset));
    return text;
}

// The state between lines: finished cards, and the one being filled while inCard is true.
// property() takes one whole, unfolded line and either changes this state or throws. readVCards
// also looks at inCard and card.version to decide how to join folded lines.
struct Reader {
    QList<VCard> cards;
    bool inCard = false;
    VCard card;

    void property(const QByteArray &raw, int line)
    {
        const qsizetype colon = unquotedIndex(raw, ':');
        // While no card has begun or ended, a malformed line most likely means a different kind of
        // file, so the message says that instead of pointing at a colon.
        if (colon < 0) {
            if (!inCard && cards.isEmpty())
                fail(line, QStringLiteral("不是 vCard 文件（应以 BEGIN:VCARD 开始）"));
            fail(line, QStringLiteral("缺少冒号：“%1”").arg(shown(raw)));
        }
        const QByteArray head = raw.left(colon);
        const QByteArray value = raw.mid(colon + 1);

        QList<QByteArray> parts;
        // Cuts the head at semicolons outside quotes: "TEL;TYPE=HOME;PREF" gives "TEL",
        // "TYPE=HOME" and "PREF". The first piece is the name, the others are parameters.
        for (qsizetype from = 0;;) {
            const qsizetype semi = unquotedIndex(head, ';', from);
            parts.append(head.mid(from, semi < 0 ? -1 : semi - from));
            if (semi < 0)
                break;
            from = semi + 1;
        }
        QByteArray name = parts.takeFirst().trimmed();
        if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
            name = name.mid(dot + 1); // a group prefix such as "item1."
        const bool nameOk = !name.isEmpty() && std::all_of(name.begin(), name.end(), isNameChar);
        if (!nameOk) {
            if (!inCard && cards.isEmpty())
                fail(line, QStringLiteral("不是 vCard 文件（应以 BEGIN:VCARD 开始）"));
            fail(line, QStringLiteral("属性名不合规：“%1”").arg(shown(raw.left(colon))));
        }

        VCardProperty p;
        p.name = QString::fromLatin1(name).toUpper();
        p.line = line;
        for (const QByteArray &part : parts) {
            const qsizetype eq = part.indexOf('=');
            QString key, val;
            if (eq < 0) {
                // vCard 2.1 writes bare parameters: "TEL;CELL", "NOTE;QUOTED-PRINTABLE".
                val = QString::fromUtf8(part.trimmed());
                const QString upper = val.toUpper();
                // A bare word that names an encoding is filed under ENCODING and any other under
                // TYPE, so the code below and types() need not know the 2.1 form.
                key = (upper == QLatin1String("QUOTED-PRINTABLE") || upper == QLatin1String("BASE64") ||
                       upper == QLatin1String("8BIT") || upper == QLatin1String("7BIT"))
                          ? QStringLiteral("ENCODING")
                          : QStringLiteral("TYPE");
            } else {
                key = QString::fromUtf8(part.left(eq).trimmed()).toUpper();
                val = QString::fromUtf8(part.mid(eq + 1).trimmed());
            }
            // Quotes around the whole value only protect separators and are not part of it.
            if (val.size() >= 2 && val.startsWith(QLatin1Char('"')) && val.endsWith(QLatin1Char('"')))
                val = val.mid(1, val.size() - 2);
            // Repeated parameters add up: "TEL;CELL;VOICE" leaves TYPE with the two values CELL
            // and VOICE.
            p.params[key].append(val);
        }

        if (p.name == QLatin1String("BEGIN")) {
            if (value.trimmed().toUpper() != "VCARD")
                fail(line, QStringLiteral("不认识的 BEGIN:%1").arg(shown(value.trimmed())));
            // Cards do not nest. The message gives the line where the open card began, since its
            // end is what is missing.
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
            // Filled in only at the end of the card, so until then a card without VERSION has an
            // empty version and its folded lines lose their leading blank as in 3.0.
            if (card.version.isEmpty())
                card.version = QStringLiteral("3.0");
            cards.append(std::move(card));
            // The moved-from card is set to a fresh one, so nothing of it reaches the next card.
            card = VCard();
            inCard = false;
            return;
        }
        if (p.name == QLatin1String("VERSION")) {
            const QString v = QString::fromUtf8(value.trimmed());
            if (v != QLatin1String("2.1") && v != QLatin1String("3.0") && v != QLatin1String("4.0"))
                fail(line, QStringLiteral("不支持的 vCard 版本“%1”（可读 2.1、3.0、4.0）")
                               .arg(shown(value.trimmed())));
            card.version = v;
            return;
        }

        // Only the first ENCODING value counts. No value, 8BIT and 7BIT all leave the bytes as
        // they are.
        const QString encoding = p.params.value(QStringLiteral("ENCODING")).value(0).toUpper();
        QByteArray bytes = value;
        if (encoding == QLatin1String("QUOTED-PRINTABLE")) {
            bytes = decodeQuotedPrintable(value);
        } else if (encoding == QLatin1String("BASE64") || encoding == QLatin1String("B")) {
            // Binary data is marked but neither decoded nor kept; p.value stays empty, and
            // contactFromVCard only counts the property.
            p.binary = true;
        } else if (!encoding.isEmpty() && encoding != QLatin1String("8BIT") &&
                   encoding != QLatin1String("7BIT")) {
            fail(line, QStringLiteral("不认识的编码“%1”").arg(encoding));
        }
        // The transfer encoding has to be undone first, because the character set describes the
        // decoded bytes.
        if (!p.binary)
            p.value = decodeText(bytes, p.params.value(QStringLiteral("CHARSET")).value(0), line);
        card.properties.append(std::move(p));
    }
};

} // namespace

// Brings the spellings of TYPE to one form: "TYPE=home,voice" and "TYPE=home;TYPE=voice" both give
// HOME and VOICE. Without a TYPE the list is empty, which contactFromVCard relies on for a plain
// TEL.
QStringList VCardProperty::types() const
{
    QStringList out;
    for (const QString &t : params.value(QStringLiteral("TYPE"))) {
        for (const QString &one : t.split(QLatin1Char(','), Qt::SkipEmptyParts))
            out.append(one.trimmed().toUpper());
    }
    return out;
}

QList<VCard> readVCards(const QByteArray &bytes)
{
    Reader reader;
    // A UTF-8 byte-order mark would otherwise become part of the first property name and make it
    // invalid.
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QByteArray logical;
    int logicalLine = 0;
    int lineNo = 0;
    // Hands the collected line to the reader under the number of its first line in the file, so
    // errors point at where the property starts.
    auto flush = [&] {
        if (!logical.isEmpty())
            reader.property(logical, logicalLine);
        logical.clear();
    };
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        // The last line may lack its line feed; pos then ends up beyond the size and the loop
        // stops.
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = end + 1;
        ++lineNo;

        // Tested before folding, because a quoted-printable continuation may itself begin with a
        // blank that belongs to the value. "NOTE;ENCODING=QUOTED-PRINTABLE:=E5=BC=" followed by
        // "=A0" joins to "=E5=BC=A0", and only the whole can be decoded.
        if (!logical.isEmpty() && logical.endsWith('=') && isQuotedPrintableLine(logical)) {
            // A soft line break of quoted-printable: the value goes on in the next line.
            logical.chop(1);
            logical += line;
        } else if (!logical.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'))) {
            // Folding: vCard 2.1 keeps the blank, 3.0 and 4.0 remove it.
            const bool keepBlank = reader.inCard && reader.card.version == QLatin1String("2.1");
            logical += keepBlank ? line : line.mid(1);
        } else {
            // Only a line that is no continuation shows that the previous one is complete, so that
            // one is handed over now.
            flush();
            if (line.trimmed().isEmpty())
                continue;
            logical = line;
            logicalLine = lineNo;
        }
    }
    // The last line has no successor to push it out, and it is usually the END:VCARD that the next
    // check waits for.
    flush();
    if (reader.inCard)
        fail(lineNo, QStringLiteral("文件在 END:VCARD 之前结束（名片从第 %1 行起）").arg(reader.card.line));
    if (reader.cards.isEmpty())
        throw DataError(QStringLiteral("文件中没有名片（BEGIN:VCARD）"));
    return reader.cards;
}

// Undoes vcardEscape: \n and \N become a line feed, and any other character after a backslash
// stands for itself. A lone backslash at the very end is kept.
QString vcardUnescape(const QString &value)
{
    if (!value.contains(QLatin1Char('\\')))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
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

// Splits first and unescapes each piece afterwards; the other way round an escaped separator would
// cut the text. With ';' the value "a\;b;c" gives "a;b" and "c". An empty value gives one empty
// text, not an empty list.
QStringList vcardSplit(const QString &value, QChar separator)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\')) {
            // Skips the escaped character, so it is never compared with the separator.
            ++i;
        } else if (value.at(i) == separator) {
            out.append(vcardUnescape(value.mid(start, i - start)));
            start = i + 1;
        }
    }
    out.append(vcardUnescape(value.mid(start)));
    return out;
}

// The backslash is escaped as well, so that vcardUnescape can tell an original "\n" in the text
// from a line break. Each kind of line break becomes \n and therefore comes back as a plain line
// feed.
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

// Counts bytes, not characters, and ends with CR LF. An ASCII line of 200 bytes goes out as 75,
// then 74, then 51 bytes, the last two after a blank. The reader removes that one blank again.
void appendFolded(QByteArray &out, const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    qsizetype pos = 0;
    qsizetype room = 75;
    // More than `room` bytes remain here, so the byte at pos + n read below exists. A UTF-8
    // character has at most four bytes, so n never falls to 0 and each pass moves forward.
    while (bytes.size() - pos > room) {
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

// This column name is also the text that contactFromVCard stores as the name when a card offers
// nothing better.
const QString kName = QStringLiteral("姓名");
const QString kOther = QStringLiteral("其它");
const QString kGroup = QStringLiteral("分组");
const QString kBirthday = QStringLiteral("生日");
const QString kGender = QStringLiteral("性别");

// Columns without a vCard property of their own.
const QList<QPair<QString, QString>> &extensionColumns()
{
    // appendContactVCard writes these and contactFromVCard reads them by the same table, so a new
    // pair works both ways at once. Its column must also be in contactDataColumns(), or its
    // position would be -1 and the export would read outside the row.
    static const QList<QPair<QString, QString>> list = {
        {QStringLiteral("X-QELVAR-REMARK"), QStringLiteral("备注")},
        {QStringLiteral("X-QELVAR-BLOOD"), QStringLiteral("血型")},
        {QStringLiteral("X-QELVAR-MARITAL"), QStringLiteral("婚否")},
        {QStringLiteral("X-QELVAR-EDUCATION"), QStringLiteral("学历")},
        {QStringLiteral("X-QELVAR-MAJOR"), QStringLiteral("专业")},
        {QStringLiteral("X-QELVAR-SCHOOL"), QStringLiteral("学校")},
        {QStringLiteral("X-QELVAR-SPACE"), QStringLiteral("空间")},
        {QStringLiteral("X-QELVAR-HOME-NOTE"), QStringLiteral("家庭其它")},
        {QStringLiteral("X-QELVAR-WORK-NOTE"), QStringLiteral("公司其它")},
    };
    return list;
}

// One Han character is enough; it decides the order and the joining of address parts and names.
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
    // The \2 requires the same separator twice: "1980/1/15" matches, "1980-1/15" does not. A time
    // after T is allowed and dropped.
    static const QRegularExpression separated(
        QStringLiteral(R"(^(\d{4})([-/.])(\d{1,2})\2(\d{1,2})(?:T.*)?$)"));
    static const QRegularExpression compact(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})(?:T.*)?$)"));
    QDate d;
    if (const auto m = separated.match(v); m.hasMatch())
        d = QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    else if (const auto m2 = compact.match(v); m2.hasMatch())
        d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    // The pattern alone accepts days that do not exist; "1980-02-30" fails here and is kept as the
    // text it was.
    if (d.isValid())
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    return v;
}

// Collects one contact while its properties are read. Values that find no free column are not
// lost: they wait in `extras` as labelled lines, and contactFromVCard joins them with `notes` into
// 其它 at the end.
struct ContactBuilder {
    ContactFromVCard result;
    QStringList notes;
    QStringList extras;

    void put(const QString &column, const QString &value)
    {
        // The first value of a column wins, an equal one is dropped and a different one becomes an
        // extra. Mobile numbers 111 and then 222 leave 手机 at 111 and the line "手机：222".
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

// Joins the parts of an ADR value into one text. Position 5, the postcode, is left out because it
// has its own column. value(i) gives an empty text for a list that is too short. Street "1 Main
// St", city "Springfield" and country "USA" become "1 Main St, Springfield, USA"; Chinese parts
// are joined without a separator.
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

// A property without a label gives back its own name. The result then refers to the argument
// itself, so it must not outlive that text.
const QString &labelOf(const QString &property)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("TITLE"), QStringLiteral("职务")},
        {QStringLiteral("ROLE"), QStringLiteral("角色")},
        {QStringLiteral("NICKNAME"), QStringLiteral("昵称")},
        {QStringLiteral("ANNIVERSARY"), QStringLiteral("纪念日")},
        {QStringLiteral("LABEL"), QStringLiteral("地址标签")},
        {QStringLiteral("IMPP"), QStringLiteral("即时通信")},
    };
    const auto it = labels.find(property);
    return it == labels.end() ? property : *it;
}

} // namespace

// The 农历 mark as an export text holds ("true" from the data file, "1" in a card).
static bool isLunarMark(const QString &value)
{
    const QString v = value.trimmed();
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The order is a contract: rows given to appendContactVCard hold their texts in this order,
// followed by the group. 姓名 is at 0 and 农历 at 27, which puts the group at 28.
const QStringList &contactDataColumns()
{
    static const QStringList columns =
        QString::fromUtf8("姓名|备注|手机|性别|血型|婚否|生日|学历|专业|学校|腾讯|电邮|主页|空间|"
                          "其它|电话|地址|邮编|家庭其它|公司|公司电话|传真|公司地址|公司邮编|"
                          "公司主页|公司电邮|公司其它|农历")
            .split(QLatin1Char('|'));
    return columns;
}

namespace {

// Positions in the 28 texts of an export row: the data columns, then the group.
struct ExportIndex {
    // A name that is not in the list gives -1, so a renamed column has to be changed here too.
    int of(const char *column) const { return int(contactDataColumns().indexOf(QString::fromUtf8(column))); }
    const int name = of("姓名"), mobile = of("手机"), phone = of("电话"), workPhone = of("公司电话"),
              fax = of("传真"), email = of("电邮"), workEmail = of("公司电邮"), home = of("主页"),
              workHome = of("公司主页"), address = of("地址"), postcode = of("邮编"),
              workAddress = of("公司地址"), workPostcode = of("公司邮编"), company = of("公司"),
              birthday = of("生日"), gender = of("性别"), qq = of("腾讯"), other = of("其它"), lunar = of("农历"),
              group = int(contactDataColumns().size());
    QList<QPair<QString, int>> extensions;
    ExportIndex()
    {
        for (const auto &[property, column] : extensionColumns())
            extensions.append({property, int(contactDataColumns().indexOf(column))});
    }
};

} // namespace

// `v` must hold a text for each data column plus the group, empty where there is none, since at()
// needs a valid index. The card is added to the end of `out`, so many cards can be written into
// one buffer.
void appendContactVCard(QByteArray &out, const QStringList &v)
{
    // The name lookups run once, at the first call, and not for every contact.
    static const ExportIndex ix;
    // `line` writes the value as given, so its callers must escape free text themselves; `text`
    // below does that and leaves out empty values.
    auto line = [&out](const QString &head, const QString &value) {
        appendFolded(out, head + QLatin1Char(':') + value);
    };
    auto text = [&](const char *head, int column) {
        const QString &value = v.at(column);
        if (!value.isEmpty())
            line(QLatin1String(head), vcardEscape(value));
    };

    out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    const QString name = vcardEscape(v.at(ix.name));
    // FN and N are written even for an empty name. The whole name goes into the first field of N
    // without being split; reading takes FN first, so the name returns unchanged.
    line(QStringLiteral("FN"), name);
    line(QStringLiteral("N"), name + QStringLiteral(";;;;"));
    // The TYPE words are chosen so that contactFromVCard leads each number back to its column;
    // WORK,FAX returns as 传真 because FAX is tested before WORK.
    text("TEL;TYPE=CELL", ix.mobile);
    text("TEL;TYPE=HOME,VOICE", ix.phone);
    text("TEL;TYPE=WORK,VOICE", ix.workPhone);
    text("TEL;TYPE=WORK,FAX", ix.fax);
    text("EMAIL;TYPE=INTERNET,HOME", ix.email);
    text("EMAIL;TYPE=INTERNET,WORK", ix.workEmail);
    text("URL;TYPE=HOME", ix.home);
    text("URL;TYPE=WORK", ix.workHome);
    auto address = [&](const char *type, int street, int code) {
        // A street or a postcode alone is enough for an ADR. Of its seven fields the street takes
        // the third and the postcode the sixth, the indexes 2 and 5 that are read back.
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
    if (lunar)
        line(QStringLiteral("X-QELVAR-LUNAR"), QStringLiteral("1"));
    if (!birthday.isEmpty()) {
        // Only a whole date goes out as BDAY, and it needs no escaping. Text such as "circa 1980",
        // or any lunar birthday, travels as X-QELVAR-BIRTHDAY and comes back as it was.
        const QDate d = QDate::fromString(birthday, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid() && !lunar)
            line(QStringLiteral("BDAY"), birthday);
        else
            line(QStringLiteral("X-QELVAR-BIRTHDAY"), vcardEscape(birthday));
    }
    const QString &gender = v.at(ix.gender);
    // M, F and U stand for 男, 女 and the full-width blank, and contactFromVCard turns them back.
    // Any other text uses the X- property so that its wording survives.
    if (gender == QStringLiteral("男"))
        line(QStringLiteral("GENDER"), QStringLiteral("M"));
    else if (gender == QStringLiteral("女"))
        line(QStringLiteral("GENDER"), QStringLiteral("F"));
    else if (gender == QStringLiteral("　"))
        line(QStringLiteral("GENDER"), QStringLiteral("U"));
    else if (!gender.isEmpty())
        line(QStringLiteral("X-QELVAR-GENDER"), vcardEscape(gender));

    if (const QString &qq = v.at(ix.qq); !qq.isEmpty())
        line(QStringLiteral("IMPP"), QStringLiteral("qq:") + vcardEscape(qq));
    text("NOTE", ix.other);
    // Commas are escaped, so a group name that contains one is read back as a single group.
    text("CATEGORIES", ix.group);
    for (const auto &[property, column] : ix.extensions) {
        if (!v.at(column).isEmpty())
            line(property, vcardEscape(v.at(column)));
    }
    out += "END:VCARD\r\n";
}

// Lays the contact out in the order appendContactVCard expects. A column the contact lacks becomes
// an empty text, which leaves out its property except for FN and N.
QByteArray contactToVCard(const ContactValues &c)
{
    QStringList values;
    for (const QString &column : contactDataColumns())
        values << c.value(column);
    values << c.value(kGroup);
    QByteArray out;
    appendContactVCard(out, values);
    return out;
}

// Goes through the properties once and puts each into its column, an extra line or the count of
// skipped data. Whatever depends on the whole card waits until after the loop: LABEL addresses,
// the name from N, the fallback names and 其它.
ContactFromVCard contactFromVCard(const VCard &card)
{
    ContactBuilder b;
    QStringList nameParts;
    QHash<QString, QString> labels; // LABEL by HOME/WORK, used when there is no ADR
    bool homeAdr = false, workAdr = false;

    for (const VCardProperty &p : card.properties) {
        const QString &n = p.name;
        const QStringList types = p.types();
        const bool work = types.contains(QLatin1String("WORK"));
        // A picture given as a link is no binary data: it falls through to the last branch and is
        // kept as a line in 其它. Embedded data, also in the form of a "data:" address, is only
        // counted.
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
            // Kept aside, because an FN may still follow and has priority. Only the first N
            // counts.
            if (nameParts.isEmpty())
                nameParts = vcardSplit(p.value);
        } else if (n == QLatin1String("TEL")) {
            QString number = vcardUnescape(p.value);
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            // The first matching type decides, so the order matters: WORK,FAX is a fax and
            // WORK,CELL a mobile. With no types at all the all_of test is true and the number goes
            // to 手机.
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
            // Only unfamiliar types arrive without a column; a PAGER number becomes an extra
            // labelled "电话（PAGER）".
            if (column.isEmpty())
                b.extra(QStringLiteral("电话（%1）").arg(types.join(QLatin1Char(','))), number);
            else
                b.put(column, number);
        } else if (n == QLatin1String("EMAIL")) {
            b.put(work ? QStringLiteral("公司电邮") : QStringLiteral("电邮"), vcardUnescape(p.value));
        } else if (n == QLatin1String("URL")) {
            b.put(work ? QStringLiteral("公司主页") : QStringLiteral("主页"), vcardUnescape(p.value));
        } else if (n == QLatin1String("ADR")) {
            const QStringList parts = vcardSplit(p.value);
            const QString street = addressText(parts);
            const QString code = parts.value(5).trimmed();
            const QString addrColumn = work ? QStringLiteral("公司地址") : QStringLiteral("地址");
            const QString codeColumn = work ? QStringLiteral("公司邮编") : QStringLiteral("邮编");
            (work ? workAdr : homeAdr) = true;
            // Street and postcode are stored as a pair and only when both columns are free.
            // Otherwise a second address could add its postcode to the street of the first; it
            // goes to the extras as a whole.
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
            QStringList parts = vcardSplit(p.value);
            // Empty units are dropped before joining, so "Acme;;Sales" becomes "Acme Sales" with a
            // single blank.
            parts.removeAll(QString());
            b.put(QStringLiteral("公司"), parts.join(QLatin1Char(' ')));
        } else if (n == QLatin1String("BDAY")) {
            b.put(kBirthday, birthdayFromVCard(vcardUnescape(p.value)));
        } else if (n == QLatin1String("X-QELVAR-LUNAR")) {
            if (isLunarMark(vcardUnescape(p.value)))
                b.put(QStringLiteral("农历"), QStringLiteral("1"));
        } else if (n == QLatin1String("X-QELVAR-BIRTHDAY") || n == QLatin1String("X-QELVAR-GENDER")) {
            b.put(n.endsWith(QLatin1String("BIRTHDAY")) ? kBirthday : kGender, vcardUnescape(p.value));
        } else if (n == QLatin1String("GENDER") || n == QLatin1String("X-GENDER")) {
            // GENDER may carry a free text after a semicolon; only the first field is compared.
            const QString sex = vcardSplit(p.value).value(0).trimmed().toUpper();
            if (sex == QLatin1String("M") || sex == QLatin1String("MALE") || sex == QStringLiteral("男")) {
                b.put(kGender, QStringLiteral("男"));
            } else if (sex == QLatin1String("F") || sex == QLatin1String("FEMALE") ||
                       sex == QStringLiteral("女")) {
                b.put(kGender, QStringLiteral("女"));
            } else {
                b.put(kGender, QStringLiteral("　")); // not given
                // The column gets the blank value, but the wording is kept: "O;other" adds the
                // line "性别：O;other". U and an empty value say nothing more and add no line.
                if (sex != QLatin1String("U") && !p.value.trimmed().isEmpty())
                    b.extra(kGender, vcardUnescape(p.value)); // "O", "N", or an identity text
            }
        } else if (n == QLatin1String("IMPP") || n == QLatin1String("X-QQ")) {
            QString account = vcardUnescape(p.value).trimmed();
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
            QStringList groups = vcardSplit(p.value, QLatin1Char(','));
            groups.removeAll(QString());
            // A contact has one group: the first name takes 分组, and put() turns other names into
            // extras.
            for (const QString &g : groups)
                b.put(kGroup, g);
        } else if (n == QLatin1String("PRODID") || n == QLatin1String("REV") || n == QLatin1String("UID") ||
                   n == QLatin1String("CLIENTPIDMAP") || n == QLatin1String("KIND") ||
                   n == QLatin1String("SORT-STRING") || n == QLatin1String("PROFILE") ||
                   n == QLatin1String("NAME") || n == QLatin1String("SOURCE")) {
            // About the file, not the person.
        } else {
            // The X- table is tried first; a property unknown there too is kept as an extra under
            // its label or its own name, so its text is not lost.
            bool known = false;
            for (const auto &[property, column] : extensionColumns()) {
                if (n == property) {
                    b.put(column, vcardUnescape(p.value));
                    known = true;
                }
            }
            if (!known)
                b.extra(labelOf(n), vcardUnescape(p.value));
        }
    }
    // A formatted address counts only where the card has no structured one.
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        const bool work = it.key() == QLatin1String("WORK");
        if (!(work ? workAdr : homeAdr))
            b.put(work ? QStringLiteral("公司地址") : QStringLiteral("地址"), it.value());
    }
    ContactValues &v = b.result.values;
    // Used when FN is absent or blank. Chinese names put the family name first without a blank, so
    // "张;伟" gives "张伟"; "Smith;John" gives "John Smith".
    if (v.value(kName).isEmpty() && !nameParts.isEmpty()) {
        const QString family = nameParts.value(0).trimmed(), given = nameParts.value(1).trimmed();
        v[kName] = hasHan(family + given) ? family + given : (given + QLatin1Char(' ') + family).trimmed();
    }
    // Tried in this order; once one of them has filled the name, the later ones change nothing.
    for (const char *fallback : {"公司", "手机", "电邮"}) {
        if (v.value(kName).isEmpty())
            v[kName] = v.value(QString::fromUtf8(fallback));
    }
    if (v.value(kName).isEmpty())
        v[kName] = kName; // the placeholder a new contact gets
    // The card's own notes come before the labelled extras, one entry per line.
    QStringList other = b.notes;
    other += b.extras;
    other.removeAll(QString());
    if (!other.isEmpty())
        v[kOther] = other.join(QLatin1Char('\n'));
    // Columns without text are removed, so a column present in the result has a value. erase()
    // returns the next entry, which is why the loop steps on only in the other case.
    for (auto it = v.begin(); it != v.end();) {
        if (it.value().isEmpty())
            it = v.erase(it);
        else
            ++it;
    }
    return b.result;
}
