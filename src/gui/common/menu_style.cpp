/*
 * Gives a menu one shared style sheet, built on the first call.
 */
#include "common/menu_style.h"

#include <QMenu>

void applyFlatMenuStyle(QMenu *menu)
{
    // The transparent item border holds the pixel that the selected frame fills, so text does not
    // shift. An indicator ends at 6 + 13 = 19 px, inside the 28 px left padding.
    static const QString sheet = QStringLiteral(
        "QMenu { font-family: '宋体'; font-size: 12px; color: palette(text); background: palette(base);"
        " border: 1px solid palette(mid); padding: 1px; }"
        "QMenu::item { padding: 4px 16px 4px 28px; border: 1px solid transparent; }"
        "QMenu::item:selected { background: palette(highlight); color: palette(highlighted-text);"
        " border: 1px solid palette(highlight); }"
        "QMenu::icon { padding-left: 4px; width: 16px; }"
        "QMenu::indicator { width: 13px; height: 13px; left: 6px; }"
        "QMenu::separator { height: 1px; background: palette(mid); margin: 2px 0 2px 24px; }");
    menu->setStyleSheet(sheet);
}
