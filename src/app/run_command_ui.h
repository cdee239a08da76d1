#pragma once

#include <functional>

class QWidget;

// Runs a command of a window or dialog; a DataError ends it and its text is shown in a
// "信息" message box over parent. No exception leaves an event handler. Returns whether
// the command ran to its end.
bool runCommand(QWidget *parent, const std::function<void()> &command);
