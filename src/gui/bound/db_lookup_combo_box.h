#pragma once

#include "data/table_view.h"

#include <QComboBox>
#include <QPointer>
#include <QVariant>

class FieldLink;

// A drop-down list that shows names and stores numbers: its entries are the rows of a
// list view (a group table: the key field fz and the name field 分组, in the view's
// order); it is bound to a column of another view that holds the key. It shows the name
// of the row whose key the bound column holds, and the list view's current row follows
// that row. Choosing an entry, with the mouse or the keys, makes its row the list view's
// current row, writes its key into the bound column (which starts an edit) and emits
// clicked().
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    DBLookupComboBox(TableView *view, const QString &column, TableView *listView, QWidget *parent = nullptr);

    void setBinding(TableView *view, const QString &column);
    TableView *dataView() const;
    QString column() const;

    void setListView(TableView *listView);
    TableView *listView() const { return m_listView; }
    void setKeyField(const QString &name);
    QString keyField() const { return m_keyField; }
    void setListField(const QString &name);
    QString listField() const { return m_listField; }

    // The name shown; empty when the bound key names no row of the list.
    QString displayText() const { return currentText(); }
    // The key of the row shown; null when none is shown.
    QVariant keyValue() const { return currentData(); }

signals:
    // The user chose an entry and its key was written into the bound column.
    void clicked();

private:
    void reloadEntries();
    void showKey();
    void onActivated(int index);

    FieldLink *m_link;
    QPointer<TableView> m_listView;
    QMetaObject::Connection m_listConnections[3];
    QString m_keyField = QStringLiteral("fz");
    QString m_listField = QStringLiteral("分组");
    bool m_busy = false;
};
