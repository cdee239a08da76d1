#pragma once

#include <QComboBox>
#include <QStringList>

class FieldLink;
class TableView;

// A pick-only drop-down list of fixed entries bound to a column of a table view's
// current record. It selects the entry equal to the stored text; a stored text that is
// no entry (or no value at all) shows no entry, so currentText() is empty. Choosing an
// entry, with the mouse or the keys, writes its text into the view, which starts an edit.
class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    DBComboBox(TableView *view, const QString &column, const QStringList &items, QWidget *parent = nullptr);

    void setBinding(TableView *view, const QString &column);
    TableView *dataView() const;
    QString column() const;
    void setItems(const QStringList &items);

signals:
    // The user chose an entry and it was written into the record.
    void picked(const QString &text);

private:
    void load();
    void onActivated(int index);

    FieldLink *m_link;
};
