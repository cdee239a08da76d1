#pragma once

#include "base/notebook.h"
#include "ui/control_builder.h"
#include "ui/font_settings.h"

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class DataFileKey;
class Database;
class FileCommands;
class NotebookController;
class NotebookTools;
class QAction;
class QMenu;
class TableView;
class WindowState;

// The main window: the top row of commands, the four notebook pages, the hidden menu
// and the two pop-up menus. It owns the connection and the fifteen table views for the
// whole run, builds the controls and hands each room what it works on: each notebook's
// NotebookController, the notebooks' own tools (NotebookTools), the commands on the data
// file (FileCommands) and the window's place and state (WindowState). Handlers keep the
// names the program's users and tests know them by, each a one-line entry into its room;
// the controls reach the same entries.
class TForm_qvr : public QWidget {
    Q_OBJECT
public:
    // Opens the data file (a fresh one when it does not exist) and restores the window
    // from the settings row. The window starts hidden. Throws DataError when the data
    // file cannot be opened.
    explicit TForm_qvr(const QString &dataFilePath, QWidget *parent = nullptr);
    // The data file's key when the user's password keys it (see users/file_key.h).
    struct FileKey {
        QString text;
    };
    // The same for a file keyed with the user's password: opens it with key.
    TForm_qvr(const QString &dataFilePath, FileKey key, QWidget *parent = nullptr);
    // How the notebooks' records are read when the window opens: all at once, or (the
    // program's start) the notebook shown at once and the others right after the first
    // paint, or before anything saves the window's state, whichever comes first.
    enum class Opening { AllNotebooks, ShownNotebookFirst };
    TForm_qvr(const QString &dataFilePath, FileKey key, Opening opening, QWidget *parent = nullptr);
    // Opening::ShownNotebookFirst with the key of the [data] password setting.
    static std::unique_ptr<TForm_qvr> openForStart(const QString &dataFilePath);
    ~TForm_qvr() override;

    // Whether the open file is keyed with the user's password (not the [data] password
    // setting).
    bool isPasswordKeyed() const;
    // Whether the password is the one the open file is keyed with: one derivation.
    bool passwordOpensFile(const QString &password) const;
    // The key the data file opens with (the user's or the [data] password setting's), for
    // the work that opens the file or its backups on a connection of its own.
    QString dataFileKey() const;
    // Sets the user's password: saves pending edits, then replaces the data file in one
    // step by a copy keyed with the password (the [data] password setting when it is
    // empty) whose user row holds its credential, and goes on with the new file. Throws
    // DataError; the data file is then unchanged and open again.
    void setFilePassword(const QString &password);

    QString dataFilePath() const { return m_dataFilePath; }
    Database *database() const { return m_db.get(); }
    // A table view of the window by its objectName ("ADOTable_yhb", ...).
    TableView *view(const QString &objectName) const;
    const AppSettings &settings() const { return *m_settings; }
    // The menu of the 工具 button; features add their commands to it.
    QMenu *toolsMenu() const { return m_toolsMenu; }
    NotebookController *notebook(NotebookId id) const { return m_notebooks.at(int(id)); }
    // The window's controls as the builder made them.
    const MainWindowControls &controls() const { return m_controls; }
    // The caption for a date: "DunmoQelvar 2.0 2024-05-06 星期一".
    static QString captionFor(const QDate &date);
    // The font the seven large text areas share.
    QFont areaFont() const { return storedFont().font; }
    const StoredFont &storedFont() const;

    // Closes every view and the connection; FormCreate opens them again. For commands
    // that replace the data file.
    void closeDataFile() { closeConnection(); }

    // Runs a command; an error of the data layer or of a tool ends it and is shown in a
    // message box. No exception leaves a handler.
    bool runCommand(const std::function<void()> &command);

    // The closing steps of 退出 (pending edits posted, the settings row saved) for an end
    // asked from outside (a signal, the session ending); no question is asked, and the
    // program ends whether or not the save succeeds.
    void endFromOutside();

public slots:
    void FormCreate();
    void FormPaint();
    void FormResize();
    void baocun();

    // Top row.
    void CheckBox_zdhhClick();
    void CheckBox_qmClick();
    void Button_fzClick();
    void Button_ztClick();
    void Button_ysClick();
    void Button_yhClick();
    void Button_mmClick();
    void Button_lkClick();
    void Button_gyClick();
    void Button_tchClick();
    void menu_bcClick();

