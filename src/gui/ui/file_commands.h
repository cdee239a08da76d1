#pragma once

#include "app/compaction.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class AppSettings;
class BackupKeeper;
class DataFileKey;
class Database;
class NotebookController;
class QMenu;
class QTabWidget;
class QWidget;
class TableView;

// What the file commands work on, handed over by the main window: the data file, its key
// and connection, the window's steps that close and reopen it, and for the import and
// export the notebooks, the pages and the views. They reach nothing else of the window.
struct FileCommandsScope {
    QWidget *window = nullptr; // the parent of their dialogs and messages
    QString dataFilePath;
    const AppSettings *settings = nullptr;
    DataFileKey *key = nullptr;
    Database *db = nullptr;
    TableView *userRow = nullptr;     // ADOTable_yhb, which the password dialog edits
    std::function<void()> save;       // the window's save: pending edits, the settings row
    std::function<void()> closeViews; // every view of the window
    std::function<void()> closeFile;  // every view, then the connection
    std::function<void()> reopen;     // the window opens its file again, as at its start
    // For the import and export: the notebooks in the order of NotebookId, the page
    // control and the window's views by objectName.
    QList<NotebookController *> notebooks;
    QTabWidget *pages = nullptr;
    std::function<TableView *(const QString &)> view;
};

// The commands on the data file as a whole: compaction (压缩), the user's password that
// keys the file (密码), the backups and the import and export of the 工具 menu. The main
// window's named handlers are one-line calls into them.
class FileCommands : public QObject {
    Q_OBJECT
public:
    // Adds the backup and the import and export commands to the 工具 menu.
    FileCommands(FileCommandsScope scope, QMenu *toolsMenu, QObject *parent);

    // 压缩: saves, then replaces the data file by a compacted copy and goes on with it.
    void compact();
    // 密码: the dialog that changes the password, which re-keys the file.
    void changePassword();
    // Sets the user's password: saves pending edits, then replaces the data file in one
    // step by a copy keyed with the password (the [data] password setting when it is
    // empty) whose user row holds its credential, and goes on with the new file. Throws
    // DataError; the data file is then unchanged and open again.
    void setFilePassword(const QString &password);

    // The backups of a normal close (after its save) and of an end asked from outside.
    void backUpOnClose();
    void backUpOnEnd();

private:
    // The window's steps, under the names the window gives them.
    void baocun() { m_scope.save(); }
    void closeViews() { m_scope.closeViews(); }
    void closeConnection() { m_scope.closeFile(); }
    void FormCreate() { m_scope.reopen(); }
    bool runCommand(const std::function<void()> &command);
    void runWhilePainting(const compaction::Step &step);

    FileCommandsScope m_scope;
    QWidget *m_window;
    Database *m_db;
    BackupKeeper *m_backupKeeper = nullptr;
};
