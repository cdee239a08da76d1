#pragma once

#include <QPlainTextEdit>

class FieldLink;
class TableView;

// A multi-line text box bound to a column of a table view's current record: the large
// text areas, and in one-line mode the boxes one line high without scroll bars that still
// take line breaks. Every change of the text that the box did not load itself counts as
// the user's and is written into the view, which starts an edit. Without a binding it is
// a plain text area with the same mouse behaviour.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    DBMemo(TableView *view, const QString &column, QWidget *parent = nullptr);

    void setBinding(TableView *view, const QString &column);
    TableView *dataView() const;
    QString column() const;

    // One line high: no scroll bars, no wrapping, small margins; Enter still breaks lines.
    void setOneLine(bool on);
    bool isOneLine() const { return m_oneLine; }

    // A double-click selects the whole text instead of a word.
    void setSelectAllOnDoubleClick(bool on) { m_selectAllOnDoubleClick = on; }
    bool selectAllOnDoubleClick() const { return m_selectAllOnDoubleClick; }

signals:
    // A mouse click (press and release of the left button); the second click of a
    // double-click does not count again.
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void load();
    // Shows a text loaded from the record (not typed by the user).
    void showText(const QString &text);
    void onContentsChanged();

    FieldLink *m_link;
    QString m_shownText; // the text last loaded or written, as the editor holds it
    bool m_loading = false;
    bool m_oneLine = false;
    bool m_selectAllOnDoubleClick = false;
    bool m_pressed = false;
};
