#pragma once

#include "base/notebook.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The tables of the data file, derived from the notebook descriptors.
struct TableDef {
    QString name;
    QList<ColumnDef> columns;
};

namespace schema {

inline const QString userTable = QStringLiteral("用户表");
inline const QString settingsTable = QStringLiteral("初始化");

// All ten tables, in the order a fresh data file creates them.
const QList<TableDef> &tables();
const TableDef *table(const QString &name);

// SQL that creates the tables and their first rows in an empty database.
QStringList freshFileStatements();

// Indexes that keep group views, marking and sorting fast; created when missing.
QStringList indexStatements();
// The same, each with its name.
QList<QPair<QString, QString>> indexes();

QString sqlType(ColumnType type);

// A notebook's two tables, as tables() lists them.
TableDef recordTable(const NotebookDescriptor &nb);
TableDef groupTable(const NotebookDescriptor &nb);
QString createStatement(const TableDef &t);
// The two rows a new group table starts with: 全部 (0) and 默认分组 (1).
QStringList groupRowStatements(const NotebookDescriptor &nb);
// What the settings row holds for a notebook at first, in the order of its
// settingsColumns(): its opening sort, the first record, the default group, "综合", no text.
QVariantList settingsValues(const NotebookDescriptor &nb);

// The columns a title click sorts by, per record table.
QList<QPair<QString, QStringList>> sortedColumns();
// The column that holds the Chinese sort key of a sorted text column (data/chinese_order);
// it is not one of the table's columns above.
QString sortKeyColumn(const QString &column);

} // namespace schema
