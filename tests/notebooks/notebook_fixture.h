#pragma once

// What the notebook suites share: a data file filled before the window opens, a main
// window on it, and the user's ways of choosing, typing and clicking.

#include "app/app_settings.h"
#include "data/database.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "support/test_support.h"
#include "ui/bound/db_combo_box.h"
#include "ui/bound/db_edit.h"
#include "ui/bound/db_grid.h"
#include "ui/bound/db_lookup_combo_box.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace fixture {

// Fills the data file (a fresh one: groups 0 "全部" and 1 "默认分组" in every notebook,
// every notebook on group 1) before any window opens it.
inline void seed(const QString &dataFile, const std::function<void(Database &)> &fill)
{
    Database db;
    db.open(dataFile, AppSettings(dataFile).dataFilePassword());
    fill(db);
    db.close();
}

inline std::unique_ptr<TForm_qvr> openWindow(const QString &dataFile, bool show = true)
{
    auto w = std::make_unique<TForm_qvr>(dataFile);
    if (show) {
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("main window not active");
    }
    return w;
}

inline void showPage(TForm_qvr &w, NotebookId id)
{
    w.findChild<QTabWidget *>(QStringLiteral("Page"))->setCurrentIndex(int(id));
}

// The values of a column over the rows of the view, in its order, without moving it.
inline QStringList column(TableView *v, const QString &name)
{
    QStringList out;
    const int c = v->columnIndex(name);
    for (int r = 0; r < v->recordCount(); ++r)
        out << v->displayValue(r, c).toString();
    return out;
}

inline QString current(TableView *v, const QString &name)
{
    return v->field(name).toString();
}

// Types a text into a widget as one key press carrying the text (any script).
inline void type(QWidget *w, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Replaces the text of a box as the user does: select all, type.
inline void retype(QWidget *box, const QString &text)
{
    box->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->selectAll();
    else if (auto *area = qobject_cast<QPlainTextEdit *>(box))
        area->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        type(box, text);
}

// Types a text into a cell of the grid's current row, through the cell editor, without
// leaving the cell.
inline void typeInCell(DBGrid *grid, int column, const QString &text)
{
    grid->setFocus();
    const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), column);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
    QVERIFY(editor);
    editor->selectAll();
    type(editor, text);
}

// Chooses an entry of a drop-down list with the arrow keys, as the user does.
inline void choose(QComboBox *box, const QString &text)
{
    const int target = box->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    if (box->currentIndex() < 0)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        QTest::keyClick(box, Qt::Key_Up);
}

inline QStringList entries(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Clicks a column title of a grid.
inline void clickTitle(DBGrid *grid, int column)
{
    QHeaderView *h = grid->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

// Answers the next modal box (a message box, a question) with its default button and
// records its text.
inline void answerNextBox(QString *text, QMessageBox::StandardButton button = QMessageBox::NoButton)
{
    QTimer::singleShot(0, [text, button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            *text = QStringLiteral("<no box>");
            return;
        }
        *text = box->text();
        if (button != QMessageBox::NoButton)
            box->button(button)->click();
        else
            box->defaultButton() ? box->defaultButton()->click() : box->accept();
    });
}

} // namespace fixture
