#include "app/backups_ui.h"

#include "app/app_settings.h"
#include "app/backups.h"
#include "app/clock.h"
#include "app/restore_dialog.h"
#include "common/lock_state.h"
#include "common/run_command.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/structure_check.h"
#include "notebooks/delete_undo.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace {

// How often the window looks whether today's backup is still due.
constexpr int kDailyCheckMs = 60 * 60 * 1000;

} // namespace

// The window's backups: when they are due, and whether a failure has been reported.
class BackupKeeper : public QObject {
public:
    explicit BackupKeeper(BackupScope scope)
        : QObject(scope.window), m_scope(std::move(scope)), m_window(m_scope.window)
    {
        setObjectName(QStringLiteral("backupKeeper"));
        m_timer.setInterval(kDailyCheckMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { backUpIfDue(); });
        m_timer.start();
    }

    QWidget *window() const { return m_window; }
    const BackupScope &scope() const { return m_scope; }
    QString folder() const { return backups::folderFor(m_scope.dataFilePath, *m_scope.settings); }
    backups::Retention keep() const { return backups::retentionFor(*m_scope.settings); }

    // An automatic backup, taken when the file changed since the newest backup: a failure
    // is shown the first time only, so a full disk does not ask for a click every hour.
    void backUpQuietly()
    {
        QString failure;
        try {
            backUpIfChanged();
        } catch (...) {
            failure = unexpectedErrorMessage(std::current_exception());
        }
        if (failure.isEmpty() || m_failureReported)
            return;
        m_failureReported = true;
        QMessageBox::information(m_window, QStringLiteral("信息"), failure);
    }

    // Returns the new backup's path.
    QString backUp()
    {
        if (!m_scope.db->isOpen())
            throw DataError(QStringLiteral("备份失败：数据文件没有打开"));
        return backups::backUp(*m_scope.db, folder(), keep(), appclock::now());
    }

    // The same when the file changed since the newest backup; else empty, and today is
    // noted as a day on which it had not changed.
    QString backUpIfChanged()
    {
        if (!m_scope.db->isOpen())
            throw DataError(QStringLiteral("备份失败：数据文件没有打开"));
        const QString made = backups::backUpIfChanged(*m_scope.db, folder(), keep(), appclock::now());
        if (made.isEmpty())
            m_unchangedOn = appclock::today();
        return made;
    }

    void backUpIfDue()
    {
        // A read-only file does not change. A day on which the file was found unchanged is
        // not looked at again: the close backs up what changes later.
        const QDate today = appclock::today();
        if (m_scope.db->isOpen() && !isWindowLocked(m_scope.window) && !m_scope.db->isReadOnly() &&
            m_unchangedOn != today && !backups::takenOn(folder(), m_scope.dataFilePath, today))
            backUpQuietly();
    }

    void restore()
    {
        QString chosen;
        {
            TForm_hf dialog(folder(), m_scope.dataFilePath, m_scope.key(), m_window);
            if (dialog.exec() != QDialog::Accepted)
                return;
            chosen = dialog.chosenBackup();
        }
        if (chosen.isEmpty())
            return;
        // A refused post ends the command with everything still open; a window whose
        // file did not open again has nothing to save.
        if (m_scope.db->isOpen() && !runCommand(m_window, m_scope.save))
            return;
        // A check of the whole file still reading it would hold the file that is replaced.
        delete m_window->findChild<BackgroundStructureCheck *>();
        QStringList failures;
        try {
            backups::restore(*m_scope.db, m_scope.key(), chosen, keep(), appclock::now(), m_scope.closeFile);
            // Rows deleted from the file that is gone do not belong to the restored one.
            if (auto *undo = m_window->findChild<DeleteUndo *>())
                undo->clear();
        } catch (...) {
            failures << unexpectedErrorMessage(std::current_exception());
        }
        // Either way the window goes on as after a start: on the restored file, or on the
        // data file as the save left it.
        try {
            m_scope.reopen();
        } catch (...) {
            failures << unexpectedErrorMessage(std::current_exception());
        }
        if (!failures.isEmpty())
            QMessageBox::information(m_window, QStringLiteral("信息"), failures.join(QLatin1Char('\n')));
    }

private:
    BackupScope m_scope;
    QWidget *m_window;
    QTimer m_timer{this};
    bool m_failureReported = false;
    QDate m_unchangedOn;
};

BackupKeeper *addBackupActions(const BackupScope &scope, QMenu *menu)
{
    auto *keeper = new BackupKeeper(scope);
    QWidget *window = scope.window;

    auto *now = new QAction(QStringLiteral("立即备份"), menu);
    now->setObjectName(QStringLiteral("action_backup_now"));
    now->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    menu->addAction(now);
    QObject::connect(now, &QAction::triggered, window, [window, keeper] {
        if (!runCommand(window, keeper->scope().save))
            return;
        QString made;
        // A command the user gave says that it was done, and where the copy is.
        if (runCommand(window, [&made, keeper] { made = keeper->backUp(); }))
            QMessageBox::information(window, QStringLiteral("信息"),
                                     QStringLiteral("已备份到 %1。").arg(QDir::toNativeSeparators(made)));
    });

    auto *restore = new QAction(QStringLiteral("恢复备份…"), menu);
    restore->setObjectName(QStringLiteral("action_restore_backup"));
    restore->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    menu->addAction(restore);
    QObject::connect(restore, &QAction::triggered, window, [keeper] { keeper->restore(); });
    return keeper;
}

void backUpOnClose(BackupKeeper *keeper)
{
    if (keeper)
        keeper->backUpQuietly();
}

void offerToRemovePlainBackups(BackupKeeper *keeper)
{
    if (!keeper)
        return;
    QWidget *window = keeper->window();
    const QString folder = keeper->folder();
    const QString plainKey = keeper->scope().settings->dataFilePassword();
    QStringList readable;
    for (const backups::Backup &backup : backups::list(folder, keeper->scope().dataFilePath)) {
        // The copy of a file that did not open is kept as it is: never deleted, and not
        // opened, which could play its journal back into it.
        if (backup.kept)
            continue;
        if (Database::keyOpens(backup.path, plainKey))
            readable << backup.path;
    }
    if (readable.isEmpty())
        return;
    const auto answer = QMessageBox::question(
        window, QStringLiteral("信息"),
        QStringLiteral("备份文件夹 %1 里有 %2 个设置密码以前的备份，不用密码就能打开。要删除它们吗？\n"
                       "删除以前会先用新密码做一个备份。")
            .arg(folder, QString::number(readable.size())));
    if (answer != QMessageBox::Yes)
        return;
    // The password is set whatever happens here: a failure is told, not passed on.
    try {
        // The way back stays: a backup with the new key first. A failure ends here, the
        // old backups kept.
        keeper->backUp();
        QStringList failed;
        for (const QString &path : std::as_const(readable)) {
            QFile::remove(path + QStringLiteral("-journal"));
            if (!QFile::remove(path))
                failed << path;
        }
        if (!failed.isEmpty())
            throw DataError(QStringLiteral("这些备份没能删除：\n%1").arg(failed.join(QLatin1Char('\n'))));
    } catch (...) {
        QMessageBox::information(window, QStringLiteral("信息"),
                                 unexpectedErrorMessage(std::current_exception()));
    }
}

void backUpOnEnd(BackupKeeper *keeper)
{
    if (!keeper)
        return;
    try {
        keeper->backUpIfChanged();
    } catch (...) {
        // No one may be there to read a message: the reason goes to the log.
        qWarning("%s", qPrintable(unexpectedErrorMessage(std::current_exception())));
    }
}
