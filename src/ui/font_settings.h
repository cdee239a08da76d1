#pragma once

#include <QColor>
#include <QFont>
#include <QString>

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
