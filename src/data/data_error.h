#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the data layer. Its text is meant for the user: the window
// that runs a command shows it in a message box.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
