/*
 * Answers the top row's clicks: most slots return at once, while Button_gyClick runs a modal box
 * that blocks input to its window until closed.
 */
#include "ui/main_window.h"

#include "ui/about_dialog.h"

#include <QPointer>

// The top row's commands that open dialogs.

void TForm_qvr::Button_fzClick() {}

void TForm_qvr::Button_ztClick() {}

void TForm_qvr::Button_ysClick() {}

void TForm_qvr::Button_yhClick() {}

void TForm_qvr::Button_mmClick() {}

void TForm_qvr::Button_lkClick() {}

void TForm_qvr::Button_gyClick()
{
    QPointer<TForm_gy> box = new TForm_gy(settings(), this);
    box->exec();
}
