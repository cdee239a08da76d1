#pragma once

#include <QDialog>
#include <QList>
#include <functional>

class DBGrid;
class QAction;
class QPushButton;
class QTabWidget;
class TableView;

// The group dialog: adds, deletes, renames and reorders the groups of the notebook whose
// page the main window shows. It edits `groups`, the main window's view ADOTable_fz,
// which the caller has pointed at that notebook's group table. Made fresh for each
// opening and shown modally over `parent`; closing it, however it is closed, reloads the
// group lists that `shownLists` gives then (those of the page shown).
class TForm_fz : public QDialog {
    Q_OBJECT
public:
    TForm_fz(TableView *groups, std::function<QList<TableView *>()> shownLists, QWidget *parent);

    // The number the next group gets: the lowest of 0 to 255 that no row of the group
    // table holds. Returns false and keeps the previous number when all 256 are taken.
    // Leaves the group table past its last row.
    bool num();
    int freeNumber() const { return m_freeNumber; }

public slots:
    void Button_zjClick();
    void Button_shchClick();
    void Button_syClick();
    void Button_xyClick();
    void Button_bcClick();
    void Button_fhClick();
    // Reloads the group selector's and the record group picker's lists of the page shown
    // and drops a rename that was typed but not saved.
    void FormClose();

protected:
    void done(int result) override;

private:
    TableView *groups() const { return m_groups; }
    bool isAllGroupsRow() const;
    void moveUp();
    void updateSaveButton();
    void run(const std::function<void()> &command);

    TableView *m_groups;
    std::function<QList<TableView *>()> m_shownLists;
    int m_freeNumber = 0;
    bool m_closed = false;
    DBGrid *DBGrid_fz;
    QPushButton *Button_zj;
    QPushButton *Button_shch;
    QPushButton *Button_sy;
    QPushButton *Button_xy;
    QPushButton *Button_bc;
    QPushButton *Button_fh;
};

// What 分组 works on, handed over by the main window: the window (the dialog's parent), the
// view the dialog edits (ADOTable_fz), the notebook pages (the one shown chooses the
// group table), the window's views by objectName (the group lists reloaded) and the undo
// action, which brings a deleted group back in the dialog too.
struct GroupCommandScope {
    QWidget *window = nullptr;
    TableView *groups = nullptr;
    QTabWidget *pages = nullptr;
    std::function<TableView *(const QString &objectName)> view;
    QAction *undo = nullptr;
};

// 分组: points the group view at the group table of the page shown and shows the dialog.
void editGroups(const GroupCommandScope &scope);
