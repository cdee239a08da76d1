#include "ui/main_window.h"

#include "app/background_wait_ui.h"
#include "app/compaction.h"
#include "app/run_command_ui.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/structure_check.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QStringList>
#include <exception>

// Font choice and compaction.

void TForm_qvr::Button_ztClick()
{
    const std::optional<QFont> chosen = chooseFont(m_storedFont.font, this);
    if (!chosen)
        return;
    // The dialog offers face, size and styles. It has no colour, character set or pitch:
    // those keep the values read at start-up, and the pitch keeps its effect on the font.
    QFont font = *chosen;
    font.setFixedPitch(m_storedFont.font.fixedPitch());
    // The settings row keeps whole points; show what the next start will show.
    if (font.pointSizeF() > 0)
        font.setPointSize(qRound(font.pointSizeF()));
    m_storedFont.font = font;
    applyAreaFont();
    runCommand([this] { writeSettings([this](TableView *row) { writeStoredFont(row, m_storedFont); }); });
}

void TForm_qvr::runWhilePainting(const std::function<void(const std::atomic<bool> &cancelled)> &step)
{
    // The copy of a large file takes seconds. It runs as background work, on a connection
    // of its own, while the window goes on painting under a busy dialog that keeps keys
    // and clicks away from it; the window's connection stays on this thread, where its
    // timers may use it meanwhile. The views close first, so nothing is edited that the
    // copy would miss, and the window opens them again afterwards in any case.
    closeViews();
    QProgressDialog busy(QStringLiteral("正在压缩数据文件，请稍候……"), QString(), 0, 0, this);
    busy.setObjectName(QStringLiteral("compactionProgress"));
    busy.setWindowTitle(QStringLiteral("压缩"));
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setCancelButton(nullptr);
    busy.setMinimumDuration(0);
    busy.show();
    waitWithProgress<void>(busy, QStringLiteral("compaction"), step);
}

void TForm_qvr::Button_ysClick()
{
    // A refused post ends the command here, with everything still open; a read-only file
    // is not replaced.
    if (!runCommand([this] {
            m_db->requireWritable();
            baocun();
        }))
        return;
    // A check of the whole file still reading it would hold the file that is replaced.
    delete findChild<BackgroundStructureCheck *>();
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
