#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// What tells the four notebooks apart, on the ground floor: it depends on nothing else of
// the program. The schema (record, group and settings columns, sort indexes), the table
// views, the control table's grids and tool rows, the resize layout and the one
// implementation of every notebook command are all driven by these descriptors.

// Column types are those the program uses; they decide how a stored value comes back
// (text, integer, boolean as 0/1, date as ISO text).
enum class ColumnType { Text, LongText, Integer, Boolean, Date };

struct ColumnDef {
    QString name;
    ColumnType type;
    // Written after the first data files were: an older file gets it when it opens
    // (data/added_columns), in the one upgrade transaction.
    bool added = false;
    // Keeps what an imported file held that no other column takes (base/kept_column.h).
    bool kept = false;
    // Contacts: the vCard property its value travels in ("X-QELVAR-BLOOD", "TEL;TYPE=CELL");
    // tools/vcard says how. Empty for a column no card carries.
    QString vcard{};
};

enum class NotebookId { Memos = 0, Contacts = 1, Tips = 2, Sites = 3 };

// A column of a notebook's grid. A title click sorts by it, so it has a sort index.
struct GridColumnDef {
    QString column;
    int width;        // as the window opens
    int fitWidth = 0; // kept by the resize layout; 0: takes what the other columns leave
    QString title{};  // as the window opens; empty: the column's name
};

struct NotebookDescriptor {
    NotebookId id;
    QString abbr;        // "bwl", "txl", "khbd", "sites": in every control and view name
    QString recordTable; // "备忘录"
    QString page;        // the notebook's page of the main window

    QList<ColumnDef> columns;           // every column of the record table, in the file's order
    QList<GridColumnDef> gridColumns;   // in the grid's order
    int gridSpare = 35;                 // grid width the resize layout leaves beside the columns
    QStringList searchItems;            // the search-field list, "综合" last
    QStringList combinedColumns;        // searched by "综合", in order
    QStringList equalsColumns;          // compared whole by "综合" (not contained)
    QString placeholderColumn;          // gets its own name as text on add
    bool addsToday = false;             // 日期 = today on add
    QList<QPair<QString, QVariant>> addValues{}; // further columns set on add
    QString openingSort;                // the sort text a record view opens with
    bool tipsTitleCycle = false;        // title clicks cycle through the stored order too
    // Further indexes (name, columns) that hold every column a lookup over all records
    // reads, so that it reads the small index instead of the whole table.
    QList<QPair<QString, QStringList>> coveringIndexes{};
    // The grid column holding people's names: it sorts with the family name read as a
    // surname (曾 zēng, 单 shàn), the other columns by the characters' common readings.
    QString personNameColumn{};

    // Derived from the above (notebooks() fills them in).
    QString groupTable{}; // "备忘录分组"
    // Table views of the main window.
    QString recordView{};   // "ADOTable_bwl"
    QString selectorList{}; // "ADOTable_bwlfz": every group
    QString pickerList{};   // "ADOTable_bwlzhdfz": every group but "全部"
    // Controls of the page.
    QString grid{};
    QString groupSelector{};
    QString groupPicker{};
    QString searchFieldList{};
    QString searchLine{};
    QString addButton{}, deleteButton{}, saveButton{};

    // Columns of the settings row; their names begin with the record table's name.
    QString settingsSort() const { return recordTable + QStringLiteral("索引"); }
    QString settingsPosition() const { return recordTable + QStringLiteral("指针"); }
    QString settingsGroup() const { return recordTable + QStringLiteral("分组"); }
    QString settingsSearchField() const { return recordTable + QStringLiteral("搜索字段"); }
    QString settingsSearchText() const { return recordTable + QStringLiteral("搜索内容"); }
    // The settings-row columns above with their types, in the row's order.
    QList<ColumnDef> settingsColumns() const;

    QStringList gridColumnNames() const;
};

const QList<NotebookDescriptor> &notebooks();
const NotebookDescriptor &notebook(NotebookId id);

inline const QString kAllGroups = QStringLiteral("全部");
inline const QString kCombined = QStringLiteral("综合");
inline const QString kMarkFilter = QStringLiteral("筛选=true");
