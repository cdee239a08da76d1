#pragma once

#include "data/filter.h"
#include "data/row_cache.h"
#include "data/schema.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

// One open view of one table: the rows of its filter in its order, a current record,
// and an edit buffer for that record. The view holds only row ids; values are read by
// id when needed and kept in a bounded cache, so a view of 100,000 rows opens fast.
class TableView : public QObject {
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };

    TableView(Database *db, const QString &objectName, const QString &tableName, QObject *parent = nullptr);

    QString tableName() const { return m_table; }
    void setTableName(const QString &name); // only while closed
    const TableDef &definition() const { return *m_def; }
    QStringList columnNames() const;
    int columnIndex(const QString &name) const; // case ignored; -1 when unknown

    void open();
    void close();
    bool isOpen() const { return m_open; }
    // Re-reads the rows of the present filter and order, keeping nothing but the settings.
    void refresh();

    void first();
    void last();
    void next();
    void prior();
    void moveBy(int n);
    // Makes the 0-based row current (clamped to the view).
    void moveTo(int row);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    int recNo() const;       // 1-based, -1 when empty or inserting
    int recordCount() const; // rows of the view, the one being inserted not counted
    bool isEmpty() const { return m_ids.isEmpty(); }

    // Rows as the grid shows them: the view's rows plus the one being inserted at the end.
    int displayRowCount() const;
    int currentRow() const; // 0-based display row, -1 when there is none
    QVariant displayValue(int row, int column) const;

    QVariant field(const QString &name) const;
    void setField(const QString &name, const QVariant &value);
    QVariant fieldAt(int column) const;
    void setFieldAt(int column, const QVariant &value);

    State state() const { return m_state; }
    bool isEditing() const { return m_state != State::Browse; }
    bool isModified() const { return m_modified; }
    void edit();
    void insert();
    void post();
    void cancel();
    void remove();
    // Posts a changed record and drops an unchanged edit: what a move does first.
    void checkBrowseMode();

    // On a data file opened read-only, a view's changes are refused with a message naming
    // the file; a view that keeps edits in memory (the window's own state: search texts,
    // chosen groups) takes them for this run instead, and writes nothing.
    void setKeepsEditsWhenReadOnly(bool keep) { m_keepsEditsWhenReadOnly = keep; }

    QString filter() const { return m_filterText; }
    void setFilter(const QString &text);
    QString sort() const { return m_sortText; }
    void setSort(const QString &text);
    // The text column whose stored sort key orders the view; empty when none does.
    QString keyedSortColumn() const;

    qint64 currentRowId() const;
    // Makes the row with this id current; false, and nothing moves, when the view does
    // not list it.
    bool moveToRowId(qint64 rowId);
    // The 0-based row of a record of the view by its row id; -1 when the view lacks it.
    int rowOfId(qint64 id) const { return int(m_ids.indexOf(id)); }

signals:
    void currentChanged();
    void stateChanged();
    void fieldChanged(const QString &name);
    void afterPost();
    // A stored row is about to be deleted by remove(); it is still in the table.
    void aboutToRemove(qint64 rowId);
    // remove() deleted the row (after aboutToRemove; not sent when the delete failed).
    void removed(qint64 rowId);
    // The list of rows changed as a whole (open, close, filter, sort, insert, delete).
    void rowsReset();
    // The values of one display row changed.
    void rowChanged(int row);

private:
    void requireOpen() const;
    void loadIds();
    QString readFailure() const;
    void setCurrent(int index);
    // After the list of rows changed: the row at index (clamped) is current, none when the
    // view is empty; atStart puts the view at its beginning as well.
    void resetPosition(int index, bool atStart);
    void postEdit();
    void postInsert();
    const QVariantList &rowValues(int index) const; // the whole row
    // The row with at least the needed columns; a read brings the fetched ones as well.
    const RowCache::Row &cachedRow(int index, quint64 needed, quint64 fetched) const;
    void fetchAround(int index, quint64 columns) const;
    quint64 allColumns() const;
    QList<int> textualColumns(quint64 columns) const;
    void setState(State state);
    void refuseWhenReadOnly() const;
    bool keepsEditInMemory() const;
    void keepEditInMemory();

    Database *m_db;
    QString m_table;
    const TableDef *m_def = nullptr;
    bool m_open = false;

    QString m_filterText;
    CompiledFilter m_filter;
    QString m_sortText;
    QString m_orderSql;
    // The order's sort key as the in-memory search index holds it (-1 for an order by
    // another column or none), and its direction.
    int m_orderColumn = -1;
    bool m_orderDescending = false;

    QVector<qint64> m_ids;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;

    State m_state = State::Browse;
    bool m_modified = false;
    bool m_keepsEditsWhenReadOnly = false;
    QVariantList m_buffer;
    QSet<int> m_changed;

    mutable RowCache m_cache;
    mutable quint64 m_shownColumns = 0; // the columns read through displayValue so far
};
