#include "data/chinese_order.h"

#include "data/chinese_surnames.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/schema.h"

#include <QScopeGuard>
#include <QSet>
#include <QVarLengthArray>
#include <cstring>
#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uversion.h>

namespace chinese_order {

namespace {

// The version the keys were written with, in a column of the settings row: keys of
// another ICU (whose collation data may differ) or another key format are computed again.
// The number after "zh" is the format's: it changes with what a key is made of (2: names
// read their surname as a family name), the surname table included.
const QString kVersionColumn = QStringLiteral("排序规则");

QString currentVersion()
{
    // The library's version, not the collator's: opening the Chinese collator costs tens of
    // milliseconds, which a start-up should not pay, and its data comes with the library.
    UVersionInfo v;
    u_getVersion(v);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(v, text);
    return QStringLiteral("ICU %1, zh, 2").arg(QString::fromLatin1(text));
}

// One collator per thread, opened at first use: ICU collators are not to be shared while
// in use.
UCollator *collator()
{
    struct Holder {
        UCollator *c = nullptr;
        ~Holder()
        {
            if (c)
                ucol_close(c);
        }
    };
    thread_local Holder holder;
    if (!holder.c) {
        UErrorCode status = U_ZERO_ERROR;
        holder.c = ucol_open("zh", &status);
        if (U_FAILURE(status) || !holder.c)
            throw DataError(
                QStringLiteral("无法使用中文排序规则：%1").arg(QString::fromLatin1(u_errorName(status))));
    }
    return holder.c;
}

Progress &progressHandler()
{
    static Progress handler;
    return handler;
}

int compareUtf8(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *c = nullptr;
    try {
        c = collator();
    } catch (const DataError &) {
        // Without the collator the code-point order is all there is.
        const int common = qMin(lengthA, lengthB);
        const int byBytes = common ? memcmp(a, b, size_t(common)) : 0;
        return byBytes ? byBytes : lengthA - lengthB;
    }
    const UCollationResult r = ucol_strcollUTF8(c, static_cast<const char *>(a), lengthA,
                                                static_cast<const char *>(b), lengthB, &status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

struct Keyed {
    QString table;
    QStringList columns;      // the sorted text columns
    QString personNameColumn; // one of them, keyed by qelvar_name_sort_key(); may be empty

    // The connection's function that makes a column's key.
    QString keyFunction(const QString &column) const
    {
        return column == personNameColumn ? QStringLiteral("qelvar_name_sort_key")
                                          : QStringLiteral("qelvar_sort_key");
    }
};

QList<Keyed> keyedTables()
{
    QList<Keyed> out;
    for (const auto &[table, columns] : schema::sortedColumns()) {
        const TableDef *def = schema::table(table);
        Keyed k{table, {}, {}};
        for (const NotebookDescriptor &nb : notebooks()) {
            if (nb.recordTable == table)
                k.personNameColumn = nb.personNameColumn;
        }
        for (const QString &column : columns) {
            for (const ColumnDef &c : def->columns) {
                if (c.name == column && (c.type == ColumnType::Text || c.type == ColumnType::LongText))
                    k.columns << column;
            }
        }
        if (!k.columns.isEmpty())
            out << k;
    }
    return out;
}

// Every record's keys, written in the open transaction, a slice of rows at a time so the
// progress can be shown.
void computeKeys(Database &db, const QList<Keyed> &tables, qint64 &done, qint64 total)
{
    constexpr qint64 kSlice = 5000;
    const Progress &progress = progressHandler();
    for (const Keyed &k : tables) {
        QStringList sets;
        for (const QString &column : k.columns)
            sets << QStringLiteral("%1 = %2(%3)")
                        .arg(sqlIdentifier(schema::sortKeyColumn(column)), k.keyFunction(column),
                             sqlIdentifier(column));
        const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE rowid >= ? AND rowid < ?")
                                   .arg(sqlIdentifier(k.table), sets.join(QStringLiteral(", ")));
        const QVariantList range =
            db.query(QStringLiteral("SELECT min(rowid), max(rowid) FROM %1").arg(sqlIdentifier(k.table)))
                .value(0);
        if (range.value(0).isNull())
            continue;
        for (qint64 from = range.value(0).toLongLong(), last = range.value(1).toLongLong(); from <= last;
             from += kSlice) {
            done += db.exec(update, {from, from + kSlice});
            if (progress)
                progress(done, total);
        }
    }
}

// The connection's triggers that keep the keys of written records.
void createTriggers(Database &db, const QList<Keyed> &tables)
{
    for (const Keyed &k : tables) {
        QStringList sets;
        for (const QString &column : k.columns) {
            const QString set = QStringLiteral("%1 = %2(NEW.%3)")
                                    .arg(sqlIdentifier(schema::sortKeyColumn(column)), k.keyFunction(column),
                                         sqlIdentifier(column));
            sets << set;
            db.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON main.%3 BEGIN "
                                   "UPDATE %3 SET %4 WHERE rowid = NEW.rowid; END")
                        .arg(sqlIdentifier(QStringLiteral("key_%1_%2").arg(k.table, column)),
                             sqlIdentifier(column), sqlIdentifier(k.table), set));
        }
        db.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER INSERT ON main.%2 BEGIN "
                               "UPDATE %2 SET %3 WHERE rowid = NEW.rowid; END")
                    .arg(sqlIdentifier(QStringLiteral("key_%1").arg(k.table)), sqlIdentifier(k.table),
                         sets.join(QStringLiteral(", "))));
    }
}

