#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <optional>

class Database;

// The values of one imported record by column name. The texts are packed into one string
// (each with its column's length and its own before it): an import of 100,000 contacts
// holds every record before it stores them, and a hash per record would take several
// times the size of the file.
class RecordValues {
public:
    // Sets a column's value (again).
    void insert(const QString &column, const QVariant &value);
    // The column's value; a null QVariant when it has none.
    QVariant value(const QString &column) const;
    bool contains(const QString &column) const;
    // Calls `visit` with each column and its value, in the order they were set.
    void forEach(const std::function<void(QStringView column, const QVariant &value)> &visit) const;

private:
    void remove(const QString &column);
    QString m_texts;
    QList<QPair<QString, QVariant>> m_others; // values that are not texts (a site's flag)
};

// Records brought in from a file, written in one transaction: either all of them are
// stored or, on any error, none.
struct ImportBatch {
    QString table;      // the record table ("通讯录")
    QString groupTable; // its group table ("通讯录分组")
    // A record whose values in these columns equal those of a stored record, or of an
    // earlier record of the batch, is skipped ("姓名" and "手机"; "网址"). Empty and
    // missing values count as equal.
    QStringList keyColumns;
    // Records without a group name go to this group number; -1 means the group named
    // "默认分组" (made when missing).
    int defaultGroup = -1;

    struct Record {
        QString groupName;               // the group, found or made by name; empty: defaultGroup
        RecordValues values;             // by column name; 分组 and 筛选 are set here
    };
    QList<Record> records;
};

struct ImportCounts {
    int added = 0;
    int skipped = 0;
    QStringList newGroups; // groups made for the import, in the order they were made
};

// Stores the batch. Groups named by the records are found by name (never "全部") or made
// with the lowest free number. NUL characters are dropped from text values, as from the
// group names. Column names are checked against the table's definition;
// values are bound parameters. Throws DataError, after rolling everything back, when a
// column is unknown, no group number is free or the engine fails.
ImportCounts importRecords(Database &db, const ImportBatch &batch);

// Calls `visit` with the given columns of each record of a table, in stored order,
// optionally of one group only, reading one record at a time: an export of 100,000
// records never holds them all.
void forEachRecord(Database &db, const QString &table, const QStringList &columns, std::optional<int> group,
                   const std::function<void(const QVariantList &)> &visit);

// The same records as one list.
QList<QVariantList> selectRecords(Database &db, const QString &table, const QStringList &columns,
                                  std::optional<int> group = std::nullopt);

// The number of the group of that name in a group table, made with the lowest free number
// when there is none; "全部" is never a record's group (the import's rule). Throws DataError
// when no number is free.
int findOrMakeGroup(Database &db, const QString &groupTable, const QString &name);

// Group number → name of a group table.
QHash<int, QString> groupNames(Database &db, const QString &groupTable);
