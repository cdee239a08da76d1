#include "startup/startup.h"

#include "app/app_settings.h"
#include "app/backups.h"
#include "app/clock.h"
#include "app/instance_lock.h"
#include "app/paths.h"
#include "app/restore_dialog.h"
#include "app/termination.h"
#include "app/work_files.h"
#include "common/program_icon.h"
#include "common/run_command.h"
#include "data/chinese_order.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/structure_check.h"
#include "ui/main_window.h"
#include "users/file_key.h"
#include "users/login_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSessionManager>
#include <QTranslator>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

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

// The progress of bringing an older file up to date, shown once the work has lasted a
// second; it closes when the work ends.
class OpeningProgress {
public:
    OpeningProgress()
    {
        chinese_order::setProgressHandler([this](qint64 done, qint64 total) { step(done, total); });
    }
    ~OpeningProgress() { chinese_order::setProgressHandler({}); }
    OpeningProgress(const OpeningProgress &) = delete;
    OpeningProgress &operator=(const OpeningProgress &) = delete;

    void close()
    {
        m_dialog.reset();
        m_started.invalidate();
    }

private:
    void step(qint64 done, qint64 total)
    {
        if (done >= total) {
            close();
            return;
        }
        if (!m_started.isValid())
            m_started.start();
        if (!m_dialog) {
            if (m_started.elapsed() < 1000)
                return;
            m_dialog = std::make_unique<QProgressDialog>();
            m_dialog->setWindowTitle(QStringLiteral("信息"));
            m_dialog->setLabelText(QStringLiteral("正在为中文排序和拼音搜索整理数据文件，请稍候……"));
            m_dialog->setCancelButton(nullptr);
            m_dialog->setRange(0, 1000);
            m_dialog->setMinimumDuration(0);
            m_dialog->setWindowModality(Qt::ApplicationModal);
            m_dialog->show();
        }
        m_dialog->setValue(int(done * 1000 / qMax<qint64>(1, total)));
        QCoreApplication::processEvents();
    }

    QElapsedTimer m_started;
    std::unique_ptr<QProgressDialog> m_dialog;
};

// What every opened window gets, however its file was opened: the read-only notice, the
// check of the whole file while the user works, and the closing steps of 退出 when the end
// is asked from outside.
void watchWindow(QApplication &app, TForm_qvr *w)
{
    if (w->database()->isReadOnly())
        QMessageBox::information(nullptr, QStringLiteral("信息"), readOnlyStartMessage(*w->database()));
    // The opening read only a few pages; the rest of the file is checked while the user
    // works, and damage is reported as soon as it is found. The check begins once the
    // window is on screen: its key derivation and reading would slow the start.
    auto *check = new BackgroundStructureCheck(w->dataFilePath(), w->dataFileKey(), w);
    QObject::connect(check, &BackgroundStructureCheck::damaged, w, [](const QString &message) {
        QMessageBox::information(nullptr, QStringLiteral("信息"), message);
    });
    QObject::connect(w, &TForm_qvr::firstPainted, check, &BackgroundStructureCheck::start,
                     Qt::SingleShotConnection);
    // An end asked from outside, or the session ending, runs the closing steps of 退出.
    termination::install(w, [w] { w->endFromOutside(); });
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, w, [w](QSessionManager &) { w->endFromOutside(); },
        Qt::DirectConnection);
}

// A data file that does not open may be put back from one of its backups: asked only when
// there are some. The file itself goes into the backup folder first. Returns whether a
// backup now stands in its place.
bool offerRestore(const QString &dataFile)
{
    const AppSettings settings(dataFile);
    const QString folder = backups::folderFor(dataFile, settings);
    if (!QFileInfo::exists(dataFile) || backups::list(folder, dataFile).isEmpty())
        return false;
    if (QMessageBox::question(
            nullptr, QStringLiteral("信息"),
            QStringLiteral("要用备份恢复数据文件 %1 吗？\n它现在的样子会先复制到备份文件夹 %2。")
                .arg(dataFile, folder)) != QMessageBox::Yes)
        return false;
    TForm_hf dialog(folder, dataFile, settings.dataFilePassword());
    if (dialog.exec() != QDialog::Accepted || dialog.chosenBackup().isEmpty())
        return false;
    return runCommand(nullptr, [&] {
        backups::restoreUnopened(dataFile, settings.dataFilePassword(), dialog.chosenBackup(), folder,
                                 appclock::now());
    });
}

// Qt's Chinese translation lacks the names its file dialogs give folders and drives
// (they moved to another context in Qt 6); the file dialog would show "Folder".
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 || !sourceText)
            return {};
        static const QHash<QByteArray, QString> texts{
            {"Folder", QStringLiteral("文件夹")},     {"File Folder", QStringLiteral("文件夹")},
            {"Drive", QStringLiteral("驱动器")},      {"Alias", QStringLiteral("别名")},
            {"Shortcut", QStringLiteral("快捷方式")}, {"Unknown", QStringLiteral("未知")},
        };
        return texts.value(QByteArray(sourceText));
    }
};

} // namespace

void installChineseTexts()
{
    // The program speaks Chinese whatever the system's language: Qt's own buttons and
    // dialogs (确定, 取消, the font and file dialogs) too, where the translation is installed.
    auto *qtTexts = new QTranslator(QCoreApplication::instance());
    if (qtTexts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    // Installed last, asked first; it answers only what Qt's translation lacks.
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
}

void keepMemoryPrivate()
{
#ifndef Q_OS_WIN
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#endif
#ifdef Q_OS_LINUX
    // Not dumpable: no core file even where a crash handler of the system would take one
    // whatever the limit, and no ptrace or /proc/<pid>/mem reading by other processes.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

int runProgram(QApplication &app)
{
    setProgramIdentity();
    installChineseTexts();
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
    // Work files a crash left go before anything else reads or writes beside the file;
    // only the holder of the lock may: they could be another copy's at work.
    if (lock.isLocked())
        workfiles::removeLeftovers(dataFile);
    std::unique_ptr<TForm_qvr> window;
    // A file from an older version gets its sort keys when it opens (seconds at 100,000
    // records), however it is opened: work that lasts over a second is shown.
    OpeningProgress progress;
    if (filekey::needsPassword(dataFile, AppSettings(dataFile).dataFilePassword())) {
        // The user's password keys the file: the login comes first, and the window is
        // made from the file it opens.
        showFileLogin(dataFile, [&app, &window](std::unique_ptr<TForm_qvr> opened) {
            window = std::move(opened);
            watchWindow(app, window.get());
        });
        return app.exec();
    }
    const auto makeWindow = [&] {
        return runCommand(nullptr, [&] {
            // The progress goes before a message box can show.
            const auto done = qScopeGuard([&] { progress.close(); });
            window = TForm_qvr::openForStart(dataFile);
        });
    };
    if (!makeWindow() && !(offerRestore(dataFile) && makeWindow()))
        return 1;
    watchWindow(app, window.get());
    // The window stays hidden until the login shows it (at once when no password is set).
    showLogin(window.get());
    return app.exec();
}
