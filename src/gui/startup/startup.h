#pragma once

class Database;
class QApplication;
class QString;

// The program's first step, before anything is read: no core dump of the process is ever
// written (it would hold the file's key and decrypted records), and no other process of
// the user may read its memory. Only the program takes it; tests keep their dumps.
void keepMemoryPrivate();

// Program entry after the QApplication exists: sets the title, opens the main window on
// the data file beside the program, hands over to the login and runs the event loop.
int runProgram(QApplication &app);

// Installs Qt's own Chinese texts (its buttons and standard dialogs) and the few its
// translation lacks, for the program's whole run.
void installChineseTexts();

// The same on a given data file. When the file cannot be opened, one message box names
// it and the reason, the file is left as it was and the result is 1; otherwise the result
// is the event loop's.
int runProgram(QApplication &app, const QString &dataFile);

// The message shown once at start when the data file is opened read-only: the file, why
// it cannot be written, and that this run can only look.
QString readOnlyStartMessage(const Database &db);
