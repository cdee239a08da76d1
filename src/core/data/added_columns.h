#pragma once

#include "data/schema.h"

#include <QList>
#include <QPair>

class Database;

// Columns added after the first files were written, with their table: 通讯录.农历 (the
// birthday is a lunar date), 通讯录.保留属性 (what an imported vCard held beyond the
// columns) and 网站收藏.添加日期 (an imported bookmark's ADD_DATE).
QList<QPair<QString, ColumnDef>> addedColumns();

// Gives an older data file the columns added since it was written (addedColumns),
// all in one transaction: the file has all of them afterwards or, on any failure, none.
void addMissingColumns(Database &db);

// Whether the file lacks any of them.
bool hasMissingColumns(Database &db);
// Whether a column is one that older files may lack until addMissingColumns has run.
bool isAddedColumn(const QString &table, const QString &column);
