#pragma once

class QMenu;

// The flat look of every menu of the main window: 宋体 12 px in the menu text colour, the
// selected item filled and framed in the highlight colour, a 24 px icon column.
void applyFlatMenuStyle(QMenu *menu);
