/*
 * Drives real windows from a test: it fills a data file, opens a window on it, sends the keys and
 * clicks a user would, and answers the modal boxes that come up. A modal box runs its own event
 * loop inside the click that opens it, so the answering code is put on a timer beforehand and runs
 * from within that loop. Seeding uses a connection that is closed again before a window opens its
 * own. Where a step cannot be done, the test is marked as failed or the program stops.
 */
#include "support/window_test_support.h"

#include "app/app_settings.h"
#include "app/paths.h"
#include "bound/db_edit.h"
#include "bound/db_lookup_combo_box.h"
#include "data/database.h"
#include "notebooks/group_dialog.h"
#include "ui/main_window.h"
#include "users/login_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

namespace {

const char *const kSchemes[] = {"http", "https", "ftp", "mailto"};

// Looks for name and class together, so a control of that name but of another class counts as
// missing. qFatal ends the whole test program, which is why callers use the result without a null
// check.
template <typename T> T *control(QWidget &window, const QString &name)
{
    T *widget = window.findChild<T *>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

} // namespace

// QDesktopServices keeps one handler per scheme for the whole process, so only one recorder should
// live at a time. The slot is called by its name "open", which has to stay in step with the
// header.
UrlRecorder::UrlRecorder()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

UrlRecorder::~UrlRecorder()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

MessageBoxAnswerer::MessageBoxAnswerer(QMessageBox::StandardButton button, Note note)
    : m_button(button), m_note(note)
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxAnswerer::poll);
    // Polling works while the test's own code is blocked in a box, because the box's event loop
    // still delivers timer events.
    m_timer.start(5);
}

// With no box seen the loop body never runs and the answer is true, so a test that expects a box
// also has to look at boxes.
bool MessageBoxAnswerer::allInformation(const QString &title) const
{
    for (const Box &box : boxes) {
        if (box.title != title || box.icon != QMessageBox::Information)
            return false;
    }
    return true;
}

void MessageBoxAnswerer::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // Noted before the button is pressed: the press ends the box, and its owner may destroy it.
    boxes << Box{box->windowTitle(), box->text(), box->icon()};
    texts << (m_note == Note::TitleAndText ? box->windowTitle() + QLatin1Char('|') + box->text() : box->text());
    if (QAbstractButton *button = box->button(m_button))
        button->click();
    else
        box->done(m_button);
}

void answerNextBox(QString *text, QMessageBox::StandardButton button)
{
    // A zero timer fires on the next pass of the event loop. Called right before the action that
    // opens the box, that pass is the box's own loop. The lambda keeps just the pointer, so *text
    // has to live until then.
    QTimer::singleShot(0, [text, button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            *text = QStringLiteral("<no box>");
            return;
        }
        *text = box->text();
        QAbstractButton *chosen = box->defaultButton();
        if (button != QMessageBox::NoButton)
            chosen = box->button(button);
        if (chosen)
            chosen->click();
        else if (button != QMessageBox::NoButton)
            box->done(button);
        else
            box->accept();
    });
}

std::unique_ptr<Database> openDataFile(const QString &dataFile)
{
    auto db = std::make_unique<Database>();
    db->open(dataFile, AppSettings(dataFile).dataFilePassword());
    return db;
}

void seedDataFile(const QString &dataFile, const std::function<void(Database &)> &fill)
{
    const std::unique_ptr<Database> db = openDataFile(dataFile);
    fill(*db);
    db->close();
}

// The statements run in list order on one connection, so a later one may rely on the rows of an
// earlier one.
void seedDataFile(const QString &dataFile, const QList<Seed> &statements)
{
    seedDataFile(dataFile, [&statements](Database &db) {
        for (const Seed &s : statements)
            db.exec(s.sql, s.params);
    });
}

void setIniValue(const QString &dataFile, const QString &key, const QVariant &value)
{
    QSettings settings(paths::settingsFilePath(dataFile), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

// The column name goes into the SQL text because a parameter can stand for a value only. There is
// no WHERE: the table is treated as having a single row.
void setSettingsRow(Database &db, const QString &column, const QVariant &value)
{
    db.exec(QStringLiteral("UPDATE \"初始化\" SET \"%1\" = ?").arg(column), {value});
}

QVariant settingsRow(Database &db, const QString &column)
{
    return db.scalar(QStringLiteral("SELECT \"%1\" FROM \"初始化\"").arg(column));
}

std::unique_ptr<TForm_qvr> openWindow(const QString &dataFile, bool show)
{
    auto w = std::make_unique<TForm_qvr>(dataFile);
    if (show) {
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            QTest::qFail("the main window did not become active", __FILE__, __LINE__);
    }
    return w;
}

bool showOnPage(TForm_qvr &window, int page)
{
    // The page is chosen before the window is shown, so its first layout is that of the wanted
    // page.
    control<QTabWidget>(window, QStringLiteral("Page"))->setCurrentIndex(page);
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

bool chooseGroup(QWidget &window, const QString &selector, const QString &groupName)
{
    auto *box = control<DBLookupComboBox>(window, selector);
    const int target = box->findText(groupName);
    if (target < 0) {
        QTest::qFail(qPrintable(QStringLiteral("no group “%1” in %2").arg(groupName, selector)), __FILE__, __LINE__);
        return false;
    }
    // The entry shown already is chosen again, as a user picks it again after a search:
    // one step away and back.
    if (box->currentIndex() == target && box->count() > 1)
        QTest::keyClick(box, target > 0 ? Qt::Key_Up : Qt::Key_Down);
    // Going from entry 1 to entry 3 takes two Down keys. A key that leaves the index where it was
    // ends the walk with a failure, as the loop would otherwise never finish.
    while (box->currentIndex() != target) {
        const int before = box->currentIndex();
        QTest::keyClick(box, before < target ? Qt::Key_Down : Qt::Key_Up);
        if (box->currentIndex() == before) {
            QTest::qFail(qPrintable(QStringLiteral("%1 does not move to “%2”").arg(selector, groupName)), __FILE__,
                         __LINE__);
            return false;
        }
    }
    return box->displayText() == groupName;
}

void typeText(QWidget *widget, const QString &text)
{
    // One key press a character; a character outside the basic plane is its two halves.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane takes two places in the string: n is 2, both halves
        // go out in one key event, and i then skips the second.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

void searchFor(QWidget &window, const QString &searchLine, const QString &text)
{
    auto *line = control<DBEdit>(window, searchLine);
    line->selectAll();
    typeText(line, text);
    QTest::keyClick(line, Qt::Key_Return);
}

TForm_dl *visibleLogin()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->objectName() == QStringLiteral("Form_dl") && window->isVisible())
            return qobject_cast<TForm_dl *>(window);
    }
    return nullptr;
}

void deleteLogins()
{
    // The list is a copy, so deleting windows does not disturb the loop over it.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<TForm_dl *>(window))
            delete window;
    }
}

void withGroupDialog(TForm_qvr &window, const std::function<void(TForm_fz *)> &body)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TForm_fz *>(QApplication::activeModalWidget());
        if (!d)
            return;
        ran = true;
        body(d);
        if (d->isVisible())
            d->findChild<QPushButton *>(QStringLiteral("Button_fh"))->click();
    });
    // click() returns once the dialog's modal loop has ended, so body has run by then and ran
    // tells whether the dialog came up.
    window.findChild<QPushButton *>(QStringLiteral("Button_fz"))->click();
    if (!ran)
        QTest::qFail("the group dialog did not open", __FILE__, __LINE__);
    else if (QApplication::activeModalWidget())
        QTest::qFail("a modal window is left after the group dialog", __FILE__, __LINE__);
}
