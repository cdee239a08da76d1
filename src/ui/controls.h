#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The main window's controls as data: one row per control, built by one builder
// (control_builder). Places are in the parent's coordinates.
enum class ControlKind {
    Label,           // QLabel, optionally clickable (LinkLabel)
    Button,          // QPushButton
    CheckBox,        // QCheckBox
    SpinEdit,        // number box with arrows, no bounds
    PageControl,     // QTabWidget
    TabSheet,        // a page of the PageControl named as parent
    GroupSelector,   // DBLookupComboBox over all groups, bound to the settings row
    GroupPicker,     // DBLookupComboBox over the named groups, bound to the record
    SearchFieldList, // DBComboBox bound to the settings row
    SearchLine,      // DBEdit bound to the settings row
    PickList,        // DBComboBox with fixed entries bound to the record
    Grid,            // DBGrid over the record view
    OneLineBox,      // DBMemo one line high, no scroll bars
    LargeArea,       // DBMemo sharing the chosen font and word wrap
    ReportArea,      // the unbound large text area of the contacts page
};

enum class FontRole { Default, BoxLarge, LargeArea };
enum class LinkLook { None, Blue, Green };

struct ControlSpec {
    QString name;
    ControlKind kind = ControlKind::Label;
    QString parent; // objectName of the parent; empty for the window itself
    QString caption;
    QString hint;
    int x = 0, y = 0, w = -1, h = -1; // -1: the designed size of the kind (labels)
    QString view;                     // bound table view (objectName)
    QString column;                   // bound column
    QString listView;                 // list source of lookup boxes
    QStringList items;
    FontRole font = FontRole::Default;
    LinkLook link = LinkLook::None;
    bool clickable = false; // a label that reports clicks (ClickLabel)
    bool handCursor = false;
};

struct GridColumnSpec {
    QString grid;
    QString column;
    int width;
    QString title;
};

const QList<ControlSpec> &mainWindowControls();
const QList<GridColumnSpec> &gridColumns();

// The seven large text areas, in the order they take the font.
const QStringList &largeTextAreas();
// Controls whose whole text a double-click selects.
const QStringList &selectAllOnDoubleClick();
// The order in which Tab visits the window's controls: each notebook page in turn (the
// Contacts inner pages after its grid), then the top row.
const QStringList &tabOrder();
