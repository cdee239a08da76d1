#include "app/startup_ui.h"

#include "app/app_settings.h"
#include "app/paths.h"
#include "data/data_error.h"
#include "ui/main_window.h"
#include "ui/run_command.h"
#include "users/file_key.h"
#include "users/login_dialog.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

int runProgram(QApplication &app)
{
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
    QApplication::setApplicationName(QStringLiteral("Qelvar"));
    std::unique_ptr<TForm_qvr> window;
    if (filekey::needsPassword(dataFile, AppSettings(dataFile).dataFilePassword())) {
        // The user's password keys the file: the login comes first, and the window is
        // made from the file it opens.
        showFileLogin(dataFile, [&window](std::unique_ptr<TForm_qvr> opened) { window = std::move(opened); });
        return app.exec();
    }
    if (!runCommand(nullptr, [&] { window = std::make_unique<TForm_qvr>(dataFile); }))
        return 1;
    // The window stays hidden until the login shows it (at once when no password is set).
    showLogin(window.get());
    return app.exec();
}
