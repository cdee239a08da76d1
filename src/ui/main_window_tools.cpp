/*
 * Gives the notebook tools' click, double-click, popup and page-change slots empty bodies: when
 * such a signal arrives, control returns at once and no record, setting or widget is touched, so
 * the slots can be called in any order.
 */
#include "ui/main_window.h"

// The notebook tools.

void TForm_qvr::Label_bwl_tshClick() {}

void TForm_qvr::khbdshchbtClick() {}

void TForm_qvr::shchtxtClick() {}

void TForm_qvr::khbd_fzhdjqbClick() {}

void TForm_qvr::wzhshc_dakaiClick() {}

void TForm_qvr::Label_sites_wzhClick() {}

void TForm_qvr::PopupMenu_wzhshcPopup() {}

void TForm_qvr::menuitem_shcjClick() {}

void TForm_qvr::wzhshc_tjshcjClick() {}

void TForm_qvr::Label_gr_xmClick() {}

void TForm_qvr::Label_gr_shrClick() {}

void TForm_qvr::Label_jt_dhClick() {}

void TForm_qvr::Label_gs_mchClick() {}

void TForm_qvr::Label_gr_dyClick() {}

void TForm_qvr::Label_gs_dyClick() {}

void TForm_qvr::Label_gr_siteClick() {}

void TForm_qvr::Label_gs_zhyClick() {}

void TForm_qvr::DBMemo_gr_kjClick() {}

void TForm_qvr::Memo_gr_shrDblClick() {}

void TForm_qvr::PageControl_txlChange() {}
