#pragma once

#include "data/table_view.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>

// One column of a grid: the view's column it shows, its title caption and width.
struct GridColumn {
    QString name;
    QString title;
    int width = 64;
};

// The rows of a table view as a table model for a grid. It reads only the cells the grid
// asks for, through the view's row cache, so a view of many rows costs no more than the
// rows on screen. Rows are the view's display rows (a row being inserted comes last); the
// vertical header marks the current record. Cell edits go into the view's current record
// and start an edit there.
class TableViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TableViewModel(TableView *view, const QList<GridColumn> &columns, QObject *parent = nullptr);

    TableView *view() const { return m_view; }
    const QList<GridColumn> &columns() const { return m_columns; }
    QString columnName(int column) const;
    QString columnTitle(int column) const;
    void setColumnTitle(int column, const QString &title);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

signals:
    // The view refused a cell edit; the message is meant for the user.
    void writeFailed(const QString &message);

private:
    void resetRows();
    bool syncRowCount();
    void onRowChanged(int row);
    void updateIndicator();
    bool isOwnIndex(const QModelIndex &index) const;
    int viewRowCount() const;
    int viewColumn(int column) const;
    bool isDateColumn(int column) const;

    QPointer<TableView> m_view;
    QList<GridColumn> m_columns;
    QVector<int> m_viewColumns; // the view's column index of each grid column, -1 when unknown
    int m_rowCount = 0;
    int m_indicatorRow = -1;
};
