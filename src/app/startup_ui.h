#pragma once

class QApplication;
class QString;

// Program entry after the QApplication exists: sets the title, opens the main window on
// the data file beside the program, hands over to the login and runs the event loop.
int runProgram(QApplication &app);

// The same on a given data file. When the file cannot be opened, one message box names
// it and the reason, the file is left as it was and the result is 1; otherwise the result
// is the event loop's.
int runProgram(QApplication &app, const QString &dataFile);
