#include "app/backups_ui.h"

#include "app/app_settings.h"
#include "app/backups.h"
#include "app/clock.h"
#include "app/restore_dialog.h"
#include "app/run_command_ui.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/structure_check.h"
#include "desktop/window_lock.h"
#include "notebooks/delete_undo.h"
#include "ui/main_window.h"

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
    explicit BackupKeeper(TForm_qvr *window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("backupKeeper"));
        m_timer.setInterval(kDailyCheckMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { backUpIfDue(); });
        m_timer.start();
    }

    QString folder() const { return backups::folderFor(m_window->dataFilePath(), m_window->settings()); }
    backups::Retention keep() const { return backups::retentionFor(m_window->settings()); }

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
        if (!m_window->database()->isOpen())
            throw DataError(QStringLiteral("备份失败：数据文件没有打开"));
        return backups::backUp(*m_window->database(), folder(), keep(), appclock::now());
    }

    // The same when the file changed since the newest backup; else empty, and today is
    // noted as a day on which it had not changed.
    QString backUpIfChanged()
    {
        if (!m_window->database()->isOpen())
            throw DataError(QStringLiteral("备份失败：数据文件没有打开"));
        const QString made =
            backups::backUpIfChanged(*m_window->database(), folder(), keep(), appclock::now());
        if (made.isEmpty())
            m_unchangedOn = appclock::today();
        return made;
    }

    void backUpIfDue()
    {
        // A compaction's thread is using the connection; a read-only file does not change.
        // A day on which the file was found unchanged is not looked at again: the close
        // backs up what changes later.
        const QDate today = appclock::today();
        if (m_window->database()->isOpen() && !m_window->isCompacting() && !isWindowLocked(m_window) &&
            !m_window->database()->isReadOnly() && m_unchangedOn != today &&
            !backups::takenOn(folder(), m_window->dataFilePath(), today))
            backUpQuietly();
    }

    void restore()
    {
        QString chosen;
        {
            TForm_hf dialog(folder(), m_window->dataFilePath(), m_window->dataFileKey(),
                            m_window);
            if (dialog.exec() != QDialog::Accepted)
                return;
            chosen = dialog.chosenBackup();
        }
        if (chosen.isEmpty())
            return;
        // A refused post ends the command with everything still open; a window whose
        // file did not open again has nothing to save.
        if (m_window->database()->isOpen() && !m_window->runCommand([this] { m_window->baocun(); }))
            return;
        // A check of the whole file still reading it would hold the file that is replaced.
        delete m_window->findChild<BackgroundStructureCheck *>();
        QStringList failures;
        try {
            backups::restore(*m_window->database(), m_window->dataFileKey(), chosen, keep(),
                             appclock::now(), [this] { m_window->closeDataFile(); });
            // Rows deleted from the file that is gone do not belong to the restored one.
            if (auto *undo = m_window->findChild<DeleteUndo *>())
                undo->clear();
        } catch (...) {
            failures << unexpectedErrorMessage(std::current_exception());
        }
        // Either way the window goes on as after a start: on the restored file, or on the
        // data file as the save left it.
        try {
            m_window->FormCreate();
        } catch (...) {
            failures << unexpectedErrorMessage(std::current_exception());
        }
        if (!failures.isEmpty())
            QMessageBox::information(m_window, QStringLiteral("信息"), failures.join(QLatin1Char('\n')));
    }

private:
    TForm_qvr *m_window;
    QTimer m_timer{this};
    bool m_failureReported = false;
    QDate m_unchangedOn;
};

BackupKeeper *addBackupActions(TForm_qvr *window, QMenu *menu)
{
    auto *keeper = new BackupKeeper(window);

    auto *now = new QAction(QStringLiteral("立即备份"), menu);
    now->setObjectName(QStringLiteral("action_backup_now"));
    now->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    menu->addAction(now);
    QObject::connect(now, &QAction::triggered, window, [window, keeper] {
        if (!window->runCommand([window] { window->baocun(); }))
            return;
        QString made;
        // A command the user gave says that it was done, and where the copy is.
        if (window->runCommand([&made, keeper] { made = keeper->backUp(); }))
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

void backUpOnClose(TForm_qvr *window)
{
    if (BackupKeeper *keeper = window->backupKeeper())
        keeper->backUpQuietly();
}

void offerToRemovePlainBackups(TForm_qvr *window)
{
    BackupKeeper *keeper = window->backupKeeper();
    if (!keeper)
        return;
    const QString folder = keeper->folder();
    const QString plainKey = window->settings().dataFilePassword();
    QStringList readable;
    for (const backups::Backup &backup : backups::list(folder, window->dataFilePath())) {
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

void backUpOnEnd(TForm_qvr *window)
{
    BackupKeeper *keeper = window->backupKeeper();
    if (!keeper)
        return;
    try {
        keeper->backUpIfChanged();
    } catch (...) {
        // No one may be there to read a message: the reason goes to the log.
        qWarning("%s", qPrintable(unexpectedErrorMessage(std::current_exception())));
    }
}
