/*
 * Builds the ready-made texts of a contact from tables of pieces. Each public function picks one
 * table and hands it with a column reader to build, which asks the reader for each piece's column
 * and joins the filled ones in table order. The overloads taking a record wrap it in a reader
 * first, so both forms give the same text for the same values.
 */
#include "tools/contact_texts.h"

#include <QList>

namespace {

// One piece of a text: appended as before + value + after, only when the column holds
// something. The line breaks belong to the pieces, so a missing column can join two
// lines or drop a break; that is the texts' known shape.
struct Item {
    const char16_t *column;
    const char16_t *before;
    const char16_t *after;
};

constexpr char16_t kCrLf[] = u"\r\n";

// The reader is asked again for each piece, also when a column comes up several times in a table,
// so it has to give the same value throughout one call. With no filled column the result is empty.
QString build(const QList<Item> &items, const ContactColumnReader &column)
{
    QString text;
    for (const Item &item : items) {
        const QString value = column(QString::fromUtf16(item.column));
        if (value.isEmpty())
            continue;
        text += QString::fromUtf16(item.before);
        text += value;
        text += QString::fromUtf16(item.after);
    }
    return text;
}

// The reader holds a reference to the record, not a copy, so it must not outlive it; the callers
// here use it up within their own call. A column the record lacks reads as empty.
ContactColumnReader readerOf(const QHash<QString, QString> &record)
{
    return [&record](const QString &name) { return record.value(name); };
}

// With only 姓名 "A" and 手机 "1" filled, the text starts "A,1", and the break before "姓名:A" comes
// from that piece itself. A filled 邮编 adds its own break as well, which gives the blank line
// between the blocks.
const QList<Item> &commonItems()
{
    static const QList<Item> items = {
        {u"姓名", u"", u""},
        {u"手机", u",", u""},
        {u"地址", u",", u""},
        {u"邮编", u",", kCrLf},
        {u"姓名", u"\r\n姓名:", kCrLf},
        {u"手机", u"手机:", kCrLf},
        {u"地址", u"地址:", kCrLf},
        {u"邮编", u"邮编:", kCrLf},
        {u"姓名", kCrLf, u""},
        {u"手机", u",", u""},
        {u"公司地址", u",", u""},
        {u"公司邮编", u",", kCrLf},
        {u"公司", u"\r\n公司名称:", kCrLf},
        {u"姓名", u"联系人:", u""},
        {u"手机", u" 手机:", kCrLf},
        {u"公司电话", u"电话:", u""},
        {u"传真", u" 传真:", kCrLf},
        {u"公司地址", u"地址:", u""},
        {u"公司邮编", u" 邮编:", kCrLf},
        {u"主页", u"主页:", u""},
        {u"公司电邮", u" 邮箱:", kCrLf},
    };
    return items;
}

const QList<Item> &familyItems()
{
    static const QList<Item> items = {
        {u"姓名", u"姓名：", kCrLf},
        {u"电话", u"电话：", kCrLf},
        {u"地址", u"地址：", kCrLf},
        {u"邮编", u"邮编：", kCrLf},
    };
    return items;
}

// The column names and the printed labels differ on purpose of the table: 公司电话 is read but shown
// as "电话：", so a renamed column changes only the first entry of its piece.
const QList<Item> &companyItems()
{
    static const QList<Item> items = {
        {u"姓名", u"姓名：", kCrLf},     {u"公司", u"公司：", kCrLf},     {u"公司电话", u"电话：", kCrLf},
        {u"传真", u"传真：", kCrLf},     {u"公司电邮", u"邮箱：", kCrLf}, {u"公司主页", u"主页：", kCrLf},
        {u"公司地址", u"地址：", kCrLf}, {u"公司邮编", u"邮编：", kCrLf},
    };
    return items;
}

} // namespace

QString commonInformationText(const ContactColumnReader &column)
{
    return build(commonItems(), column);
}

QString commonInformationText(const QHash<QString, QString> &record)
{
    return commonInformationText(readerOf(record));
}

QString familyInformationText(const ContactColumnReader &column)
{
    return build(familyItems(), column);
}

QString familyInformationText(const QHash<QString, QString> &record)
{
    return familyInformationText(readerOf(record));
}

QString companyInformationText(const ContactColumnReader &column)
{
    return build(companyItems(), column);
}

QString companyInformationText(const QHash<QString, QString> &record)
{
    return companyInformationText(readerOf(record));
}
