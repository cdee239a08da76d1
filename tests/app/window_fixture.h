#pragma once

// Helpers for the suites that drive a whole main window on a temporary data file.

#include "app/app_settings.h"
#include "data/database.h"
#include "data/table_view.h"
#include "ui/bound/db_lookup_combo_box.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace fixture {

// Answers every message box as it comes up and keeps its text, so an unexpected box
// shows as a failed comparison instead of a test that never ends.
class MessageBoxes : public QObject {
public:
    MessageBoxes()
    {
        connect(&m_timer, &QTimer::timeout, this, &MessageBoxes::answer);
        m_timer.start(5);
    }
    QStringList texts;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        texts << box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(QMessageBox::Ok)->click();
    }
    QTimer m_timer;
};

inline QString password(const QString &dataFile)
{
    return AppSettings(dataFile).dataFilePassword();
}

// Opens (or creates) the data file on a connection of its own.
inline std::unique_ptr<Database> openFile(const QString &dataFile)
{
    auto db = std::make_unique<Database>();
    db->open(dataFile, password(dataFile));
    return db;
}

inline void setSetting(Database &db, const QString &column, const QVariant &value)
{
    db.exec(QStringLiteral("UPDATE \"初始化\" SET \"%1\" = ?").arg(column), {value});
}

inline QVariant setting(Database &db, const QString &column)
{
    return db.scalar(QStringLiteral("SELECT \"%1\" FROM \"初始化\"").arg(column));
}

inline QVariant setting(const QString &dataFile, const QString &column)
{
    return setting(*openFile(dataFile), column);
}

template <typename T> T *child(const QWidget *window, const QString &name)
{
    T *widget = window->findChild<T *>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

// Chooses a group in a selector with the arrow keys, as the user would.
inline bool chooseGroup(TForm_qvr &w, const QString &selector, const QString &name)
{
    auto *box = child<DBLookupComboBox>(&w, selector);
    const int target = box->findText(name);
    if (target < 0)
        return false;
    while (box->currentIndex() != target)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    return box->displayText() == name;
}

// Types text key by key, Chinese included (QTest::keyClicks takes Latin-1 only).
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace fixture
