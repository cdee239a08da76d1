#include "app/startup_ui.h"

#include "app/paths.h"
#include "data/chinese_order.h"
#include "data/data_error.h"
#include "ui/main_window.h"
#include "ui/run_command.h"
#include "users/login_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScopeGuard>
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
    // A file from an older version gets its sort keys when it opens: seconds at 100,000
    // records, so work that lasts over a second is shown.
    QElapsedTimer opening;
    opening.start();
    std::unique_ptr<QProgressDialog> progress;
    chinese_order::setProgressHandler([&](qint64 done, qint64 total) {
        if (!progress) {
            if (opening.elapsed() < 1000)
                return;
            progress = std::make_unique<QProgressDialog>();
            progress->setWindowTitle(QStringLiteral("信息"));
            progress->setLabelText(QStringLiteral("正在为中文排序和拼音搜索整理数据文件，请稍候……"));
            progress->setCancelButton(nullptr);
            progress->setRange(0, 1000);
            progress->setMinimumDuration(0);
            progress->setWindowModality(Qt::ApplicationModal);
            progress->show();
        }
        progress->setValue(int(done * 1000 / qMax<qint64>(1, total)));
        QCoreApplication::processEvents();
    });
    if (!runCommand(nullptr, [&] {
            // The progress goes before a message box can show.
            const auto done = qScopeGuard([&] {
                chinese_order::setProgressHandler({});
                progress.reset();
            });
            window = std::make_unique<TForm_qvr>(dataFile);
        }))
        return 1;
    // The window stays hidden until the login shows it (at once when no password is set).
    showLogin(window.get());
    return app.exec();
}
