#pragma once

#include <QCheckBox>

class FieldLink;
class TableView;

// A check box bound to a boolean column of a table view's current record: it shows the
// record's value (an empty value as unticked) and writes the user's click into the view,
// which starts an edit.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    DBCheckBox(TableView *view, const QString &column, QWidget *parent = nullptr);

    TableView *dataView() const;
    QString column() const;

private:
    void load();
    void onClicked(bool checked);

    FieldLink *m_link;
};
