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

// Shows the laid-out button only where it covers none of the page tabs: in a narrow
// window the free space left of the check boxes is taken by the tabs, and a tab must stay
// clickable. The menu's shortcuts work either way.
void fitToolsButton(QPushButton *button, const QTabWidget *pages);
