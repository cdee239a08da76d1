#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;
class NotebookController;
class QMenu;
class QTabWidget;
class QWidget;
class TableView;

// The import and export commands of the 工具 menu: contacts to and from vCard, sites to
// and from a browser's bookmark file, and the current view of any notebook as CSV.

// What the commands work on, handed over by the window: nothing else of it is reached.
struct IoScope {
    QWidget *window = nullptr; // the parent of their dialogs and messages
    Database *db = nullptr;
    QList<NotebookController *> notebooks; // in the order of NotebookId
    QTabWidget *pages = nullptr;           // the notebook pages: the CSV export takes the one shown
    // A view of the window by its objectName: a notebook's group lists, read again after
    // an import.
    std::function<TableView *(const QString &objectName)> view;
};

// Adds the commands (objectNames action_vcard_export, action_vcard_import,
// action_bookmarks_export, action_bookmarks_import, action_csv_export) to the menu.
void addIoActions(const IoScope &scope, QMenu *menu);

// The file dialogs of these commands: returns the chosen path, or an empty text when the
// user cancels. Tests put their own chooser in its place; an empty one brings back the
// standard dialogs.
struct FileRequest {
    bool save = false;
    QString caption;
    QString suggestedName; // a fixed name of ours, never a record's text
    QString filter;
};
using IoFileChooser = std::function<QString(QWidget *parent, const FileRequest &request)>;
void setIoFileChooser(IoFileChooser chooser);

// The choice of one entry (what to export, the group to import into): the index chosen,
// or nothing when the user cancels. Replaceable like the file chooser.
using IoItemChooser = std::function<std::optional<int>(
    QWidget *parent, const QString &title, const QString &label, const QStringList &items, int current)>;
void setIoItemChooser(IoItemChooser chooser);

// How long a file is read before its progress dialog shows (500 ms); tests show it at once.
void setIoProgressDelay(int ms);