// Keys for the rows another program wrote without one (a partial index holds exactly those,
// so on a file without any this costs a look into an empty index per column).
void fillMissingKeys(Database &db, const QList<Keyed> &tables)
{
    for (const Keyed &k : tables) {
        for (const QString &column : k.columns) {
            const QString key = sqlIdentifier(schema::sortKeyColumn(column));
            const QString missing =
                QStringLiteral("%1 IS NULL AND %2 IS NOT NULL").arg(key, sqlIdentifier(column));
            if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2)")
                              .arg(sqlIdentifier(k.table), missing))
                    .toInt() == 0)
                continue;
            db.exec(
                QStringLiteral("UPDATE %1 SET %2 = %3(%4) WHERE %5")
                    .arg(sqlIdentifier(k.table), key, k.keyFunction(column), sqlIdentifier(column), missing));
        }
    }
}

using Key = QVarLengthArray<uint8_t, 128>;

// Appends the collation's sort key of a text to key, without the closing zero byte: a byte
// comparison then orders as the collation does (the shorter first where one key begins the
// other).
void appendKey(Key &key, const UChar *text, int32_t length)
{
    UCollator *c = collator();
    const qsizetype at = key.size();
    key.resize(at + 128);
    int32_t size = ucol_getSortKey(c, text, length, key.data() + at, int32_t(key.size() - at));
    if (size > key.size() - at) {
        key.resize(at + size);
        size = ucol_getSortKey(c, text, length, key.data() + at, int32_t(key.size() - at));
    }
    key.resize(at + qMax(0, size - 1));
}

void appendKey(Key &key, QStringView text)
{
    appendKey(key, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

// A name's key: the key of the name as its surname is read (surnames::sortText), then, only
// when that differs from the name, a zero byte and the key of the name itself. No key holds
// a zero byte, so names sort by their reading, and the same reading written with different
// characters (曾小明, 增小明) by the characters.
void appendNameKey(Key &key, QStringView name)
{
    if (!surnames::surnameReading(name)) {
        appendKey(key, name);
        return;
    }
    appendKey(key, surnames::sortText(name));
    key.append(0);
    appendKey(key, name);
}

template <void (*Append)(Key &, QStringView)>
void keySqlFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const auto *text = static_cast<const QChar *>(sqlite3_value_text16(argv[0]));
    const qsizetype length = sqlite3_value_bytes16(argv[0]) / 2;
    Key key;
    try {
        Append(key, QStringView(text, length));
    } catch (const DataError &e) {
        sqlite3_result_error(context, e.message().toUtf8().constData(), -1);
        return;
    }
    sqlite3_result_blob(context, key.data(), int(key.size()), SQLITE_TRANSIENT);
}

} // namespace

QByteArray sortKey(const QString &text)
{
    Key key;
    appendKey(key, text);
    return QByteArray(reinterpret_cast<const char *>(key.data()), key.size());
}

QByteArray nameSortKey(const QString &name)
{
    Key key;
    appendNameKey(key, name);
    return QByteArray(reinterpret_cast<const char *>(key.data()), key.size());
}

