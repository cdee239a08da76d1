#pragma once

class Database;
class QString;

// Gives an older data file the columns added since it was written (schema::addedColumns),
// all in one transaction: the file has all of them afterwards or, on any failure, none.
void addMissingColumns(Database &db);

// Whether a column is one that older files may lack until addMissingColumns has run.
bool isAddedColumn(const QString &table, const QString &column);
