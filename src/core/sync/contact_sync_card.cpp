#include "sync/contact_sync_card.h"

#include "data/data_error.h"

#include <QSet>

namespace contact_sync {

namespace {

const QString kOther = QStringLiteral("其它");

// The logical lines of a card's text (folding undone), each with the name and group of
// its property: how the card's own lines are copied unchanged.
struct RawLine {
    QByteArray text; // unfolded, without the line break
    QString name;    // in capitals, without the group
    QString group;   // in capitals; empty without one
};

QList<RawLine> rawLines(const QByteArray &card)
{
    QList<RawLine> out;
    for (QByteArray line : card.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if ((line.startsWith(' ') || line.startsWith('\t')) && !out.isEmpty()) {
            out.last().text += line.mid(1);
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        out.append({line, {}, {}});
    }
    for (RawLine &l : out) {
        qsizetype end = 0;
        while (end < l.text.size() && l.text.at(end) != ':' && l.text.at(end) != ';')
            ++end;
        const QString full = QString::fromLatin1(l.text.left(end)).trimmed().toUpper();
        const qsizetype dot = full.lastIndexOf(QLatin1Char('.'));
        l.name = dot < 0 ? full : full.mid(dot + 1);
        l.group = dot < 0 ? QString() : full.left(dot);
    }
    return out;
}

QByteArray joined(const QList<RawLine> &lines, const QSet<int> &skip)
{
    QByteArray out;
    for (int i = 0; i < lines.size(); ++i) {
        if (skip.contains(i))
            continue;
        out += lines.at(i).text;
        out += "\r\n";
    }
    return out;
}

// The values of a card's text; nullopt when it does not read.
std::optional<ContactValues> valuesOf(const QByteArray &text)
{
    try {
        const QList<VCard> cards = readVCards(text);
        if (cards.isEmpty())
            return std::nullopt;
        return contactFromVCard(cards.first()).values;
    } catch (const DataError &) {
        return std::nullopt;
    }
}

// The properties written from the columns on every card.
bool writtenAlways(const QString &name)
{
    static const QSet<QString> names{QStringLiteral("BEGIN"),   QStringLiteral("END"),
                                     QStringLiteral("VERSION"), QStringLiteral("FN"),
                                     QStringLiteral("N"),       QStringLiteral("NOTE")};
    return names.contains(name);
}

} // namespace

Merged merge(const ContactValues &base, const ContactValues &local, const ContactValues &remote)
{
    Merged out;
    QStringList columns = local.keys() + remote.keys() + base.keys();
    columns.removeDuplicates();
    QStringList serverValues;
    for (const QString &c : std::as_const(columns)) {
        const QString b = base.value(c), l = local.value(c), r = remote.value(c);
        QString v;
        if (l == r || r == b) {
            v = l;
        } else if (l == b) {
            v = r;
        } else if (c == contactKeptColumn()) {
            v = r; // lines no one reads: the server's card knows them better
        } else {
            v = l;
            out.conflict = true;
            serverValues
                << QStringLiteral("服务器上的值：%1：%2").arg(c, r.isEmpty() ? QStringLiteral("（空）") : r);
        }
        if (!v.isEmpty())
            out.values.insert(c, v);
    }
    if (!serverValues.isEmpty()) {
        QString other = out.values.value(kOther);
        if (!other.isEmpty())
            other += QLatin1Char('\n');
        out.values.insert(kOther, other + serverValues.join(QLatin1Char('\n')));
    }
    return out;
}

QByteArray cardFor(const ContactValues &values, const QByteArray &serverCard)
{
    if (serverCard.isEmpty())
        return contactToVCard(values);
    const QList<RawLine> lines = rawLines(serverCard);
    const std::optional<ContactValues> whole = valuesOf(serverCard);
    if (!whole)
        return contactToVCard(values);

    // What 其它 gets from lines other than NOTE: the extras, after the notes.
    QSet<int> notes;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).name == QLatin1String("NOTE"))
            notes.insert(i);
    }
    const QString extras = valuesOf(joined(lines, notes)).value_or(ContactValues()).value(kOther);

    // A line (with the rest of its group) that gives no column but 其它 a value is the
    // server's own: it goes back unchanged, unless 其它 no longer holds what it gave.
    QString other = values.value(kOther);
    const bool extrasKept =
        !extras.isEmpty() && (other == extras || other.endsWith(QLatin1Char('\n') + extras));
    QSet<int> copied;
    QSet<QString> groupsDone;
    QSet<QString> ownColumns; // columns a copied line writes
    for (int i = 0; i < lines.size(); ++i) {
        const RawLine &l = lines.at(i);
        if (writtenAlways(l.name) || copied.contains(i))
            continue;
        QSet<int> unit{i};
        if (!l.group.isEmpty()) {
            if (groupsDone.contains(l.group))
                continue;
            groupsDone.insert(l.group);
            for (int j = i + 1; j < lines.size(); ++j) {
                if (lines.at(j).group == l.group)
                    unit.insert(j);
            }
        }
        const std::optional<ContactValues> without = valuesOf(joined(lines, unit));
        if (!without)
            continue;
        const bool givesOther = without->value(kOther) != whole->value(kOther);
        if (givesOther && !extrasKept)
            continue;
        // The columns the line alone gives a value to: while they hold that value here, the
        // line goes as it came (its types and label kept) instead of being written anew.
        QStringList gives;
        QStringList names = whole->keys() + without->keys();
        names.removeDuplicates();
        bool verbatim = true;
        for (const QString &c : std::as_const(names)) {
            if (c == kOther || whole->value(c) == without->value(c))
                continue;
            gives << c;
            verbatim = verbatim && c != contactKeptColumn() && c != QLatin1String("姓名") &&
                       c != QLatin1String("分组") && without->value(c).isEmpty() &&
                       values.value(c) == whole->value(c);
        }
        if (!verbatim)
            continue;
        copied += unit;
        for (const QString &c : std::as_const(gives))
            ownColumns.insert(c);
    }
    ContactValues written = values;
    for (const QString &c : std::as_const(ownColumns))
        written.remove(c);
    if (extrasKept) {
        other.chop(extras.size());
        if (other.endsWith(QLatin1Char('\n')))
            other.chop(1);
        if (other.isEmpty())
            written.remove(kOther);
        else
            written.insert(kOther, other);
    }
    // The name is written even when the card had none of its own.
    if (written.value(QStringLiteral("姓名")).isEmpty())
        written.insert(QStringLiteral("姓名"), values.value(QStringLiteral("姓名")));
    QByteArray card = contactToVCard(written);
    QByteArray own;
    for (int i = 0; i < lines.size(); ++i) {
        if (copied.contains(i))
            own += lines.at(i).text + "\r\n";
    }
    const qsizetype end = card.lastIndexOf("END:VCARD");
    card.insert(end, own);
    return card;
}

QString uidOf(const ContactValues &values)
{
    // Looked for on every contact at every sync: the kept lines are read where they are.
    const auto kept = values.constFind(contactKeptColumn());
    if (kept == values.cend())
        return {};
    for (const QStringView line : QStringView(*kept).tokenize(u'\n')) {
        if (line.size() > 3 && line.first(3).compare(u"UID", Qt::CaseInsensitive) == 0 &&
            (line[3] == u':' || line[3] == u';'))
            return vcardUnescape(line.sliced(line.indexOf(u':') + 1).toString()).trimmed();
    }
    return {};
}

ContactValues withUid(ContactValues values, const QString &uid)
{
    QString kept = values.value(contactKeptColumn());
    if (!kept.isEmpty())
        kept += QLatin1Char('\n');
    values.insert(contactKeptColumn(), kept + QStringLiteral("UID:") + vcardEscape(uid));
    return values;
}

QString uidOf(const VCard &card)
{
    for (const VCardProperty &p : card.properties) {
        if (p.name == QLatin1String("UID"))
            return vcardUnescape(p.value).trimmed();
    }
    return {};
}

} // namespace contact_sync
