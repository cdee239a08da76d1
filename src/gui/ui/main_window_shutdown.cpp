#include "ui/main_window.h"

#include "common/run_command.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "ui/file_commands.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>

// The end of a run: a close whose save fails, and an end asked from outside.

bool TForm_qvr::saveBeforeClosing()
{
    QString failure;
    try {
        baocun();
        return true;
    } catch (...) {
        failure = unexpectedErrorMessage(std::current_exception());
    }
    // The file may be gone or the disk full for good: the user decides between the edit
    // and the close, and the window never becomes impossible to close.
    // Staying is the box's OK, as for every other message: a quick Enter loses nothing.
    QMessageBox box(QMessageBox::Information, QStringLiteral("信息"),
                    QStringLiteral("%1\n\n未保存的修改无法写入数据文件。放弃这些修改并退出，还是留在程序中？")
                        .arg(failure),
                    QMessageBox::Ok | QMessageBox::Discard, this);
    QAbstractButton *quit = box.button(QMessageBox::Discard);
    quit->setText(QStringLiteral("放弃修改并退出"));
    quit->setObjectName(QStringLiteral("closeAnyway"));
    QAbstractButton *stay = box.button(QMessageBox::Ok);
    stay->setText(QStringLiteral("留下"));
    stay->setObjectName(QStringLiteral("stay"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(stay);
    box.exec();
    if (box.clickedButton() != quit)
        return false;
    for (NotebookController *nb : m_notebooks)
        nb->records()->cancel();
    if (TableView *row = view(QStringLiteral("ADOTable_chshh")))
        row->cancel();
    return true;
}

void TForm_qvr::endFromOutside()
{
    // Before the login the window holds nothing typed; a read-only file takes no save.
    if (isVisible() && m_db->isOpen() && !m_db->isReadOnly()) {
        try {
            baocun();
        } catch (...) {
            // No one may be there to answer a question: the reason goes to the log.
            qWarning("%s", qPrintable(unexpectedErrorMessage(std::current_exception())));
        }
        // The closing steps of 退出 include the backup.
        m_files->backUpOnEnd();
    }
    // Every event loop ends, a dialog's too.
    QCoreApplication::exit(0);
}
