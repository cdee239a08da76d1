#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// What tells the four notebooks apart. One implementation of every notebook command
// (notebook_ui, search) is driven by these descriptors.
enum class NotebookId { Memos = 0, Contacts = 1, Tips = 2, Sites = 3 };

struct NotebookDescriptor {
    NotebookId id;
    QString abbr;        // "bwl", "txl", "khbd", "sites": in every control name
    QString recordTable; // "备忘录"
    QString groupTable;  // "备忘录分组"

    // Table views of the main window.
    QString recordView;   // "ADOTable_bwl"
    QString selectorList; // "ADOTable_bwlfz": every group
    QString pickerList;   // "ADOTable_bwlzhdfz": every group but "全部"

    // Controls of the page.
    QString grid;
    QString groupSelector;
    QString groupPicker;
    QString searchFieldList;
    QString searchLine;
    QString addButton, deleteButton, saveButton;

    // Columns of the settings row; their names begin with the record table's name.
    QString settingsSort() const { return recordTable + QStringLiteral("索引"); }
    QString settingsPosition() const { return recordTable + QStringLiteral("指针"); }
    QString settingsGroup() const { return recordTable + QStringLiteral("分组"); }
    QString settingsSearchField() const { return recordTable + QStringLiteral("搜索字段"); }
    QString settingsSearchText() const { return recordTable + QStringLiteral("搜索内容"); }

    QStringList gridColumns;                   // record columns shown by the grid, in order
    QStringList searchItems;                   // the search-field list, "综合" last
    QStringList combinedColumns;               // searched by "综合", in order
    QStringList equalsColumns;                 // compared whole by "综合" (not contained)
    QString placeholderColumn;                 // gets its own name as text on add
    bool addsToday = false;                    // 日期 = today on add
    QList<QPair<QString, QVariant>> addValues; // further columns set on add
    QString openingSort;                       // the sort text a record view opens with
    bool tipsTitleCycle = false;               // title clicks cycle through the stored order too
};

const QList<NotebookDescriptor> &notebooks();
const NotebookDescriptor &notebook(NotebookId id);

inline const QString kAllGroups = QStringLiteral("全部");
inline const QString kCombined = QStringLiteral("综合");
inline const QString kMarkFilter = QStringLiteral("筛选=true");
