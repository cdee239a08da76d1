#pragma once

#include "data/row_snapshot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class Database;
class TableView;

// Deleted rows kept for as long as the program runs, so that a delete (a record of any
// notebook, a group in the group dialog) can be undone. Every row a watched view deletes
// is read in full just before it goes; undo writes the last one back with all its
// columns and its old row id, so it takes its old place in the views.
class DeleteUndo : public QObject {
    Q_OBJECT
public:
    // The number of deletes that can be undone, newest first.
    static constexpr int kLevels = 20;

    DeleteUndo(Database *db, QObject *parent = nullptr);

    // Keeps every row the view deletes, and reads the view again when an undo brings a
    // row of its table back.
    void watch(TableView *view);

    bool canUndo() const { return !m_deleted.isEmpty(); }
    // Brings back the row deleted last; the view that deleted it shows it as its current
    // record when it lists it. Returns that view (null when it is gone), or throws
    // DataError and keeps the row for another try. Does nothing when nothing is kept.
    TableView *undo();
    // Deletes a row that no view deletes (a contact deleted on a sync server) and keeps it
    // like a view's deletes; the views of its table read their rows again. Throws
    // DataError when the row cannot be read or deleted.
    void removeRow(const QString &table, qint64 rowId);
    // Forgets every kept row (the data file was replaced).
    void clear();

signals:
    void canUndoChanged(bool canUndo);

private:
    void keep(TableView *view, qint64 rowId);
    void deleted(qint64 rowId);

    struct Deleted {
        RowSnapshot row;
        QPointer<TableView> view;
    };
    Database *m_db;
    QList<QPointer<TableView>> m_views;
    QList<Deleted> m_deleted;
    // The row read just before its delete; kept only once the delete has succeeded.
    std::optional<Deleted> m_pending;
    qint64 m_pendingId = -1;
};
