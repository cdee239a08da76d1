#pragma once

class QComboBox;
class QWidget;

// Whether the box's field is too narrow for its current text.
bool isComboTextCut(const QComboBox *box);

// Every combo box below root shows its whole current text as its tooltip while its field
// cuts it (a group name in a narrow group selector); a box whose text fits keeps its own
// tooltip, if any.
void showCutComboTexts(QWidget *root);
