#pragma once

#include <QString>

class Database;

// Sets the boolean column to true on exactly the rows that satisfy the filter text and
// to false on all others, in one transaction. Only rows whose value really changes are
// rewritten: a wide table with a few marks costs two index look-ups, not a full rewrite.
// Returns the number of rows changed.
int setFlagWhere(Database &db, const QString &table, const QString &flagColumn, const QString &filterText);
