#include "app/startup_ui.h"

#include "app/app_settings.h"
#include "app/instance_lock.h"
#include "app/paths.h"
#include "app/termination.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/structure_check.h"
#include "ui/main_window.h"
#include "ui/program_icon.h"
#include "ui/run_command.h"
#include "users/login_dialog.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <QTranslator>

QString readOnlyStartMessage(const Database &db)
{
    return QStringLiteral("%1。\n这次只能查看数据，不能修改。").arg(db.readOnlyReason());
}

namespace {

void setProgramIdentity()
{
    // The name chooses the user's data folder (~/.local/share/Qelvar), so it is set before
    // the data file's path is worked out.
    QApplication::setApplicationName(QStringLiteral("Qelvar"));
    // The desktop entry and its icon, for window systems that look the program up by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("qelvar"));
    // Every window takes the program's icon, the login and any early message box too.
    QApplication::setWindowIcon(programIcon());
}

} // namespace

int runProgram(QApplication &app)
{
    setProgramIdentity();
    // The program speaks Chinese whatever the system's language: Qt's own buttons and
    // dialogs (确定, 取消, the font dialog) too, where the translation is installed.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    return runProgram(app, paths::dataFilePath(QCoreApplication::applicationFilePath()));
}

int runProgram(QApplication &app, const QString &dataFile)
{
    // No display name: Qt would append it to every caption ("信息 — DunmoQelvar 2.0"), while
    // the main window's caption, which the taskbar shows, already begins with the title.
    setProgramIdentity();
    // One copy per data file: a second one would write beside the first and, after the
    // first compacts, into a file that no longer exists. The lock outlives the window.
    InstanceLock lock;
    if (!lock.tryLock(dataFile)) {
        QMessageBox::information(nullptr, QStringLiteral("信息"), InstanceLock::alreadyOpenMessage(dataFile));
        return 1;
    }
    std::unique_ptr<TForm_qvr> window;
    if (!runCommand(nullptr, [&] { window = std::make_unique<TForm_qvr>(dataFile); }))
        return 1;
    if (window->database()->isReadOnly())
        QMessageBox::information(nullptr, QStringLiteral("信息"), readOnlyStartMessage(*window->database()));
    TForm_qvr *w = window.get();
    // The opening read only a few pages; the rest of the file is checked while the user
    // works, and damage is reported as soon as it is found.
    auto *check = new BackgroundStructureCheck(dataFile, w->settings().dataFilePassword(), w);
    QObject::connect(check, &BackgroundStructureCheck::damaged, w, [](const QString &message) {
        QMessageBox::information(nullptr, QStringLiteral("信息"), message);
    });
    check->start();
    // An end asked from outside, or the session ending, runs the closing steps of 退出.
    termination::install(w, [w] { w->endFromOutside(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, w,
                     [w](QSessionManager &) { w->endFromOutside(); }, Qt::DirectConnection);
    // The window stays hidden until the login shows it (at once when no password is set).
    showLogin(window.get());
    return app.exec();
}
