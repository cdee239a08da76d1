#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// Runs a command of a window or dialog; whatever it throws ends it, and the text (a
// DataError's own, or a Chinese one for any other exception, lack of memory included) is
// shown in a "信息" message box over parent. No exception leaves an event handler.
// Returns whether the command ran to its end.
bool runCommand(QWidget *parent, const std::function<void()> &command);

// The text runCommand shows for an exception.
QString unexpectedErrorMessage(std::exception_ptr error);
