#pragma once

#include "base/background_work.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QString>
#include <optional>

// The modal wait for background work a command cannot go on without (the compaction's
// copy, the reading of a file to import): the work runs on a thread of its own while the
// window goes on painting under dialog, which the caller has set up (its texts, its
// modality, when it shows); the dialog's 取消, when it has one, cancels the work. Returns
// the work's result, or throws what it threw, on the caller's thread, where runCommand
// says it. When every event loop ends first (the program is closing), the work is
// cancelled and waited for: nothing outlives the wait.
template <typename Result>
Result waitWithProgress(QProgressDialog &dialog, const QString &name,
                        typename BackgroundWork<Result>::Work work)
{
    BackgroundWork<Result> task(name);
    QEventLoop loop;
    std::optional<BackgroundResult<Result>> outcome;
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&task] { task.cancel(); });
    task.start(std::move(work), &loop, [&](BackgroundResult<Result> result) {
        outcome.emplace(std::move(result));
        loop.quit();
    });
    loop.exec();
    if (!outcome) {
        task.cancel();
        outcome.emplace(task.takeResult());
    }
    return outcome->get();
}
