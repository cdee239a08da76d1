#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

class TForm_qvr;

// Helpers for tests that drive the main window.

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

// While it lives, answers every message box that becomes the active modal widget with
// its default button and notes its text, so a box that should not show fails a check
// instead of blocking the test.
class MessageBoxWatcher : public QObject {
    Q_OBJECT
public:
    MessageBoxWatcher();
    QStringList texts;

private:
    void poll();
    QTimer m_timer;
};

// One statement with its parameters.
struct Seed {
    QString sql;
    QVariantList params = {};
};

// Creates the data file (a fresh one when it does not exist) and runs the statements on
// it, before a window opens it.
void seedDataFile(const QString &dataFile, const QList<Seed> &statements);

// Writes one key of the settings file beside the data file.
void setSetting(const QString &dataFile, const QString &key, const QVariant &value);

// Shows the window with the given notebook page (0 memos ... 3 sites) and waits until it
// is active, so focus and text layout are as the user sees them.
bool showOnPage(TForm_qvr &window, int page);

// Chooses the named entry of a group selector as the user would.
void chooseGroup(TForm_qvr &window, const QString &selector, const QString &groupName);

// Types a text into a notebook's search line and presses Enter.
void searchFor(TForm_qvr &window, const QString &searchLine, const QString &text);
