#pragma once

#include <QString>
#include <stdexcept>

// The error of a tool command (a file that cannot be written, a name that cannot be a
// file). Its text is meant for the user and names the file concerned.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
