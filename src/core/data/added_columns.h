#pragma once

#include "data/schema.h"

#include <QList>
#include <QPair>

class Database;

// What the notebook descriptors have that an older data file may lack, and its addition
// when the file opens. Every step takes the descriptor list, so a notebook or a column
// reaches the file from its descriptor alone.

// The columns marked `added` in the descriptors, with their record table (通讯录.农历,
// 通讯录.保留属性, 网站收藏.添加日期, ...).
QList<QPair<QString, ColumnDef>> addedColumns(const QList<NotebookDescriptor> &all = notebooks());

// The notebooks an older file has no trace of: neither their record table nor their group
// table. A file with one of the two and not the other is damaged, not older.
QList<const NotebookDescriptor *> missingNotebooks(Database &db,
                                                   const QList<NotebookDescriptor> &all = notebooks());

// Gives an older data file what it lacks, in one transaction (inside an open one it is part
// of it): the tables of every missing notebook (the group table with 全部 and 默认分组, the
// settings row's columns of the notebook with their first values), then the added columns.
// The file has all of them afterwards or, on any failure, none.
void addMissingNotebooks(Database &db, const QList<NotebookDescriptor> &all = notebooks());
void addMissingColumns(Database &db, const QList<NotebookDescriptor> &all = notebooks());

// Whether the file lacks a notebook or an added column.
bool hasMissingColumns(Database &db, const QList<NotebookDescriptor> &all = notebooks());
// Whether a column is one that older files may lack until addMissingColumns has run.
bool isAddedColumn(const QString &table, const QString &column);
