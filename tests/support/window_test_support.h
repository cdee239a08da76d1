#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>

class Database;
class QWidget;
class TForm_qvr;
class TForm_dl;
class TForm_fz;

// Helpers for tests that drive windows. A helper that cannot do its work fails the test
// (or stops it with qFatal for a control that does not exist): none relies on Q_ASSERT,
// which the built tests do not have.

// Stands in for the desktop while it lives: every web and mail address handed to
// QDesktopServices is noted instead of opened.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// While it lives, answers every message box that becomes the active modal widget and
// notes it, so a box that should not show fails a check instead of blocking the test.
// The chosen button is pressed; a box without it is closed with that answer, so a
// missing button is never dereferenced.
class MessageBoxAnswerer : public QObject {
    Q_OBJECT
public:
    // What `texts` notes of a box: its text, or "title|text".
    enum class Note { Text, TitleAndText };
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    explicit MessageBoxAnswerer(QMessageBox::StandardButton button = QMessageBox::Ok, Note note = Note::Text);
    QStringList texts;
    QList<Box> boxes;

    // Every box seen so far was an information box with this title.
    bool allInformation(const QString &title) const;

private:
    void poll();
    QMessageBox::StandardButton m_button;
    Note m_note;
    QTimer m_timer;
};

// The names the window suites have used for it.
using MessageBoxWatcher = MessageBoxAnswerer;

// Answers the next modal box (a message box, a question) once it is the active modal
// widget: with the given button, or its default button when none is given. Notes its text
// in *text, or "<no box>" when no message box came up.
void answerNextBox(QString *text, QMessageBox::StandardButton button = QMessageBox::NoButton);

// One statement with its parameters.
struct Seed {
    QString sql;
    QVariantList params = {};
};

// Creates the data file (a fresh one when it does not exist: groups 0 "全部" and 1
// "默认分组" in every notebook) and fills it before a window opens it: with statements, or
// with a function given the open file.
void seedDataFile(const QString &dataFile, const QList<Seed> &statements);
void seedDataFile(const QString &dataFile, const std::function<void(Database &)> &fill);

// Opens (or creates) the data file on a connection of its own, with the program's own
// password for data files.
std::unique_ptr<Database> openDataFile(const QString &dataFile);

// Writes one key of the settings file (the INI file beside the data file).
void setIniValue(const QString &dataFile, const QString &key, const QVariant &value);

// Writes and reads one column of the settings row in the data file.
void setSettingsRow(Database &db, const QString &column, const QVariant &value);
QVariant settingsRow(Database &db, const QString &column);

// A main window on the data file; shown and active (focus and text layout as the user
// sees them) unless show is false. A window that does not become active fails the test.
std::unique_ptr<TForm_qvr> openWindow(const QString &dataFile, bool show = true);

// Shows the window with the given notebook page (0 memos ... 3 sites) and waits until it
// is active, so focus and text layout are as the user sees them.
bool showOnPage(TForm_qvr &window, int page);

// Chooses the named entry of a group selector with the arrow keys, as the user does.
// False (and the test failed) when the selector has no such entry.
bool chooseGroup(QWidget &window, const QString &selector, const QString &groupName);

// Types text key by key as the keyboard does, Chinese included (QTest::keyClicks takes
// Latin-1 only).
void typeText(QWidget *widget, const QString &text);

// Opens the group dialog with the window's 分组 button, runs body while it is shown, and
// closes it with 返回 unless body closed it. Fails the test when it does not open or a
// modal window is left behind.
void withGroupDialog(TForm_qvr &window, const std::function<void(TForm_fz *)> &body);

// The login window on screen, or null.
TForm_dl *visibleLogin();
// Deletes every login dialog still there, shown or not: the end of a test.
void deleteLogins();

// Types a text into a notebook's search line and presses Enter.
void searchFor(QWidget &window, const QString &searchLine, const QString &text);
