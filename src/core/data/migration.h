#pragma once

class Database;
class QString;

namespace migration {

// Brings a data file written by an older version of the program up to the present
// column types, in one transaction: either every table is rebuilt or none is. Long-text
// columns of older files were declared with a type the engine stores number-like text
// in as numbers ("007" came back "7"); their tables are rebuilt with text columns, rows
// and row ids kept as stored. Does nothing on a file that is already current.
void upgradeColumnTypes(Database &db);

// True when the table's stored declaration lets the engine turn a text column's values
// into numbers.
bool needsTextColumns(Database &db, const QString &table);

} // namespace migration
