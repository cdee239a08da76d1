#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class Database;
struct sqlite3;

// Text sorts in the order of the Chinese locale's collation (ICU's "zh": Chinese by
// pinyin, Latin letters and digits where that collation puts them).
//
// The columns a title click sorts by carry a stored sort key beside them (the ICU sort
// key as a blob, column name + "_排序键"), indexed like the column was, so a sort of
// 100,000 records walks an index in the engine's own byte order. No collation or function
// of ours is named by the file's schema: any SQLite shell reads and writes every table.
// The program keeps the keys up to date with temporary triggers, which live in the
// connection only, so every write of the program (views, statements, the generator)
// keeps them right. Other text columns sort through the connection's collation
// "qelvar_zh", named only in a query's ORDER BY.
namespace chinese_order {

// The collation's sort key of a text: compared bytewise, two keys order as their texts.
QByteArray sortKey(const QString &text);
// The sort key of a person's name: the collation's key of the name with a surname of
// several readings read as a family name (曾小明 among the zēng names, not under céng).
// Other names have their sortKey.
QByteArray nameSortKey(const QString &name);
// <0, 0, >0 as a sorts before, with, after b.
int compare(const QString &a, const QString &b);

// The stored key column of a table's column; empty when it has none.
QString keyColumn(const QString &table, const QString &column);

// Registers the collation "qelvar_zh" and the functions qelvar_sort_key(text) and
// qelvar_name_sort_key(name) (the key as a blob, NULL for NULL) on a connection. The
// notebooks' person-name columns are keyed by the second.
void installFunctions(sqlite3 *db);

// Called now and then while an opening file gets its keys: work done and the whole.
using Progress = std::function<void(qint64 done, qint64 total)>;
// The window shows it while a file opens; none by default.
void setProgressHandler(Progress handler);

// Adds the key columns and their indexes that an older file lacks, and computes the keys
// of every record when columns were added or the collation's version changed since they
// were written (the settings row's 排序规则; empty it to have them computed again after
// edits by another program); all in one transaction. Then sets up the connection's
// triggers.
void ensureKeys(Database &db);
// Whether the file lacks key columns (a file written before them).
bool keysMissing(Database &db);

} // namespace chinese_order