int compare(const QString &a, const QString &b)
{
    const UCollationResult r =
        ucol_strcoll(collator(), reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                     reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

QString keyColumn(const QString &table, const QString &column)
{
    for (const Keyed &k : keyedTables()) {
        if (k.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &c : k.columns) {
            if (c.compare(column, Qt::CaseInsensitive) == 0)
                return schema::sortKeyColumn(c);
        }
    }
    return QString();
}

void installFunctions(sqlite3 *db)
{
    sqlite3_create_collation_v2(db, "qelvar_zh", SQLITE_UTF8, nullptr, compareUtf8, nullptr);
    sqlite3_create_function_v2(db, "qelvar_sort_key", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                               keySqlFunction<appendKey>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qelvar_name_sort_key", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                               keySqlFunction<appendNameKey>, nullptr, nullptr, nullptr);
}

void setProgressHandler(Progress handler)
{
    progressHandler() = std::move(handler);
}

namespace {

// The key columns the file lacks: table, key column.
QList<QPair<QString, QString>> missingKeyColumns(Database &db, const QList<Keyed> &tables)
{
    QList<QPair<QString, QString>> addColumns;
    for (const Keyed &k : tables) {
        QString quotedName = k.table;
        quotedName.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        QSet<QString> present;
        for (const QVariantList &row : db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quotedName)))
            present.insert(row.value(1).toString());
        for (const QString &column : k.columns) {
            if (!present.contains(schema::sortKeyColumn(column)))
                addColumns.append({k.table, schema::sortKeyColumn(column)});
        }
    }
    return addColumns;
}

} // namespace

bool keysMissing(Database &db)
{
    return !missingKeyColumns(db, keyedTables()).isEmpty();
}

void ensureKeys(Database &db)
{
    const QList<Keyed> tables = keyedTables();
    const QList<QPair<QString, QString>> addColumns = missingKeyColumns(db, tables);
    QSet<QString> settingsColumns;
    for (const QVariantList &row :
         db.query(QStringLiteral("PRAGMA table_info(%1)").arg(sqlIdentifier(schema::settingsTable))))
        settingsColumns.insert(row.value(1).toString());
    const bool hasVersion = settingsColumns.contains(kVersionColumn);
    const QString stored =
        hasVersion ? db.scalar(QStringLiteral("SELECT %1 FROM %2")
                                   .arg(sqlIdentifier(kVersionColumn), sqlIdentifier(schema::settingsTable)))
                         .toString()
                   : QString();
    const QString version = currentVersion();
    if (addColumns.isEmpty() && stored == version) {
        fillMissingKeys(db, tables);
        createTriggers(db, tables);
        return;
    }

    // The progress ends with the work, also when it fails.
    const auto ended = qScopeGuard([] {
        if (progressHandler())
            progressHandler()(1, 1);
    });
    db.transaction([&] {
        for (const auto &[table, column] : std::as_const(addColumns))
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 BLOB")
                        .arg(sqlIdentifier(table), sqlIdentifier(column)));
        // The indexes of the case-blind order these keys replace: only their upkeep is left.
        QSet<QString> existing;
        for (const QVariantList &row :
             db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'")))
            existing.insert(row.value(0).toString());
        for (const Keyed &k : tables) {
            for (const QString &column : k.columns) {
                for (const QString &name : {QStringLiteral("ix_%1_by_%2").arg(k.table, column),
                                            QStringLiteral("ix_%1_group_by_%2").arg(k.table, column)}) {
                    if (existing.contains(name))
                        db.exec(QStringLiteral("DROP INDEX %1").arg(sqlIdentifier(name)));
                }
            }
        }
        // The keys first, the indexes on them after: one sort per index instead of an
        // index update per row.
        QStringList newIndexes;
        for (const auto &[name, sql] : schema::indexes()) {
            if (!existing.contains(name))
                newIndexes << sql;
        }
        qint64 total = 0;
        for (const Keyed &k : tables)
            total +=
                db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(sqlIdentifier(k.table))).toLongLong();
        // Building one index costs about what writing the keys of a fifth of its table does.
        const qint64 perIndex = qMax<qint64>(1, total / qMax(1, 5 * int(tables.size())));
        total += perIndex * newIndexes.size();
        qint64 done = 0;
        computeKeys(db, tables, done, total);
        for (const QString &sql : std::as_const(newIndexes)) {
            db.exec(sql);
            done += perIndex;
            if (progressHandler())
                progressHandler()(done, total);
        }
        if (!hasVersion)
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT")
                        .arg(sqlIdentifier(schema::settingsTable), sqlIdentifier(kVersionColumn)));
        db.exec(QStringLiteral("UPDATE %1 SET %2 = ?")
                    .arg(sqlIdentifier(schema::settingsTable), sqlIdentifier(kVersionColumn)),
                {version});
    });
    createTriggers(db, tables);
}

} // namespace chinese_order