    // Record commands.
    void Button_bwlzjClick();
    void Button_txlzjClick();
    void Button_khbdzjClick();
    void Button_siteszjClick();
    void Button_bwlshchClick();
    void Button_txlshchClick();
    void Button_khbdshchClick();
    void Button_sitesshchClick();
    void Button_bwlbcClick();
    void Button_txlbcClick();
    void Button_khbdbcClick();
    void Button_sitesbcClick();
    void DBGrid_bwl_bgExit();
    void DBGrid_txl_bgExit();
    void DBGrid_khbd_bgExit();
    void DBGrid_sites_bgExit();
    void DBGrid_bwl_bgTitleClick(int column);
    void DBGrid_txl_bgTitleClick(int column);
    void DBGrid_khbd_bgTitleClick(int column);
    void DBGrid_sites_bgTitleClick(int column);
    void bwl_shuaxin();
    void txl_shuaxin();
    void khbd_shuaxin();
    void sites_shuaxin();

    // Groups.
    void DBLookupComboBox_bwlfzClick();
    void DBLookupComboBox_txlfzClick();
    void DBLookupComboBox_khbdfzClick();
    void DBLookupComboBox_sitesfzClick();
    void DBLookupComboBox_bwlzhdfzClick();
    void DBLookupComboBox_txlzhdfzClick();
    void DBLookupComboBox_khbdzhdfzClick();
    void DBLookupComboBox_siteszhdfzClick();

    // Search.
    void DBEdit_bwl_ssnrClick();
    void DBEdit_txl_ssnrClick();
    void DBEdit_khbd_ssnrClick();
    void DBEdit_sites_ssnrClick();
    void DBEdit_bwl_ssnrKeyPress();
    void DBEdit_txl_ssnrKeyPress();
    void DBEdit_khbd_ssnrKeyPress();
    void DBEdit_sites_ssnrKeyPress();
    void bwl_shaixuan();
    void txl_shaixuan();
    void khbd_shaixuan();
    void sites_shaixuan();
    void ADOTable_bwlAfterPost();
    void ADOTable_txlAfterPost();
    void ADOTable_khbdAfterPost();
    void ADOTable_sitesAfterPost();

    // Memos tool.
    void Label_bwl_tshClick();
    // Tips tools.
    void khbdshchbtClick();
    void shchtxtClick();
    void khbd_fzhdjqbClick();
    // Sites tools.
    void wzhshc_dakaiClick();
    void Label_sites_wzhClick();
    void PopupMenu_wzhshcPopup();
    void menuitem_shcjClick();
    void wzhshc_tjshcjClick();
    // Contacts tools.
    void Label_gr_xmClick();
    void Label_gr_shrClick();
    void Label_jt_dhClick();
    void Label_gs_mchClick();
    void Label_gr_dyClick();
    void Label_gs_dyClick();
    void Label_gr_siteClick();
    void Label_gs_zhyClick();
    void DBMemo_gr_kjClick();
    void Memo_gr_shrDblClick();
    void PageControl_txlChange();

signals:
    // Once, when the first paint of the whole window (its controls too) is done: work that
    // can wait, waits for it.
    void firstPainted();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void createViews();
    // The hidden menu and the two pop-up menus; returns the Sites menu's flag item.
    QAction *createMenus();
    void connectControls();
    // The commands every notebook page has; the named handlers and the page's controls
    // both run them through notebookCommand, which shows their errors.
    enum class PageCommand {
        Add,
        Remove,
        Save,
        GridExit,
        RefreshTitleMarks,
        ApplyGroupView,
        PickGroup,
        Search,
        PrepareSearch,
        Mark,
        AfterPost,
    };
    void notebookCommand(NotebookId id, PageCommand command);
    void titleClick(NotebookId id, int column);
    void restoreNotebooks();
    // Opens and restores the notebooks whose records were left for after the first paint.
    void openWaitingNotebooks();
    void closeViews();
    void closeConnection();
    // The save of a close; when it fails, the user closes anyway (the edits are dropped)
    // or stays. True when the window may close.
    bool saveBeforeClosing();

    QString m_dataFilePath;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<DataFileKey> m_key;
    std::unique_ptr<Database> m_db;
    QHash<QString, TableView *> m_views;
    MainWindowControls m_controls;
    QList<NotebookController *> m_notebooks; // one per notebook, in the order of notebooks()
    // The rooms, children of the window.
    NotebookTools *m_tools = nullptr;
    FileCommands *m_files = nullptr;
    WindowState *m_state = nullptr;
    QMenu *m_toolsMenu = nullptr;
    QAction *m_undoAction = nullptr;     // the group dialog takes it too
    std::function<void()> m_syncAtClose; // the contact sync's last run, after the close's save
    Opening m_opening = Opening::AllNotebooks;
    QList<NotebookController *> m_waitingNotebooks; // opened after the first paint
    bool m_painted = false;
};
