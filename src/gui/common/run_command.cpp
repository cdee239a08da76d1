#include "common/run_command.h"

#include "data/data_error.h"

#include <QMessageBox>
#include <exception>
#include <new>

QString unexpectedErrorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DataError &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("内存不足，这个操作没有完成。");
    } catch (const std::exception &e) {
        // The library's own words, in brackets, tell a report what went wrong.
        return QStringLiteral("程序出了意外的错误，这个操作没有完成（%1）。")
            .arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
    return QStringLiteral("程序出了意外的错误，这个操作没有完成。");
}

bool runCommand(QWidget *parent, const std::function<void()> &command)
{
    QString message;
    try {
        command();
        return true;
    } catch (...) {
        // The box shows once the handler is left: its event loop runs other commands,
        // and the exception (a lack of memory perhaps) is gone by then.
        message = unexpectedErrorMessage(std::current_exception());
    }
    QMessageBox::information(parent, QStringLiteral("信息"), message);
    return false;
}
