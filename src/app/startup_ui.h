#pragma once

class QApplication;

// Program entry after the QApplication exists: sets the title, opens the main window on
// the data file beside the program, hands over to the login and runs the event loop.
int runProgram(QApplication &app);
