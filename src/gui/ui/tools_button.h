#pragma once

class QMenu;
class QPushButton;
class QTabWidget;
class QWidget;

// The 工具 drop-down button of the top row: commands beyond the window's own buttons
// (backups, undo, and whatever features add later) are actions of its menu. Each feature
// adds its QActions to the menu from its own file.

// Creates the button (objectName "Button_gj") with its menu ("menu_gj") on the window.
// The resize layout gives it its place and width.
QPushButton *createToolsButton(QWidget *window);

// Keeps the laid-out button clear of the page tabs, which must stay clickable: where the
// free space left of the row is narrower than the row's buttons (a narrow window) the
// button takes only the space between the last tab and the row, its caption shortened
// to a menu mark when "工具" does not fit. It stays visible at every window size; the
// menu's shortcuts work too.
void fitToolsButton(QPushButton *button, const QTabWidget *pages);
