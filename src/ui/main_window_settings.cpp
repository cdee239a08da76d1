#include "ui/main_window.h"

// Font choice and compaction.

void TForm_qvr::Button_ztClick() {}

void TForm_qvr::Button_ysClick() {}
