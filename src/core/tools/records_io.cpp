/*
 * Moves contacts and bookmarks between files and records. Export takes rows in the order of
 * contactExportColumns(), turns each into vCard text in a shared buffer, and passes that through
 * PieceFile, which replaces the target only on commit. Import goes the other way: cards or
 * bookmarks become the records of an ImportBatch that also carries the target tables, key columns
 * and default group. The batch is only built here; storing it is left to the caller.
 */
#include "tools/records_io.h"

#include "data/data_error.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include "tools/text_files.h"

QByteArray readImportFile(const QString &path)
{
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("无法读取文件“%1”：%2").arg(name, file.errorString()));
    if (file.size() > kMaxImportBytes)
        throw DataError(
            QStringLiteral("文件“%1”太大（%2），导入的文件最多 %3。什么也没有导入。")
                .arg(name, QLocale::c().formattedDataSize(file.size(), 1, QLocale::DataSizeTraditionalFormat),
                     QLocale::c().formattedDataSize(kMaxImportBytes, 0, QLocale::DataSizeTraditionalFormat)));
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got even when the reading broke off, so only the error state
    // tells a partial read from a whole one.
    if (file.error() != QFile::NoError)
        throw DataError(QStringLiteral("无法读取文件“%1”：%2").arg(name, file.errorString()));
    return bytes;
}

QByteArray contactsToVCardFile(const QList<ContactValues> &contacts)
{
    QByteArray out;
    // 400 bytes a contact is just a starting size; longer cards make the array grow.
    out.reserve(contacts.size() * 400);
    for (const ContactValues &c : contacts)
        out += contactToVCard(c);
    return out;
}

namespace {

// A file written in pieces and put in place by one rename at the end; a failure leaves
// any old file as it was.
class PieceFile {
public:
    explicit PieceFile(const QString &path) : m_file(path), m_path(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            throw DataError(cannotCreateFileMessage(path, m_file.errorString()));
    }
    // Writes the buffer out once it holds a few megabytes, and empties it.
    void put(QByteArray &buffer, bool force = false)
    {
        // The limit is 4,194,304 bytes, tested after a card is appended, so the buffer may pass it
        // by part of a card. The last, smaller piece needs `force`, or it would never reach the
        // file.
        if (!force && buffer.size() < (4 << 20))
            return;
        if (m_file.write(buffer) != buffer.size())
            fail();
        buffer.clear();
    }
    // Call it after the forced put. If a PieceFile is destroyed without it, as when an exception
    // passes through an export, QSaveFile drops the temporary file and the old one stays.
    void commit()
    {
        if (!m_file.flush())
            fail();
        if (!m_file.commit())
            throw DataError(cannotCreateFileMessage(m_path, m_file.errorString()));
    }

private:
    [[noreturn]] void fail()
    {
        // Taken before cancelWriting, which sets an error of its own and would hide the real
        // reason.
        const QString reason = m_file.errorString();
        m_file.cancelWriting();
        throw DataError(cannotCreateFileMessage(m_path, reason));
    }
    QSaveFile m_file;
    QString m_path;
};

// Gives one text per export column, empty ones included, so positions stay fixed: with 10 data
// columns the group's name is at index 10 and the kept column at 11. A row that is too short, a
// null group or a number missing from `groupNames` gives an empty text.
QStringList exportTexts(const QVariantList &row, const QHash<int, QString> &groupNames)
{
    const qsizetype data = contactDataColumns().size();
    QStringList texts;
    texts.reserve(data + 1);
    for (qsizetype i = 0; i < data; ++i)
        texts << row.value(i).toString();
    const QVariant group = row.value(data);
    texts << (group.isNull() ? QString() : groupNames.value(group.toInt()));
    texts << row.value(data + 1).toString();
    return texts;
}

} // namespace

int writeContactsVCardFile(Database &db, std::optional<int> group, const QString &path)
{
    // Read once up front, so each row's group number is looked up in memory and not in the
    // database.
    const QHash<int, QString> names = groupNames(db, QStringLiteral("通讯录分组"));
    PieceFile file(path);
    QByteArray buffer;
    int count = 0;
    forEachRecord(db, QStringLiteral("通讯录"), contactExportColumns(), group, [&](const QVariantList &row) {
        appendContactVCard(buffer, exportTexts(row, names));
        file.put(buffer);
        ++count;
    });
    file.put(buffer, true);
    file.commit();
    return count;
}

void writeContactRowsVCardFile(const QList<QVariantList> &rows, const QHash<int, QString> &groupNames,
                               const QString &path)
{
    PieceFile file(path);
    QByteArray buffer;
    for (const QVariantList &row : rows) {
        appendContactVCard(buffer, exportTexts(row, groupNames));
        file.put(buffer);
    }
    file.put(buffer, true);
    file.commit();
}

