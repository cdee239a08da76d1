#pragma once

#include <QLineEdit>

class FieldLink;
class TableView;

// A one-line edit box bound to a column of a table view's current record. It shows the
// record's value and writes what the user types into the view, which starts an edit.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    DBEdit(TableView *view, const QString &column, QWidget *parent = nullptr);

    void setBinding(TableView *view, const QString &column);
    TableView *dataView() const;
    QString column() const;

    // A double-click selects the whole text instead of a word.
    void setSelectAllOnDoubleClick(bool on) { m_selectAllOnDoubleClick = on; }
    bool selectAllOnDoubleClick() const { return m_selectAllOnDoubleClick; }

signals:
    // A mouse click (press and release of the left button) in the box. The second click
    // of a double-click does not count again.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void load();
    void onTextEdited(const QString &text);

    FieldLink *m_link;
    bool m_selectAllOnDoubleClick = false;
    bool m_pressed = false;
};
