#pragma once

#include "base/notebook.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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

// A control's place in the resize layout, stated on its row: how its left, width and height
// follow the page control that holds its page (its "page width" and "page height") and the
// controls beside it. A row without one keeps its designed place; the tool rows and grids
// are placed from their ToolRow and descriptor instead.
struct Place {
    enum class Left {
        Designed,
        After,      // gap after the right of ref
        Before,     // its right gap before the left of ref (a label before its box)
        RightEdge,  // its right gap from the page width
        Under,      // the left of ref (the control above)
        RightUnder, // its right at the right of ref
    };
    enum class Width {
        Designed,
        // An equal part of the row: the span, from the right of `from` (0 when empty) to the
        // page width less 8 or, with ref, to 5 before ref's left, divided into `shares`, less
        // the width of `label` and 8 (the label and gaps of each part). Cut toward zero
        // after the division, or, `exact`, after the whole subtraction.
        Share,
        FillTo,      // up to gap before the left of ref
        ToRightEdge, // up to gap before the page width
        Same,        // the width of ref
        PageLess     // the page width less gap
    };
    Left left = Left::Designed;
    QString leftRef{};
    int leftGap = 0;
    Width width = Width::Designed;
    QString widthRef{};
    int widthGap = 0;
    int shares = 1;
    QString shareFrom{}, shareLabel{};
    bool exactShare = false;
    std::optional<int> heightCut{}; // the page height less this

    bool placed() const { return left != Left::Designed || width != Width::Designed || heightCut; }
};

struct ControlRow {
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
    bool selectAll = false; // a double-click selects the whole text
    // Whether Tab visits the control: in the order of the rows, each notebook page in turn
    // and the top row last; tabAfter names the control it follows instead.
    bool tabStop = false;
    QString tabAfter;
    Place place{};
};

// A notebook page's tool row and grid: the places as the window opens and what the resize
// layout needs. Every page has the same chain of controls, named after its notebook.
struct ToolRow {
    NotebookId id;
    QString searchLabel; // named irregularly on the Memos page
    // Places as the window opens.
    int selectorW, buttonX, buttonW, pickerLabelX, pickerX, pickerW, searchLabelX, fieldX, fieldW, includesX,
        lineX, lineW, gridW, gridH;
    // Widths the resize layout gives below a client width of 740 (narrow) and from it on.
    int selectorNarrow, selectorWide, buttonNarrow, buttonWide;
    // The controls between the save button and the group picker (Memos: 天数 and its box).
    QString extraLabel{}, extraBox{};
    int extraBoxNarrow = 0, extraBoxWide = 0;
    // What stands right of the grid, and what the layout leaves to its right and below.
    QString rightPart;
    int rightMargin, rightPartHeightCut;

    // Labels of the row, named after the notebook.
    QString groupLabel() const;
    QString pickerLabel() const;
    QString includesLabel() const;
};

struct GridColumnRow {
    QString grid;
    QString column;
    int width;
    QString title;
};

// The row of a control, or null for a name the table does not hold.
const ControlRow *controlRow(const QString &name);
const QList<ControlRow> &mainWindowControls();
const QList<GridColumnRow> &gridColumns();
const ToolRow &toolRow(NotebookId id);

// The seven large text areas (FontRole::LargeArea), which share the chosen font and word
// wrap.
const QStringList &largeTextAreas();
