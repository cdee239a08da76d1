#pragma once

class TForm_qvr;

// The CardDAV sync of 通讯录 on the main window: 工具 → "同步设置…" and "立即同步", the
// automatic syncs (after the first paint, every `sync/minutes` minutes of the INI file,
// 15 by default, 0 for by hand only, and once at close for 5 s at most) and the status
// line in the free space of the top row, left of 工具. It never moves or resizes a
// control of the window and never blocks it; an automatic sync that fails only says so
// in the status line.
void installContactSync(TForm_qvr *window);
