#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

class QWidget;
struct ControlRow;

// The main window's resize layout as plain arithmetic: from the client area's width W and
// height H it computes the lefts, widths, heights and visibility that change with the
// window's size. Top positions never change, so a box carries none.

// What the layout sets for one control; an empty field stays as the window built it.
struct Box {
    std::optional<int> left;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<bool> visible;

    bool operator==(const Box &) const = default;
};

// Width of a caption in the 宋体 12 px the labels use: 12 px per Chinese character,
// 6 px per ASCII character. Fixed numbers rather than font metrics, so the layout is the
// same on every machine whatever font stands in for 宋体.
int captionWidth(QStringView caption);

// The designed width of a control whose width the layout reads but never changes (all
// labels of the main window, the two check boxes, the search-field lists and a few boxes
// of the Contacts pages). The window builder sizes the labels from the same numbers.
// Empty for any other name.
std::optional<int> designedWidth(const QString &objectName);

// The designed left of a control whose left the layout reads but never changes (the grids
// and the first control of some Contacts rows). Empty for any other name.
std::optional<int> designedLeft(const QString &objectName);

// Every value the layout sets at client size W × H, keyed by the control's objectName.
// A grid's column widths are keyed "<grid name>/<column index>" with only the width set.
QHash<QString, Box> computeLayout(int W, int H);
// The same over other control rows (the window's with a row more, say): what each row
// states of its place is all the layout needs of it.
QHash<QString, Box> computeLayout(int W, int H, const QList<ControlRow> &rows);

// Puts computed values on the controls, given by objectName: left, width and height (a
// control's top stays), visibility, and the column widths of a grid (a QTableView, or the
// QTableView inside the named widget). Names without a control are skipped, and a
// negative size is applied as zero.
void applyLayout(const QHash<QString, QWidget *> &controls, const QHash<QString, Box> &layout);
