#pragma once

#include <QString>
#include <stdexcept>

// The program's one error type: the data layer, the tools and the dialogs throw it with a
// text meant for the user, and `runCommand` (gui/common/run_command.h) shows it in a message box.
// Messages that insert values use one multi-argument arg(): a chained arg() would replace
// a "%1" inside an inserted path or text.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
