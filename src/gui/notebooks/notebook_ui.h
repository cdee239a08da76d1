#pragma once

#include "base/notebook.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <functional>

class DBComboBox;
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class Database;
class QObject;
class QWidget;
class TableView;

// What a notebook page's commands work on: the record view and the page's controls.
struct NotebookViews {
    TableView *records = nullptr;
    DBGrid *grid = nullptr;
    DBLookupComboBox *groupSelector = nullptr;
    DBComboBox *searchFieldList = nullptr;
    DBEdit *searchLine = nullptr;
    // The controls that add a record (增加, and the memo page's 天数): shown disabled, with
    // the reason as their tooltip, while an add would be refused.
    QList<QWidget *> addControls;
};

// One notebook page's commands: add, delete, save, leaving the grid, sorting by a title
// click and its marks, the group view, the record group picker, search, marking and the
// re-marking after a post. The same code serves all four notebooks through their
// descriptors; the main window's handlers are one-line calls into it.
class NotebookController : public QObject {
    Q_OBJECT
public:
    NotebookController(const NotebookDescriptor &descriptor, const NotebookViews &views, Database *db,
                       QObject *parent);

    const NotebookDescriptor &descriptor() const { return m_nb; }
    TableView *records() const { return m_views.records; }
    DBGrid *grid() const { return m_views.grid; }
    DBLookupComboBox *groupSelector() const { return m_views.groupSelector; }
    DBEdit *searchLine() const { return m_views.searchLine; }

    // The group-view flag: set when a named group's view is applied, cleared by a search
    // with text.
    bool groupViewFlag() const { return m_groupViewFlag; }
    void setGroupViewFlag(bool on);

    // The name shown in the group selector and the number of that group.
    QString groupName() const;
    int groupNumber() const;
    bool showsAllGroups() const { return groupName() == kAllGroups; }
    // Adding works only while a named group's own view is shown.
    bool canAdd() const { return !showsAllGroups() && m_groupViewFlag; }
    // Why an add would be refused now; empty when it would not.
    QString addRefusal() const;
    // Enables the add controls when an add would work; otherwise disables them and tells why.
    void refreshAddControls();

    void add();
    // The add command with 日期 set to `date` instead of today (notebooks whose records
    // are dated; the others ignore it).
    void add(const QDate &date);
    void remove();
    void save();
    void gridExit();
    void titleClick(int column);
    void refreshTitleMarks();
    void applyGroupView();
    void pickGroup();
    void search();
    // Starts reading the notebook's search index, if it is not read yet.
    void prepareSearch();
    void mark();
    void afterPost();

    // Makes the record at 1-based position p of the view current (the last one when the
    // view is shorter).
    void moveToPosition(int p);
    // Makes the record with this row id current. When the view does not list it, the
    // page's search is cleared for the group's view, and the group becomes 全部 when the
    // record is in another one. False when the notebook has no such record.
    bool showRecord(qint64 rowid);
    // Runs visit on every record of the view, from the first to the last. A mark view is
    // marked and read again once, after the walk, not after each post made on the way:
    // read again in its order, it would move records under the walk, which would then
    // pass some of them by.
    void walkRecords(const std::function<void()> &visit);
    // Puts the focus on the grid's column and the current record into editing: the end
    // of an add.
    void focusForTyping(const QString &column);

private:
    // Saves a pending edit and sets the filter mark on exactly the records of the chosen
    // group that match the search line; the view is not read again.
    void setMarks();

    NotebookDescriptor m_nb;
    NotebookViews m_views;
    Database *m_db;
    bool m_groupViewFlag = false;
    bool m_remarking = false;
};
