#pragma once

#include "findall/find_all_ui.h"

#include <QModelIndex>
#include <QWidget>

class FindAllModel;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeView;

// "搜索全部": a window beside the main window, not blocking it. What is typed in its line
// is searched in every notebook after a pause of 150 ms; the results are listed by
// notebook. Enter or a double-click on a line shows the record on its page, and the
// window stays for the next one; Esc closes it. Up and Down in the line move through the
// results, so that the keyboard alone does it all.
class FindAllWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 150;
    // How often the window looks whether the indexes being read are in.
    static constexpr int kWaitMs = 10;

    explicit FindAllWindow(const FindAllScope &scope);

    QLineEdit *line() const { return m_line; }
    QTreeView *results() const { return m_results; }
    FindAllModel *model() const { return m_model; }
    // Searches the line's text now, the pause cut short; while the indexes are being read,
    // as soon as they are in (isPending meanwhile).
    void searchNow();
    // A search is due: the pause after typing, or the wait for the indexes.
    bool isPending() const;
    // Shows the record of the results' line on its page; a line "还有 N 条" shows the rest of
    // its notebook. False when the record is gone (the line then says so).
    bool showResult(const QModelIndex &index);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void search(bool keepSelection);
    void selectFirst();
    void moveSelection(int step);
    void setStatus(const QString &text);
    void prepare();
    bool mayRead() const;

    FindAllScope m_scope;
    QLineEdit *m_line;
    QTreeView *m_results;
    QLabel *m_status;
    FindAllModel *m_model;
    QTimer *m_pause;
    QString m_searched;          // the text the results are of
    bool m_stale = false;        // the results may be out of date: searched again when the window is active
    bool m_showWhenDone = false; // Enter came while the search waited: its first line is shown
    bool m_placed = false;
};
