#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TableView;

// The font of the large text areas as the settings row stores it: Charset, Color (the
// Windows encoding 0x00BBGGRR, or a system colour with the top bit set), Name, Pitch,
// Size and the four style words.
struct StoredFont {
    QFont font;
    int charset = 134;
    qint64 color = -2147483640LL; // the window-text colour
    QString pitch = QStringLiteral("fpDefault");
};

QColor colorFromWindows(qint64 code);
qint64 colorToWindows(const QColor &color);

// Applies the stored columns to the font; a column that is empty or holds a value that
// does not fit leaves its property as it was.
void readStoredFont(TableView *settingsRow, StoredFont &stored);
// Writes the nine columns, in their order, into a settings row that is being edited.
void writeStoredFont(TableView *settingsRow, const StoredFont &stored);

// The font as the screen shows it: the family that stands in for the named one, and a
// size in pixels given in points.
QFont fontAsShown(const QFont &font);

// The font dialog of the 字体 command: starts from the given font as shown and returns the chosen
// one, or nothing when the user cancels. Tests put their own chooser in its place; an
// empty one brings back the standard dialog.
using FontChooser = std::function<std::optional<QFont>(const QFont &initial, QWidget *parent)>;
void setFontChooser(FontChooser chooser);
std::optional<QFont> chooseFont(const QFont &initial, QWidget *parent);
