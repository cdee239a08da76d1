#include "support/window_test_support.h"

#include "app/app_settings.h"
#include "app/paths.h"
#include "data/database.h"
#include "ui/bound/db_edit.h"
#include "ui/bound/db_lookup_combo_box.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

namespace {
const char *const kSchemes[] = {"http", "https", "ftp", "mailto"};
}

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

MessageBoxWatcher::MessageBoxWatcher()
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxWatcher::poll);
    m_timer.start(10);
}

void MessageBoxWatcher::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    texts << box->text();
    box->done(QMessageBox::Ok);
}

void seedDataFile(const QString &dataFile, const QList<Seed> &statements)
{
    Database db;
    db.open(dataFile, AppSettings(dataFile).dataFilePassword());
    for (const Seed &s : statements)
        db.exec(s.sql, s.params);
    db.close();
}

void setSetting(const QString &dataFile, const QString &key, const QVariant &value)
{
    QSettings settings(paths::settingsFilePath(dataFile), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

bool showOnPage(TForm_qvr &window, int page)
{
    window.findChild<QTabWidget *>(QStringLiteral("Page"))->setCurrentIndex(page);
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

void chooseGroup(TForm_qvr &window, const QString &selector, const QString &groupName)
{
    auto *box = window.findChild<DBLookupComboBox *>(selector);
    Q_ASSERT(box);
    const int index = box->findText(groupName);
    Q_ASSERT(index >= 0);
    emit box->activated(index);
}

void searchFor(TForm_qvr &window, const QString &searchLine, const QString &text)
{
    auto *line = window.findChild<DBEdit *>(searchLine);
    Q_ASSERT(line);
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
}
