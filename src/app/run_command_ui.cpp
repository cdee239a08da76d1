/*
 * Turns a DataError thrown by the command into a modal message box and returns false once that is
 * closed.
 */
#include "app/run_command_ui.h"

#include "data/data_error.h"

#include <QMessageBox>

bool runCommand(QWidget *parent, const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const DataError &e) {
        QMessageBox::information(parent, QStringLiteral("信息"), e.message());
    }
    return false;
}
