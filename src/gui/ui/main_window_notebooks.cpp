#include "ui/main_window.h"

#include "notebooks/notebook_ui.h"

// The notebook handlers: each runs the one implementation for its notebook.

void TForm_qvr::Button_bwlzjClick()
{
    runCommand([&] { notebook(NotebookId::Memos)->add(); });
}

void TForm_qvr::Button_bwlshchClick()
{
    runCommand([&] { notebook(NotebookId::Memos)->remove(); });
}

void TForm_qvr::Button_bwlbcClick()
{
    runCommand([&] { notebook(NotebookId::Memos)->save(); });
}

void TForm_qvr::DBGrid_bwl_bgExit()
{
    runCommand([&] { notebook(NotebookId::Memos)->gridExit(); });
}

void TForm_qvr::DBGrid_bwl_bgTitleClick(int column)
{
    runCommand([&] { notebook(NotebookId::Memos)->titleClick(column); });
}

void TForm_qvr::bwl_shuaxin()
{
    runCommand([&] { notebook(NotebookId::Memos)->refreshTitleMarks(); });
}

void TForm_qvr::DBLookupComboBox_bwlfzClick()
{
    runCommand([&] { notebook(NotebookId::Memos)->applyGroupView(); });
}

void TForm_qvr::DBLookupComboBox_bwlzhdfzClick()
{
    runCommand([&] { notebook(NotebookId::Memos)->pickGroup(); });
}

void TForm_qvr::DBEdit_bwl_ssnrClick()
{
    runCommand([&] { notebook(NotebookId::Memos)->search(); });
}

void TForm_qvr::DBEdit_bwl_ssnrKeyPress()
{
    runCommand([&] { notebook(NotebookId::Memos)->search(); });
}

void TForm_qvr::bwl_shaixuan()
{
    runCommand([&] { notebook(NotebookId::Memos)->mark(); });
}

void TForm_qvr::ADOTable_bwlAfterPost()
{
    runCommand([&] { notebook(NotebookId::Memos)->afterPost(); });
}

void TForm_qvr::Button_txlzjClick()
{
    runCommand([&] { notebook(NotebookId::Contacts)->add(); });
}

void TForm_qvr::Button_txlshchClick()
{
    runCommand([&] { notebook(NotebookId::Contacts)->remove(); });
}

void TForm_qvr::Button_txlbcClick()
{
    runCommand([&] { notebook(NotebookId::Contacts)->save(); });
}

void TForm_qvr::DBGrid_txl_bgExit()
{
    runCommand([&] { notebook(NotebookId::Contacts)->gridExit(); });
}

void TForm_qvr::DBGrid_txl_bgTitleClick(int column)
{
    runCommand([&] { notebook(NotebookId::Contacts)->titleClick(column); });
}

void TForm_qvr::txl_shuaxin()
{
    runCommand([&] { notebook(NotebookId::Contacts)->refreshTitleMarks(); });
}

void TForm_qvr::DBLookupComboBox_txlfzClick()
{
    runCommand([&] { notebook(NotebookId::Contacts)->applyGroupView(); });
}

void TForm_qvr::DBLookupComboBox_txlzhdfzClick()
{
    runCommand([&] { notebook(NotebookId::Contacts)->pickGroup(); });
}

void TForm_qvr::DBEdit_txl_ssnrClick()
{
    runCommand([&] { notebook(NotebookId::Contacts)->search(); });
}

void TForm_qvr::DBEdit_txl_ssnrKeyPress()
{
    runCommand([&] { notebook(NotebookId::Contacts)->search(); });
}

void TForm_qvr::txl_shaixuan()
{
    runCommand([&] { notebook(NotebookId::Contacts)->mark(); });
}

void TForm_qvr::ADOTable_txlAfterPost()
{
    runCommand([&] { notebook(NotebookId::Contacts)->afterPost(); });
}

void TForm_qvr::Button_khbdzjClick()
{
    runCommand([&] { notebook(NotebookId::Tips)->add(); });
}

void TForm_qvr::Button_khbdshchClick()
{
    runCommand([&] { notebook(NotebookId::Tips)->remove(); });
}

void TForm_qvr::Button_khbdbcClick()
{
    runCommand([&] { notebook(NotebookId::Tips)->save(); });
}

void TForm_qvr::DBGrid_khbd_bgExit()
{
    runCommand([&] { notebook(NotebookId::Tips)->gridExit(); });
}

void TForm_qvr::DBGrid_khbd_bgTitleClick(int column)
{
    runCommand([&] { notebook(NotebookId::Tips)->titleClick(column); });
}

void TForm_qvr::khbd_shuaxin()
{
    runCommand([&] { notebook(NotebookId::Tips)->refreshTitleMarks(); });
}

void TForm_qvr::DBLookupComboBox_khbdfzClick()
{
    runCommand([&] { notebook(NotebookId::Tips)->applyGroupView(); });
}

void TForm_qvr::DBLookupComboBox_khbdzhdfzClick()
{
    runCommand([&] { notebook(NotebookId::Tips)->pickGroup(); });
}

void TForm_qvr::DBEdit_khbd_ssnrClick()
{
    runCommand([&] { notebook(NotebookId::Tips)->search(); });
}

void TForm_qvr::DBEdit_khbd_ssnrKeyPress()
{
    runCommand([&] { notebook(NotebookId::Tips)->search(); });
}

void TForm_qvr::khbd_shaixuan()
{
    runCommand([&] { notebook(NotebookId::Tips)->mark(); });
}

void TForm_qvr::ADOTable_khbdAfterPost()
{
    runCommand([&] { notebook(NotebookId::Tips)->afterPost(); });
}

void TForm_qvr::Button_siteszjClick()
{
    runCommand([&] { notebook(NotebookId::Sites)->add(); });
}

void TForm_qvr::Button_sitesshchClick()
{
    runCommand([&] { notebook(NotebookId::Sites)->remove(); });
}

void TForm_qvr::Button_sitesbcClick()
{
    runCommand([&] { notebook(NotebookId::Sites)->save(); });
}

void TForm_qvr::DBGrid_sites_bgExit()
{
    runCommand([&] { notebook(NotebookId::Sites)->gridExit(); });
}

void TForm_qvr::DBGrid_sites_bgTitleClick(int column)
{
    runCommand([&] { notebook(NotebookId::Sites)->titleClick(column); });
}

void TForm_qvr::sites_shuaxin()
{
    runCommand([&] { notebook(NotebookId::Sites)->refreshTitleMarks(); });
}

void TForm_qvr::DBLookupComboBox_sitesfzClick()
{
    runCommand([&] { notebook(NotebookId::Sites)->applyGroupView(); });
}

void TForm_qvr::DBLookupComboBox_siteszhdfzClick()
{
    runCommand([&] { notebook(NotebookId::Sites)->pickGroup(); });
}

void TForm_qvr::DBEdit_sites_ssnrClick()
{
    runCommand([&] { notebook(NotebookId::Sites)->search(); });
}

void TForm_qvr::DBEdit_sites_ssnrKeyPress()
{
    runCommand([&] { notebook(NotebookId::Sites)->search(); });
}

void TForm_qvr::sites_shaixuan()
{
    runCommand([&] { notebook(NotebookId::Sites)->mark(); });
}

void TForm_qvr::ADOTable_sitesAfterPost()
{
    runCommand([&] { notebook(NotebookId::Sites)->afterPost(); });
}
