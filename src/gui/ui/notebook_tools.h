#pragma once

#include "base/notebook.h"

#include <QList>
#include <QObject>

class AppSettings;
class Database;
class DBMemo;
class NotebookController;
class QAction;
class QSpinBox;
class QWidget;

// What the notebooks' own tools work on, handed over by the main window: the notebooks'
// controllers (their records and views), the few controls of the pages' tool parts they
// read or fill, and the connection and settings the sites' favourites take. They reach
// nothing else of the window.
struct NotebookToolsScope {
    QWidget *window = nullptr; // the parent of their messages
    Database *db = nullptr;    // the favourites' export reads the group names
    const AppSettings *settings = nullptr;
    QList<NotebookController *> notebooks; // in the order of NotebookId
    QSpinBox *memoDays = nullptr;          // SpinEdit_bwltsh, the days of 天数
    DBMemo *tipsText = nullptr;            // DBMemo_khbd_nr, the note of Tips
    QAction *sitesFlag = nullptr;          // menuitem_shcj of the Sites pop-up menu
    DBMemo *birthday = nullptr;            // DBMemo_gr_shr
    DBMemo *report = nullptr;              // Memo_gr_shr, the contacts' report area
    DBMemo *otherNotes = nullptr;          // DBMemo_gr_qt, which takes the focus from the report
};

// The notebooks' own tools: the memo ahead (天数), the Tips titles, text file and copy, the
// Sites' opening, flag and favourites, and the contacts' reports, copies, mail and pages.
// Each command shows its own errors; the main window's named handlers are one-line calls
// into them, and the controls reach them the same way.
class NotebookTools : public QObject {
    Q_OBJECT
public:
    NotebookTools(const NotebookToolsScope &scope, QObject *parent);

    // Memos.
    void addMemoAhead();
    // Tips.
    void makeTipsTitles();
    void writeTipsTextFile();
    void copyTipsText();
    // Sites.
    void openSite();
    void showSiteFlag();
    void flipSiteFlag();
    void addSitesToFavorites();
    // Contacts.
    void showCommonInformation();
    void showBirthdayReport();
    void copyFamilyInformation();
    void copyCompanyInformation();
    void mailPersonal();
    void mailCompany();
    void openHomePage();
    void openCompanyPage();
    void openSpace();
    void closeReport();
    void hideReport();

private:
    NotebookController *notebook(NotebookId id) const;
    QString currentText(NotebookId id, const QString &column) const;
    void showReport(const QString &text) const;

    NotebookToolsScope m_scope;
};
