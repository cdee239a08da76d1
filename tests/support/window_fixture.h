#pragma once

// What the suites that drive a whole main window share: a data file filled before the
// window opens, a main window on it, and the user's ways of choosing, typing and clicking.
// Beside the helpers of window_test_support.h, each under its one name.

#include "app/app_settings.h"
#include "bound/db_combo_box.h"
#include "bound/db_edit.h"
#include "bound/db_grid.h"
#include "bound/db_lookup_combo_box.h"
#include "data/database.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace fixture {

using ::answerNextBox;
using ::chooseGroup;
using ::openDataFile;
using ::openWindow;
using ::seedDataFile;
using ::setSettingsRow;
using ::settingsRow;
using ::typeText;

// Answers every message box with OK and notes "title|text" of each.
class MessageBoxes : public MessageBoxAnswerer {
public:
    MessageBoxes() : MessageBoxAnswerer(QMessageBox::Ok, Note::TitleAndText) {}
};

inline QString password(const QString &dataFile)
{
    return AppSettings(dataFile).dataFilePassword();
}

// The settings row's column in the data file, read on a connection of its own.
inline QVariant settingsRow(const QString &dataFile, const QString &column)
{
    return ::settingsRow(*::openDataFile(dataFile), column);
}

template <typename T> T *child(const QWidget *window, const QString &name)
{
    T *widget = window->findChild<T *>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void selectPage(TForm_qvr &w, NotebookId id)
{
    child<QTabWidget>(&w, QStringLiteral("Page"))->setCurrentIndex(int(id));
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

// Types a text into a widget as one key press carrying the text (any script), as an input
// method commits a word (typeText types it key by key).
inline void commitText(QWidget *w, const QString &text)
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
        commitText(box, text);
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
    commitText(editor, text);
}

// Chooses an entry of a drop-down list with the arrow keys, as the user does.
inline void chooseEntry(QComboBox *box, const QString &text)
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

} // namespace fixture
