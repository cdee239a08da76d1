#include "ui/file_commands.h"

#include "app/app_settings.h"
#include "common/background_wait.h"
#include "app/backups_ui.h"
#include "app/compaction.h"
#include "common/run_command.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/structure_check.h"
#include "tools/io_ui.h"
#include "ui/data_file_key.h"
#include "users/change_password_dialog.h"
#include "users/credential.h"
#include "users/file_key.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QStringList>
#include <exception>

FileCommands::FileCommands(FileCommandsScope scope, QMenu *toolsMenu, QObject *parent)
    : QObject(parent), m_scope(std::move(scope)), m_window(m_scope.window), m_db(m_scope.db)
{
    m_backupKeeper = addBackupActions({m_window, m_db, m_scope.dataFilePath, m_scope.settings,
                                       [this] { return m_scope.key->text(); }, m_scope.save,
                                       m_scope.closeFile, m_scope.reopen},
                                      toolsMenu);
    addIoActions({m_window, m_db, m_scope.notebooks, m_scope.pages, m_scope.view}, toolsMenu);
}

bool FileCommands::runCommand(const std::function<void()> &command)
{
    return ::runCommand(m_window, command);
}

void FileCommands::backUpOnClose()
{
    ::backUpOnClose(m_backupKeeper);
}

void FileCommands::backUpOnEnd()
{
    ::backUpOnEnd(m_backupKeeper);
}

// Compaction.

void FileCommands::runWhilePainting(const compaction::Step &step)
{
    // The copy of a large file takes seconds. It runs as background work, on a connection
    // of its own, while the window goes on painting under a busy dialog that keeps keys
    // and clicks away from it; the window's connection stays on this thread, where its
    // timers may use it meanwhile. The views close first, so nothing is edited that the
    // copy would miss, and the window opens them again afterwards in any case.
    closeViews();
    QProgressDialog busy(QStringLiteral("正在压缩数据文件，请稍候……"), QString(), 0, 0, m_window);
    busy.setObjectName(QStringLiteral("compactionProgress"));
    busy.setWindowTitle(QStringLiteral("压缩"));
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setCancelButton(nullptr);
    busy.setMinimumDuration(0);
    busy.show();
    waitWithProgress<void>(busy, QStringLiteral("compaction"), step);
}

void FileCommands::compact()
{
    // A refused post ends the command here, with everything still open; a read-only file
    // is not replaced.
    if (!runCommand([this] {
            m_db->requireWritable();
            baocun();
        }))
        return;
    // A check of the whole file still reading it would hold the file that is replaced.
    delete m_window->findChild<BackgroundStructureCheck *>();
    QStringList failures;
    try {
        compaction::compactDataFile(
            *m_db, [this] { closeConnection(); },
            [this](const compaction::Step &copy) { runWhilePainting(copy); });
    } catch (...) {
        failures << unexpectedErrorMessage(std::current_exception());
    }
    // Either way the window goes on as after a start: on the compacted file, or on the
    // data file as the save left it.
    try {
        FormCreate();
    } catch (...) {
        failures << unexpectedErrorMessage(std::current_exception());
    }
    runCommand([&failures] {
        if (!failures.isEmpty())
            throw DataError(failures.join(QLatin1Char('\n')));
    });
}

// The password that keys the data file.

void FileCommands::changePassword()
{
    TForm_xgmm dialog(m_scope.userRow, m_window);
    dialog.setPasswordSetter([this](const QString &password) {
        const bool keyedBySetting = !m_scope.key->isPasswordKeyed();
        setFilePassword(password);
        if (keyedBySetting && m_scope.key->isPasswordKeyed())
            offerToRemovePlainBackups(m_backupKeeper);
    });
    dialog.exec();
}

void FileCommands::setFilePassword(const QString &password)
{
    m_db->requireWritable();
    // A check of the whole file still reading it would hold the file that is replaced.
    delete m_window->findChild<BackgroundStructureCheck *>();
    baocun();
    QString newKey = password.isEmpty() ? m_scope.settings->dataFilePassword()
                                        : filekey::keyFor(password, filekey::newSalt());
    const QString credential = makeCredential(password);
    const QString userTable = QLatin1Char('"') + schema::userTable + QLatin1Char('"');
    try {
        compaction::rekeyDataFile(
            *m_db, newKey,
            [&](Database &copy) {
                copy.exec(QStringLiteral("UPDATE %1 SET \"密码\" = ?").arg(userTable), {credential});
            },
            [this] { closeConnection(); });
    } catch (...) {
        filekey::wipe(newKey);
        // The data file is as it was: go on with it as after a start.
        FormCreate();
        throw;
    }
    m_scope.key->replace(newKey);
    FormCreate();
}
