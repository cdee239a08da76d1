#pragma once

#include "bound/table_view_model.h"

#include <QTableView>
#include <functional>

class TableView;

// A data grid over a table view: a title row, a record indicator column, column and row
// lines, Tab between cells, in-place editing written into the view as it is typed. The
// grid follows the view's current record, and moving in the grid (click, keys) moves the
// view. It adds no rows from the keyboard. Ctrl+Delete asks "Delete record?" and deletes
// the current record on Yes.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    DBGrid(TableView *view, const QList<GridColumn> &columns, QWidget *parent = nullptr);
    ~DBGrid() override;

    // Shows the rows of another model; the grid takes ownership of a model without parent.
    void setTableModel(TableViewModel *model);
    TableViewModel *tableModel() const { return m_model; }
    TableView *dataView() const;

    int columnCount() const;
    QString columnName(int column) const;
    QString columnTitle(int column) const;
    void setColumnTitle(int column, const QString &title);

    // The column of the current cell (kept while the grid has no rows).
    int selectedColumn() const;
    void setSelectedColumn(int column);

    // Decides whether Ctrl+Delete may delete the current record. A refusal asks nothing
    // and deletes nothing; without a guard every record may go.
    void setDeleteGuard(std::function<bool()> allowed) { m_deleteGuard = std::move(allowed); }

signals:
    // A click (press and release) on a column title; the press has already made that
    // column the selected column.
    void titleClicked(int column);
    // The focus passed from the grid (or its cell editor) to another control of the same
    // window. A new row begun and left untouched has been dropped before this.
    void exited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void changeEvent(QEvent *event) override;

private:
    void followView();
    void scheduleFollow();
    void onTitlePressed(int column);
    void onFocusChanged(QWidget *old, QWidget *now);
    void deleteCurrentRecord();
    void updateRowHeight();
    bool holds(const QWidget *widget) const;

    TableViewModel *m_model = nullptr;
    QMetaObject::Connection m_viewConnection;
    QMetaObject::Connection m_focusConnection;
    int m_selectedColumn = 0;
    bool m_syncing = false; // the grid is being moved to the view's record
    bool m_moving = false;  // the view is being moved to the grid's row
    bool m_followPending = false;
    bool m_holdsFocus = false; // the grid or its editor had the window's focus last
    std::function<bool()> m_deleteGuard;
};
