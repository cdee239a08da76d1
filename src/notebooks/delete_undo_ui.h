#pragma once

class QMenu;
class TForm_qvr;

// The undo of a delete on the main window: the 工具 menu's "撤销删除" (Ctrl+Z) brings back
// the record or group deleted last, with every column, in its place. The window's
// views, the group dialog's included, are watched from the start.
void addUndoActions(TForm_qvr *window, QMenu *menu);
