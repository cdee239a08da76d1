#include "ui/main_window.h"

#include "notebooks/notebook_ui.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

// The notebook handlers: each a one-line entry into its notebook's NotebookController
// through notebookCommand, which the pages' controls reach too.

void TForm_qvr::notebookCommand(NotebookId id, PageCommand command)
{
    NotebookController *nb = notebook(id);
    if (command == PageCommand::GridExit && QApplication::focusWidget() == m_controls.page(id).saveButton) {
        // Leaving the grid posts its record. When the focus goes to 保存, a post that fails
        // (a full disk) is left for 保存 to tell: its click posts again and says why, so
        // one click shows one message, not two.
        try {
            nb->gridExit();
        } catch (...) {
        }
        return;
    }
    runCommand([nb, command] {
        switch (command) {
        case PageCommand::Add:
            return nb->add();
        case PageCommand::Remove:
            return nb->remove();
        case PageCommand::Save:
            return nb->save();
        case PageCommand::GridExit:
            return nb->gridExit();
        case PageCommand::RefreshTitleMarks:
            return nb->refreshTitleMarks();
        case PageCommand::ApplyGroupView:
            return nb->applyGroupView();
        case PageCommand::PickGroup:
            return nb->pickGroup();
        case PageCommand::Search:
            return nb->search();
        case PageCommand::PrepareSearch:
            return nb->prepareSearch();
        case PageCommand::Mark:
            return nb->mark();
        case PageCommand::AfterPost:
            return nb->afterPost();
        }
    });
}

void TForm_qvr::titleClick(NotebookId id, int column)
{
    runCommand([nb = notebook(id), column] { nb->titleClick(column); });
}

void TForm_qvr::menu_bcClick()
{
    // The pages stand in the order of the notebooks.
    const int page = m_controls.Page->currentIndex();
    if (page >= 0 && page < int(m_notebooks.size()))
        notebookCommand(NotebookId(page), PageCommand::Save);
}

void TForm_qvr::Button_bwlzjClick()
{
    notebookCommand(NotebookId::Memos, PageCommand::Add);
}

void TForm_qvr::Button_bwlshchClick()
{
    notebookCommand(NotebookId::Memos, PageCommand::Remove);
}

void TForm_qvr::Button_bwlbcClick()
{
    notebookCommand(NotebookId::Memos, PageCommand::Save);
}

void TForm_qvr::DBGrid_bwl_bgExit()
{
    notebookCommand(NotebookId::Memos, PageCommand::GridExit);
}

void TForm_qvr::DBGrid_bwl_bgTitleClick(int column)
{
    titleClick(NotebookId::Memos, column);
}

void TForm_qvr::bwl_shuaxin()
{
    notebookCommand(NotebookId::Memos, PageCommand::RefreshTitleMarks);
}

void TForm_qvr::DBLookupComboBox_bwlfzClick()
{
    notebookCommand(NotebookId::Memos, PageCommand::ApplyGroupView);
}

void TForm_qvr::DBLookupComboBox_bwlzhdfzClick()
{
    notebookCommand(NotebookId::Memos, PageCommand::PickGroup);
}

void TForm_qvr::DBEdit_bwl_ssnrClick()
{
    notebookCommand(NotebookId::Memos, PageCommand::Search);
}

void TForm_qvr::DBEdit_bwl_ssnrKeyPress()
{
    notebookCommand(NotebookId::Memos, PageCommand::Search);
}

void TForm_qvr::bwl_shaixuan()
{
    notebookCommand(NotebookId::Memos, PageCommand::Mark);
}

void TForm_qvr::ADOTable_bwlAfterPost()
{
    notebookCommand(NotebookId::Memos, PageCommand::AfterPost);
}

void TForm_qvr::Button_txlzjClick()
{
    notebookCommand(NotebookId::Contacts, PageCommand::Add);
}

void TForm_qvr::Button_txlshchClick()
{
    notebookCommand(NotebookId::Contacts, PageCommand::Remove);
}

void TForm_qvr::Button_txlbcClick()
{
    notebookCommand(NotebookId::Contacts, PageCommand::Save);
}

void TForm_qvr::DBGrid_txl_bgExit()
{
    notebookCommand(NotebookId::Contacts, PageCommand::GridExit);
}

void TForm_qvr::DBGrid_txl_bgTitleClick(int column)
{
    titleClick(NotebookId::Contacts, column);
}

void TForm_qvr::txl_shuaxin()
{
    notebookCommand(NotebookId::Contacts, PageCommand::RefreshTitleMarks);
}

