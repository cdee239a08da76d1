#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// vCard files (.vcf): a reader for versions 2.1, 3.0 and 4.0 and a writer for 3.0, and
// the mapping of a contact's columns to and from vCard properties.

// One property of a card as read: the name in capitals without its group prefix
// ("item1.TEL" → "TEL"), the parameters (names in capitals, values as given, a 2.1 bare
// parameter such as "CELL" under TYPE), and the value decoded to text but not yet
// unescaped, so that structured values can still be split at their semicolons.
struct VCardProperty {
    QString name;
    QString group; // "item1" of "item1.TEL", empty without one
    // The name with its group and the parameters as written, without ENCODING and CHARSET
    // (the value is decoded): how a property we keep is written back.
    QString head;
    QHash<QString, QStringList> params;
    QString value;
    int line = 0;        // where the property begins in the file, from 1
    bool binary = false; // base64 or b-encoded: a photo, a sound, a key

    // The TYPE values in capitals, comma lists split ("home,work" → HOME, WORK).
    QStringList types() const;
};

struct VCard {
    QString version; // "2.1", "3.0" or "4.0"
    int line = 0;    // the BEGIN line
    QList<VCardProperty> properties;
};

// Reads every card of the file. The bytes may begin with a UTF-8 byte-order mark, or be
// UTF-16 with its byte-order mark (as some address books save). Lines
// folded with a leading blank are unfolded, quoted-printable values joined across soft
// line breaks and decoded, and values converted from their CHARSET (UTF-8 when none is
// given; GBK, GB18030 and the other charsets Qt knows). Throws a DataError whose text
// gives the line number and what is wrong at the first line that is not a vCard: no
// BEGIN:VCARD, a missing colon, an unsupported VERSION or ENCODING, an unknown charset,
// text that is not in its charset, a card without END:VCARD.
QList<VCard> readVCards(const QByteArray &bytes);
// The same, handing each card to `take` as soon as it is read, so that a large file never
// has all its cards in memory. `goOn`, when given, is called now and then with the number
// of bytes read so far; when it returns false the reading stops and the function returns
// false. The time taken grows with the file's size only.
bool readVCards(const QByteArray &bytes, const std::function<void(VCard &&)> &take,
                const std::function<bool(qsizetype done)> &goOn = {});

// A text value with the backslash escapes of vCard undone (\n, \N, \\, \, \;).
QString vcardUnescape(const QString &value);
// A value split at semicolons that no backslash escapes, each part unescaped.
QStringList vcardSplit(const QString &value, QChar separator = QLatin1Char(';'));
// A text escaped for a vCard value (backslash, comma, semicolon, line breaks).
QString vcardEscape(const QString &text);

// One content line "NAME;PARAMS:value" as UTF-8 bytes, folded at 75 octets (never inside
// a UTF-8 sequence), ending with CR LF.
QByteArray vcardFoldedLine(const QString &line);

// The contact columns of 通讯录 and their values, by column name (姓名, 手机, ..., and
// 分组 holding the group's name). Empty or missing values are left out.
using ContactValues = QHash<QString, QString>;

struct NotebookDescriptor;

// The columns of a contacts descriptor a card carries, read from each column's `vcard`
// property: a property with a rule of its own here (FN, ADR, BDAY, GENDER, ...), one value
// of a kind ("TEL;TYPE=CELL": a further value of the kind goes to 其它 as "手机：number"),
// or a plain text ("X-QELVAR-BLOOD"), written as it stands and read back.
struct ContactCardColumns {
    explicit ContactCardColumns(const NotebookDescriptor &contacts);
    // Of the program's 通讯录.
    static const ContactCardColumns &standard();

    QStringList data; // every column but 分组, 筛选 and the kept column, in the table's order
    QString kept;     // the descriptor's kept column
    QList<QPair<QString, QString>> plain; // property → column
    QList<QPair<QString, QString>> typed; // column → property head; TEL, EMAIL, URL in turn
};

// The contact data columns in the table's order: every column of 通讯录 but 分组, 筛选 and
// the kept column.
const QStringList &contactDataColumns();
// The column that keeps, as vCard lines, what a card held that no column takes and a person
// does not read (UID, a program's X- properties, a birthday without a year); the export
// writes them back.
const QString &contactKeptColumn();

// One card for a contact: BEGIN, VERSION:3.0, FN and N, the mapped properties (a further
// number of a kind, kept in 其它 as "手机：number", as one more TEL), the columns without a
// vCard property as X-QELVAR- properties, the group as CATEGORIES, the kept lines, END.
QByteArray contactToVCard(const ContactValues &contact,
                          const ContactCardColumns &columns = ContactCardColumns::standard());
// The same card appended to `out`, from the texts of the data columns in their order, then
// the group's name and the kept lines. The export's way, without a hash per contact.
void appendContactVCard(QByteArray &out, const QStringList &values,
                        const ContactCardColumns &columns = ContactCardColumns::standard());

// A contact read from a card, and what of the card found no column of its own.
struct ContactFromVCard {
    ContactValues values;  // 分组 holds the first CATEGORIES value, if any
    int skippedBinary = 0; // photos, logos, sounds and keys, which have no column
};

// Maps a card to a contact. The first value of each kind goes to its column; further
// numbers and addresses, and the properties a person reads that have no column (TITLE,
// NICKNAME, ...), are added to 其它 as lines "label：value". Grouped properties are mapped by
// their label ("item1.X-ABLabel"); what else the card holds goes as vCard lines to the kept
// column, so nothing of the card is lost but its binary data.
ContactFromVCard contactFromVCard(const VCard &card,
                                  const ContactCardColumns &columns = ContactCardColumns::standard());
