#include "ui/main_window.h"

#include "ui/data_file_key.h"
#include "ui/file_commands.h"
#include "ui/notebook_tools.h"
#include "ui/window_state.h"

// The named handlers of the top row and the pages' own tools, and the window's questions
// about its file: each a one-line entry into the room that does the work.

// The window's place and state.

void TForm_qvr::CheckBox_zdhhClick()
{
    m_state->wordWrapClicked();
}

void TForm_qvr::CheckBox_qmClick()
{
    m_state->stayOnTopClicked();
}

void TForm_qvr::Button_ztClick()
{
    m_state->chooseFont();
}

const StoredFont &TForm_qvr::storedFont() const
{
    return m_state->storedFont();
}

// The file commands.

void TForm_qvr::Button_ysClick()
{
    m_files->compact();
}

void TForm_qvr::Button_mmClick()
{
    m_files->changePassword();
}

void TForm_qvr::setFilePassword(const QString &password)
{
    m_files->setFilePassword(password);
}

bool TForm_qvr::isPasswordKeyed() const
{
    return m_key->isPasswordKeyed();
}

bool TForm_qvr::passwordOpensFile(const QString &password) const
{
    return m_key->passwordOpensFile(password);
}

QString TForm_qvr::dataFileKey() const
{
    return m_key->text();
}

void TForm_qvr::Button_tchClick()
{
    close();
}

// The notebooks' own tools.

void TForm_qvr::Label_bwl_tshClick()
{
    m_tools->addMemoAhead();
}

void TForm_qvr::khbdshchbtClick()
{
    m_tools->makeTipsTitles();
}

void TForm_qvr::shchtxtClick()
{
    m_tools->writeTipsTextFile();
}

void TForm_qvr::khbd_fzhdjqbClick()
{
    m_tools->copyTipsText();
}

void TForm_qvr::wzhshc_dakaiClick()
{
    m_tools->openSite();
}

void TForm_qvr::Label_sites_wzhClick()
{
    m_tools->openSite();
}

void TForm_qvr::PopupMenu_wzhshcPopup()
{
    m_tools->showSiteFlag();
}

void TForm_qvr::menuitem_shcjClick()
{
    m_tools->flipSiteFlag();
}

void TForm_qvr::wzhshc_tjshcjClick()
{
    m_tools->addSitesToFavorites();
}

void TForm_qvr::Label_gr_xmClick()
{
    m_tools->showCommonInformation();
}

void TForm_qvr::Label_gr_shrClick()
{
    m_tools->showBirthdayReport();
}

void TForm_qvr::Label_jt_dhClick()
{
    m_tools->copyFamilyInformation();
}

void TForm_qvr::Label_gs_mchClick()
{
    m_tools->copyCompanyInformation();
}

void TForm_qvr::Label_gr_dyClick()
{
    m_tools->mailPersonal();
}

void TForm_qvr::Label_gs_dyClick()
{
    m_tools->mailCompany();
}

void TForm_qvr::Label_gr_siteClick()
{
    m_tools->openHomePage();
}

void TForm_qvr::Label_gs_zhyClick()
{
    m_tools->openCompanyPage();
}

void TForm_qvr::DBMemo_gr_kjClick()
{
    m_tools->openSpace();
}

void TForm_qvr::Memo_gr_shrDblClick()
{
    m_tools->closeReport();
}

void TForm_qvr::PageControl_txlChange()
{
    m_tools->hideReport();
}