void TForm_qvr::DBLookupComboBox_txlfzClick()
{
    notebookCommand(NotebookId::Contacts, PageCommand::ApplyGroupView);
}

void TForm_qvr::DBLookupComboBox_txlzhdfzClick()
{
    notebookCommand(NotebookId::Contacts, PageCommand::PickGroup);
}

void TForm_qvr::DBEdit_txl_ssnrClick()
{
    notebookCommand(NotebookId::Contacts, PageCommand::Search);
}

void TForm_qvr::DBEdit_txl_ssnrKeyPress()
{
    notebookCommand(NotebookId::Contacts, PageCommand::Search);
}

void TForm_qvr::txl_shaixuan()
{
    notebookCommand(NotebookId::Contacts, PageCommand::Mark);
}

void TForm_qvr::ADOTable_txlAfterPost()
{
    notebookCommand(NotebookId::Contacts, PageCommand::AfterPost);
}

void TForm_qvr::Button_khbdzjClick()
{
    notebookCommand(NotebookId::Tips, PageCommand::Add);
}

void TForm_qvr::Button_khbdshchClick()
{
    notebookCommand(NotebookId::Tips, PageCommand::Remove);
}

void TForm_qvr::Button_khbdbcClick()
{
    notebookCommand(NotebookId::Tips, PageCommand::Save);
}

void TForm_qvr::DBGrid_khbd_bgExit()
{
    notebookCommand(NotebookId::Tips, PageCommand::GridExit);
}

void TForm_qvr::DBGrid_khbd_bgTitleClick(int column)
{
    titleClick(NotebookId::Tips, column);
}

void TForm_qvr::khbd_shuaxin()
{
    notebookCommand(NotebookId::Tips, PageCommand::RefreshTitleMarks);
}

void TForm_qvr::DBLookupComboBox_khbdfzClick()
{
    notebookCommand(NotebookId::Tips, PageCommand::ApplyGroupView);
}

void TForm_qvr::DBLookupComboBox_khbdzhdfzClick()
{
    notebookCommand(NotebookId::Tips, PageCommand::PickGroup);
}

void TForm_qvr::DBEdit_khbd_ssnrClick()
{
    notebookCommand(NotebookId::Tips, PageCommand::Search);
}

void TForm_qvr::DBEdit_khbd_ssnrKeyPress()
{
    notebookCommand(NotebookId::Tips, PageCommand::Search);
}

void TForm_qvr::khbd_shaixuan()
{
    notebookCommand(NotebookId::Tips, PageCommand::Mark);
}

void TForm_qvr::ADOTable_khbdAfterPost()
{
    notebookCommand(NotebookId::Tips, PageCommand::AfterPost);
}

void TForm_qvr::Button_siteszjClick()
{
    notebookCommand(NotebookId::Sites, PageCommand::Add);
}

void TForm_qvr::Button_sitesshchClick()
{
    notebookCommand(NotebookId::Sites, PageCommand::Remove);
}

void TForm_qvr::Button_sitesbcClick()
{
    notebookCommand(NotebookId::Sites, PageCommand::Save);
}

void TForm_qvr::DBGrid_sites_bgExit()
{
    notebookCommand(NotebookId::Sites, PageCommand::GridExit);
}

void TForm_qvr::DBGrid_sites_bgTitleClick(int column)
{
    titleClick(NotebookId::Sites, column);
}

void TForm_qvr::sites_shuaxin()
{
    notebookCommand(NotebookId::Sites, PageCommand::RefreshTitleMarks);
}

void TForm_qvr::DBLookupComboBox_sitesfzClick()
{
    notebookCommand(NotebookId::Sites, PageCommand::ApplyGroupView);
}

void TForm_qvr::DBLookupComboBox_siteszhdfzClick()
{
    notebookCommand(NotebookId::Sites, PageCommand::PickGroup);
}

void TForm_qvr::DBEdit_sites_ssnrClick()
{
    notebookCommand(NotebookId::Sites, PageCommand::Search);
}

void TForm_qvr::DBEdit_sites_ssnrKeyPress()
{
    notebookCommand(NotebookId::Sites, PageCommand::Search);
}

void TForm_qvr::sites_shaixuan()
{
    notebookCommand(NotebookId::Sites, PageCommand::Mark);
}

void TForm_qvr::ADOTable_sitesAfterPost()
{
    notebookCommand(NotebookId::Sites, PageCommand::AfterPost);
}