// The order is a contract: exportTexts and contactFromRow find the group right after the data
// columns and the kept column after that, by index. A new column belongs in one of those places
// only if both are changed too.
const QStringList &contactExportColumns()
{
    static const QStringList columns =
        contactDataColumns() + QStringList{QStringLiteral("分组"), contactKeptColumn()};
    return columns;
}

// Unlike exportTexts, it leaves empty data and kept values out of the result, so a missing key
// means an empty field. The group is entered whenever its number is not null, with an empty name
// if `groupNames` lacks it.
ContactValues contactFromRow(const QVariantList &row, const QHash<int, QString> &groupNames)
{
    const QStringList &columns = contactExportColumns();
    ContactValues c;
    const qsizetype data = contactDataColumns().size();
    for (qsizetype i = 0; i < data && i < row.size(); ++i) {
        const QString v = row.at(i).toString();
        if (!v.isEmpty())
            c.insert(columns.at(i), v);
    }
    if (row.size() > data && !row.at(data).isNull())
        c.insert(columns.at(data), groupNames.value(row.at(data).toInt()));
    if (const QString kept = row.value(data + 1).toString(); !kept.isEmpty())
        c.insert(contactKeptColumn(), kept);
    return c;
}

namespace {

ContactImport emptyContactImport(std::optional<int> group)
{
    ContactImport out;
    out.batch.table = QStringLiteral("通讯录");
    out.batch.groupTable = QStringLiteral("通讯录分组");
    out.batch.keyColumns = {QStringLiteral("姓名"), QStringLiteral("手机")};
    // Without a chosen group this is -1, and the records' own group names decide.
    out.batch.defaultGroup = group.value_or(-1);
    return out;
}

void addContact(ContactImport &out, const VCard &card, std::optional<int> group)
{
    static const QString groupColumn = QStringLiteral("分组");
    ContactFromVCard c = contactFromVCard(card);
    out.skippedBinary += c.skippedBinary;
    ImportBatch::Record r;
    if (!group)
        r.groupName = c.values.value(groupColumn);
    // The group travels in `groupName`, not as a column value, so it is removed in both cases;
    // with a chosen group the card's own is thereby dropped.
    c.values.remove(groupColumn);
    for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
        r.values.insert(it.key(), it.value());
    out.batch.records.append(std::move(r));
}

} // namespace

ContactImport contactImport(const QList<VCard> &cards, std::optional<int> group)
{
    ContactImport out = emptyContactImport(group);
    out.batch.records.reserve(cards.size());
    for (const VCard &card : cards)
        addContact(out, card, group);
    return out;
}

std::optional<ContactImport> contactImport(const QByteArray &file, std::optional<int> group,
                                           const std::function<bool(qsizetype done)> &goOn)
{
    ContactImport out = emptyContactImport(group);
    // Cards already added are discarded with `out` when the reading stops, so the caller gets a
    // whole import or none.
    if (!readVCards(
            file, [&](VCard &&card) { addContact(out, card, group); }, goOn))
        return std::nullopt;
    // The number of cards was not known beforehand, so the list grew with spare room; this gives
    // it back.
    out.batch.records.squeeze();
    return out;
}

ImportBatch bookmarkImport(const QList<Bookmark> &bookmarks, int topGroup)
{
    ImportBatch batch;
    batch.table = QStringLiteral("网站收藏");
    batch.groupTable = QStringLiteral("网站收藏分组");
    batch.keyColumns = {QStringLiteral("网址")};
    batch.defaultGroup = topGroup;
    for (const Bookmark &b : bookmarks) {
        ImportBatch::Record r;
        // The folder path serves as the group name; an empty one marks a bookmark at the top.
        r.groupName = b.folder;
        r.values.insert(QStringLiteral("网站"), b.title);
        r.values.insert(QStringLiteral("网址"), b.url);
        if (!b.description.isEmpty())
            r.values.insert(QStringLiteral("备注"), b.description);
        if (!b.addDate.isEmpty())
            r.values.insert(QStringLiteral("添加日期"), b.addDate);
        r.values.insert(QStringLiteral("是否生成收藏夹"), true); // as a site added by hand
        batch.records.append(std::move(r));
    }
    return batch;
}

// With 3 added and 2 skipped the text starts "导入了 3 个" and goes on with "跳过 2 个已有的"; the skipped
// part and the line of new groups appear only when there are some.
QString importSummary(const QString &what, const ImportCounts &counts, const QString &duplicateRule)
{
    QString text = QStringLiteral("导入了 %1 个%2").arg(counts.added).arg(what);
    if (counts.skipped > 0)
        text += QStringLiteral("，跳过 %1 个已有的（%2）").arg(counts.skipped).arg(duplicateRule);
    text += QStringLiteral("。");
    if (!counts.newGroups.isEmpty())
        text += QStringLiteral("\n新建分组：%1").arg(counts.newGroups.join(QStringLiteral("、")));
    return text;
}
