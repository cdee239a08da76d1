#pragma once

#include "base/notebook.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class ClickLabel;
class DBComboBox;
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBMemo;
class QCheckBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TableView;

// The controls of one notebook page that every notebook has.
struct NotebookPage {
    QWidget *page = nullptr; // the tab sheet
    DBGrid *grid = nullptr;
    DBLookupComboBox *groupSelector = nullptr;
    DBLookupComboBox *groupPicker = nullptr;
    DBComboBox *searchFieldList = nullptr;
    DBEdit *searchLine = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *saveButton = nullptr;
};

// The commands above the pages. Members carry the controls' objectNames.
struct TopRow {
    QCheckBox *CheckBox_zdhh = nullptr;
    QCheckBox *CheckBox_qm = nullptr;
    QPushButton *Button_fz = nullptr;
    QPushButton *Button_zt = nullptr;
    QPushButton *Button_ys = nullptr;
    QPushButton *Button_yh = nullptr;
    QPushButton *Button_mm = nullptr;
    QPushButton *Button_lk = nullptr;
    QPushButton *Button_gy = nullptr;
    QPushButton *Button_tch = nullptr;
};

// What the builder made, typed: the window keeps it and hands each part to the code that
// works on it, so no control is looked up by name after the window is built.
struct MainWindowControls {
    QTabWidget *Page = nullptr; // the notebook pages, in the order of NotebookId
    QList<NotebookPage> notebooks; // in the order of NotebookId
    TopRow top;

    // The pages' own tools.
    QSpinBox *SpinEdit_bwltsh = nullptr;
    ClickLabel *Label_bwl_tsh = nullptr;
    DBMemo *DBMemo_khbd_nr = nullptr;
    ClickLabel *Label_sites_wzh = nullptr;
    QTabWidget *PageControl_txl = nullptr;
    ClickLabel *Label_gr_xm = nullptr;
    ClickLabel *Label_gr_shr = nullptr;
    ClickLabel *Label_jt_dh = nullptr;
    ClickLabel *Label_gs_mch = nullptr;
    ClickLabel *Label_gr_dy = nullptr;
    ClickLabel *Label_gs_dy = nullptr;
    ClickLabel *Label_gr_site = nullptr;
    ClickLabel *Label_gs_zhy = nullptr;
    DBMemo *DBMemo_gr_shr = nullptr;
    DBMemo *DBMemo_gr_kj = nullptr;
    DBMemo *DBMemo_gr_qt = nullptr;
    DBMemo *Memo_gr_shr = nullptr; // the contacts' report area
    // The large text areas, which share the chosen font and word wrap.
    QList<DBMemo *> largeAreas;

    // Every built control by its objectName, for the resize layout, which is written in
    // the controls' names.
    QHash<QString, QWidget *> byName;

    const NotebookPage &page(NotebookId id) const { return notebooks.at(qsizetype(id)); }
};

// Builds the main window's controls from their rows (controls.h): creates each widget
// under its parent with its objectName, place, size, font, caption, hint and binding.
// A row the window needs that is missing or of another kind ends the program with its
// name: the table and this struct disagree.
MainWindowControls buildControls(QWidget *window, const std::function<TableView *(const QString &)> &view);
