/*
 * Checks one main window against the tables written below. For a control, controls() compares an
 * expected row with the program's own row from mainWindowControls(), then with the widget that
 * TForm_qvr built, then with the place that computeLayout() gives it; further tests cover the
 * notebook pages, grid columns, Tab order, menus and text widths. The window is made once in
 * initTestCase() and shared, so a test that changed a page, a font or a size would alter what
 * later tests see. It is never shown, which is why the tests ask for isHidden(), polish widgets
 * themselves and send a resize event by hand.
 */
#include "bound/db_combo_box.h"
#include "bound/db_edit.h"
#include "bound/db_grid.h"
#include "bound/db_lookup_combo_box.h"
#include "bound/db_memo.h"
#include "common/click_label.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "support/test_support.h"
#include "ui/control_builder.h"
#include "ui/controls.h"
#include "ui/main_window.h"
#include "ui/resize_layout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <memory>

// The main window's controls against the window's design, written out here on its own
// rather than read from the program's table: every control with its kind, parent,
// caption, hint, place, binding and entries. One window serves every row.

namespace {

// One designed control. The rows of kControls fill the fields by position, so a field put in the
// middle shifts the values of each row after it. The texts are UTF-8 literals that controls()
// converts with QString::fromUtf8().
struct Expected {
    // The object name, which also names the test row. It must be unique in the window: controls()
    // looks it up with findChildren() and accepts exactly one match.
    const char *name;
    // One of the words that tableKind() knows. The ending counts too: tests such as
    // endsWith("link"), endsWith("area") and endsWith("box") choose what is checked, so a new kind
    // has to be worded with those in mind.
    const char *kind;
    // The direct parent by object name. For a page it is the page control whose tab the page must
    // be.
    const char *parent; // "" for the window itself
    // The text of a label, button or check box, or the tab text of a page. A label's expected
    // width is computed from it as well.
    const char *caption;
    // Compared with the tool tip; an empty hint means that the tool tip must be empty too, not
    // that it goes unchecked.
    const char *hint;
    int x, y, w, h;      // labels: w and h -1 (their size follows the caption)
    // Split at its first point: "ADOTable_bwl.内容" gives view "ADOTable_bwl" and column "内容". A
    // grid is bound to a whole view, so its text ends with the point and the column comes out
    // empty.
    const char *binding; // "view.column", or "" when unbound
    // For a grid these are its column names from left to right; for a list they are its choices in
    // order.
    const char *items;   // entries joined by '|'
};

// Kinds: label, hand label (hand cursor), click label (clickable, ordinary look),
// green link, blue link, button, check box, number box, page control, page, group
// selector, group picker, search-field list, search line, pick list, grid, one-line box,
// large area, report area.
const Expected kControls[] = {
    // The top row, on the window itself.
    {"CheckBox_zdhh", "check box", "", "自动换行", "", 444, 6, 69, 13, "", ""},
    {"CheckBox_qm", "check box", "", "最前面", "使窗口保持在最前面", 520, 6, 58, 13, "", ""},
    {"Button_fz", "button", "", "分组", "设置分组", 580, 1, 43, 21, "", ""},
    {"Button_zt", "button", "", "字体", "设置字体", 624, 1, 43, 21, "", ""},
    {"Button_ys", "button", "", "压缩", "压缩数据文件", 668, 1, 43, 21, "", ""},
    {"Button_yh", "button", "", "用户", "修改用户名", 712, 1, 43, 21, "", ""},
    {"Button_mm", "button", "", "密码", "修改密码", 756, 1, 43, 21, "", ""},
    {"Button_lk", "button", "", "离开", "马上回来", 800, 1, 43, 21, "", ""},
    {"Button_gy", "button", "", "关于", "关于Qelvar", 844, 1, 43, 21, "", ""},
    {"Button_tch", "button", "", "退出", "退出系统", 888, 1, 43, 21, "", ""},
    {"Page", "page control", "", "", "", 1, 4, 935, 697, "", ""},
    {"TabSheet_bwl", "page", "Page", "备忘录", "", 0, 0, -1, -1, "", ""},
    {"TabSheet_txl", "page", "Page", "通讯录", "", 0, 0, -1, -1, "", ""},
    {"TabSheet_khbd", "page", "Page", "葵花宝典", "", 0, 0, -1, -1, "", ""},
    {"TabSheet_wzhshc", "page", "Page", "网站收藏", "", 0, 0, -1, -1, "", ""},

    // 备忘录
    {"Label_bwl_fz", "label", "TabSheet_bwl", "分组", "", 6, 5, -1, -1, "", ""},
    {"DBLookupComboBox_bwlfz", "group selector", "TabSheet_bwl", "", "", 32, 2, 92, 20,
     "ADOTable_chshh.备忘录分组", ""},
    {"Button_bwlzj", "button", "TabSheet_bwl", "增加", "", 126, 0, 46, 23, "", ""},
    {"Button_bwlshch", "button", "TabSheet_bwl", "删除", "", 173, 0, 46, 23, "", ""},
    {"Button_bwlbc", "button", "TabSheet_bwl", "保存", "", 220, 0, 46, 23, "", ""},
    {"Label_bwl_tsh", "hand label", "TabSheet_bwl", "天数", "用模板生成", 275, 5, -1, -1, "", ""},
    {"SpinEdit_bwltsh", "number box", "TabSheet_bwl", "", "", 302, 1, 49, 21, "", ""},
    {"Label_bwlzhd", "label", "TabSheet_bwl", "分组", "", 360, 5, -1, -1, "", ""},
    {"DBLookupComboBox_bwlzhdfz", "group picker", "TabSheet_bwl", "", "", 386, 2, 91, 20, "ADOTable_bwl.分组",
     ""},
    {"Label_bwlss", "label", "TabSheet_bwl", "搜索", "", 487, 5, -1, -1, "", ""},
    {"DBComboBox_bwlsszd", "search-field list", "TabSheet_bwl", "", "", 513, 1, 60, 20,
     "ADOTable_chshh.备忘录搜索字段", "标题|内容|综合"},
    {"Label_bwlbh", "label", "TabSheet_bwl", "包含", "", 576, 5, -1, -1, "", ""},
    {"DBEdit_bwl_ssnr", "search line", "TabSheet_bwl", "", "", 603, 2, 138, 20,
     "ADOTable_chshh.备忘录搜索内容", ""},
    {"DBGrid_bwl_bg", "grid", "TabSheet_bwl", "", "", -1, 26, 352, 643, "ADOTable_bwl.", "日期|标题"},
    {"DBMemo_bwl_nr", "large area", "TabSheet_bwl", "", "", 362, 26, 563, 634, "ADOTable_bwl.内容", ""},

    // 通讯录
    {"Label_txl_fz", "label", "TabSheet_txl", "分组", "", 6, 5, -1, -1, "", ""},
    {"DBLookupComboBox_txlfz", "group selector", "TabSheet_txl", "", "", 32, 2, 100, 20,
     "ADOTable_chshh.通讯录分组", ""},
    {"Button_txlzj", "button", "TabSheet_txl", "增加", "", 134, 0, 53, 23, "", ""},
    {"Button_txlshch", "button", "TabSheet_txl", "删除", "", 188, 0, 53, 23, "", ""},
    {"Button_txlbc", "button", "TabSheet_txl", "保存", "", 242, 0, 53, 23, "", ""},
    {"Label_txlzhd", "label", "TabSheet_txl", "分组", "", 304, 5, -1, -1, "", ""},
    {"DBLookupComboBox_txlzhdfz", "group picker", "TabSheet_txl", "", "", 330, 2, 105, 20,
     "ADOTable_txl.分组", ""},
    {"Label_txl_ss", "label", "TabSheet_txl", "搜索", "", 446, 5, -1, -1, "", ""},
    {"DBComboBox_txlsszd", "search-field list", "TabSheet_txl", "", "", 474, 1, 72, 20,
     "ADOTable_chshh.通讯录搜索字段",
     "姓名|备注|手机|电话|性别|血型|婚否|生日|专业|学历|学校|腾讯|电邮|主页|其它|地址|邮编|家庭其它|公司|"
     "公司电话|"
     "传真|公司地址|公司邮编|公司主页|公司电邮|公司其它|综合"},
    {"Label_txlbh", "label", "TabSheet_txl", "包含", "", 549, 5, -1, -1, "", ""},
    {"DBEdit_txl_ssnr", "search line", "TabSheet_txl", "", "", 576, 2, 134, 20,
     "ADOTable_chshh.通讯录搜索内容", ""},
    {"DBGrid_txl_bg", "grid", "TabSheet_txl", "", "", -1, 26, 295, 634, "ADOTable_txl.", "姓名|备注|手机"},
    {"PageControl_txl", "page control", "TabSheet_txl", "", "", 297, 25, 627, 645, "", ""},
    {"TabSheet_gr", "page", "PageControl_txl", "个人", "", 0, 0, -1, -1, "", ""},
    {"TabSheet_jt", "page", "PageControl_txl", "家庭", "", 0, 0, -1, -1, "", ""},
    {"TabSheetgs", "page", "PageControl_txl", "公司", "", 0, 0, -1, -1, "", ""},

    // 个人
    {"Label_gr_xm", "green link", "TabSheet_gr", "姓名", "生成常用信息", 5, 5, -1, -1, "", ""},
    {"DBMemo_gr_xm", "one-line box", "TabSheet_gr", "", "", 33, 1, 78, 21, "ADOTable_txl.姓名", ""},
    {"Label_gr_xb", "label", "TabSheet_gr", "性别", "", 230, 5, -1, -1, "", ""},
    {"DBComboBox_gr_xb", "pick list", "TabSheet_gr", "", "", 260, 0, 36, 22, "ADOTable_txl.性别", "　|男|女"},
    {"Label_gr_xx", "label", "TabSheet_gr", "血型", "", 301, 5, -1, -1, "", ""},
    {"DBComboBox_gr_xx", "pick list", "TabSheet_gr", "", "", 333, 0, 40, 22, "ADOTable_txl.血型",
     "　|A|B|O|AB|RH"},
    {"Label_gr_hf", "label", "TabSheet_gr", "婚否", "", 376, 5, -1, -1, "", ""},
    {"DBComboBox_gr_hf", "pick list", "TabSheet_gr", "", "", 406, 0, 42, 22, "ADOTable_txl.婚否",
     "　|未婚|已婚|离异|丧偶"},
    {"Label_gr_shr", "green link", "TabSheet_gr", "生日", "查看三节律", 5, 31, -1, -1, "", ""},
    {"DBMemo_gr_shr", "one-line box", "TabSheet_gr", "", "", 33, 27, 78, 21, "ADOTable_txl.生日", ""},
    {"Label_gr_shj", "label", "TabSheet_gr", "手机", "", 245, 31, -1, -1, "", ""},
    {"DBMemo_gr_shj", "one-line box", "TabSheet_gr", "", "", 261, 27, 107, 21, "ADOTable_txl.手机", ""},
    {"Label_gr_tx", "label", "TabSheet_gr", "腾讯", "", 463, 31, -1, -1, "", ""},
    {"DBMemo_gr_tx", "one-line box", "TabSheet_gr", "", "", 493, 27, 107, 21, "ADOTable_txl.腾讯", ""},
    {"Label_gr_xl", "label", "TabSheet_gr", "学历", "", 5, 57, -1, -1, "", ""},
    {"DBComboBox_gr_xl", "pick list", "TabSheet_gr", "", "", 33, 52, 78, 22, "ADOTable_txl.学历",
     "　|小学|初中|高中|高职|中专|大专|本科|硕士|博士"},
    {"Label_gr_zhy", "label", "TabSheet_gr", "专业", "", 106, 57, -1, -1, "", ""},
    {"DBMemo_gr_zhy", "one-line box", "TabSheet_gr", "", "", 136, 53, 131, 21, "ADOTable_txl.专业", ""},
    {"Label_gr_yx", "label", "TabSheet_gr", "学校", "", 274, 57, -1, -1, "", ""},
    {"DBMemo_gr_yx", "one-line box", "TabSheet_gr", "", "", 304, 53, 131, 21, "ADOTable_txl.学校", ""},
    {"Label_gr_site", "blue link", "TabSheet_gr", "主页", "访问个人主页", 5, 83, -1, -1, "", ""},
    {"DBMemo_gr_site", "one-line box", "TabSheet_gr", "", "", 33, 79, 182, 21, "ADOTable_txl.主页", ""},
    {"Label_gr_kj", "blue link", "TabSheet_gr", "空间", "访问个人空间", 225, 83, -1, -1, "", ""},
    {"DBMemo_gr_kj", "one-line box", "TabSheet_gr", "", "", 255, 79, 182, 21, "ADOTable_txl.空间", ""},
    {"Label_gr_dy", "blue link", "TabSheet_gr", "电邮", "给个人邮箱发邮件", 448, 83, -1, -1, "", ""},
    {"DBMemo_gr_dy", "one-line box", "TabSheet_gr", "", "", 478, 79, 131, 21, "ADOTable_txl.电邮", ""},
    {"DBMemo_gr_qt", "large area", "TabSheet_gr", "", "", 0, 104, 618, 294, "ADOTable_txl.其它", ""},
    {"Memo_gr_shr", "report area", "TabSheet_gr", "", "", 0, 104, 619, 482, "", ""},

    // 家庭
    {"Label_jt_dh", "click label", "TabSheet_jt", "电话", "复制家庭信息", 5, 5, -1, -1, "", ""},
    {"DBMemo_jt_dh", "one-line box", "TabSheet_jt", "", "", 35, 1, 92, 21, "ADOTable_txl.电话", ""},
    {"Label_jt_dzh", "label", "TabSheet_jt", "地址", "", 172, 5, -1, -1, "", ""},
    {"DBMemo_jt_dzh", "one-line box", "TabSheet_jt", "", "", 202, 1, 302, 21, "ADOTable_txl.地址", ""},
    {"Label_jt_yb", "label", "TabSheet_jt", "邮编", "", 511, 5, -1, -1, "", ""},
    {"DBMemo_jt_yb", "one-line box", "TabSheet_jt", "", "", 541, 1, 50, 21, "ADOTable_txl.邮编", ""},
    {"DBMemo_jt_qt", "large area", "TabSheet_jt", "", "", 0, 27, 618, 590, "ADOTable_txl.家庭其它", ""},

    // 公司
    {"Label_gs_mch", "click label", "TabSheetgs", "名称", "复制公司信息", 5, 5, -1, -1, "", ""},
    {"DBMemo_gs_mch", "one-line box", "TabSheetgs", "", "", 35, 1, 121, 21, "ADOTable_txl.公司", ""},
    {"Label_gs_dh", "label", "TabSheetgs", "电话", "", 243, 5, -1, -1, "", ""},
    {"DBMemo_gs_dh", "one-line box", "TabSheetgs", "", "", 273, 1, 123, 21, "ADOTable_txl.公司电话", ""},
    {"Label_gs_zhy", "blue link", "TabSheetgs", "主页", "访问公司主页", 5, 31, -1, -1, "", ""},
    {"DBMemo_gs_zhy", "one-line box", "TabSheetgs", "", "", 35, 27, 121, 21, "ADOTable_txl.公司主页", ""},
    {"Label_gs_dy", "blue link", "TabSheetgs", "邮箱", "给公司邮箱发邮件", 199, 31, -1, -1, "", ""},
    {"DBMemo_gs_dy", "one-line box", "TabSheetgs", "", "", 229, 27, 155, 21, "ADOTable_txl.公司电邮", ""},
    {"Label_gs_chzh", "label", "TabSheetgs", "传真", "", 431, 31, -1, -1, "", ""},
    {"DBMemo_gs_chzh", "one-line box", "TabSheetgs", "", "", 461, 27, 121, 21, "ADOTable_txl.传真", ""},
    {"Label_gs_dzh", "label", "TabSheetgs", "地址", "", 5, 57, -1, -1, "", ""},
    {"DBMemo_gs_dzh", "one-line box", "TabSheetgs", "", "", 35, 53, 321, 21, "ADOTable_txl.公司地址", ""},
    {"Label_gs_yb", "label", "TabSheetgs", "邮编", "", 431, 57, -1, -1, "", ""},
    {"DBMemo_gs_yb", "one-line box", "TabSheetgs", "", "", 461, 53, 121, 21, "ADOTable_txl.公司邮编", ""},
    {"DBMemo_gs_qt", "large area", "TabSheetgs", "", "", 0, 79, 619, 538, "ADOTable_txl.公司其它", ""},

    // 葵花宝典
    {"Label_khbd_fz", "label", "TabSheet_khbd", "分组", "", 6, 5, -1, -1, "", ""},
    {"DBLookupComboBox_khbdfz", "group selector", "TabSheet_khbd", "", "", 32, 2, 118, 20,
     "ADOTable_chshh.葵花宝典分组", ""},
    {"Button_khbdzj", "button", "TabSheet_khbd", "增加", "", 154, 0, 44, 23, "", ""},
    {"Button_khbdshch", "button", "TabSheet_khbd", "删除", "", 199, 0, 44, 23, "", ""},
    {"Button_khbdbc", "button", "TabSheet_khbd", "保存", "", 244, 0, 44, 23, "", ""},
    {"Label_khbdzhd", "label", "TabSheet_khbd", "分组", "", 298, 5, -1, -1, "", ""},
    {"DBLookupComboBox_khbdzhdfz", "group picker", "TabSheet_khbd", "", "", 325, 2, 118, 20,
     "ADOTable_khbd.分组", ""},
    {"Label_khbd_ss", "label", "TabSheet_khbd", "搜索", "", 454, 5, -1, -1, "", ""},
    {"DBComboBox_khbdsszd", "search-field list", "TabSheet_khbd", "", "", 480, 1, 48, 20,
     "ADOTable_chshh.葵花宝典搜索字段", "标题|内容|综合"},
    {"Label_khbdbh", "label", "TabSheet_khbd", "包含", "", 531, 5, -1, -1, "", ""},
    {"DBEdit_khbd_ssnr", "search line", "TabSheet_khbd", "", "", 558, 2, 131, 20,
     "ADOTable_chshh.葵花宝典搜索内容", ""},
    {"DBGrid_khbd_bg", "grid", "TabSheet_khbd", "", "", -1, 26, 288, 634, "ADOTable_khbd.", "标题"},
    {"DBMemo_khbd_nr", "large area", "TabSheet_khbd", "", "", 290, 26, 631, 634, "ADOTable_khbd.内容", ""},

    // 网站收藏
    {"Label_sites_fz", "label", "TabSheet_wzhshc", "分组", "", 6, 5, -1, -1, "", ""},
    {"DBLookupComboBox_sitesfz", "group selector", "TabSheet_wzhshc", "", "", 32, 2, 96, 20,
     "ADOTable_chshh.网站收藏分组", ""},
    {"Button_siteszj", "button", "TabSheet_wzhshc", "增加", "", 131, 0, 53, 23, "", ""},
    {"Button_sitesshch", "button", "TabSheet_wzhshc", "删除", "", 185, 0, 53, 23, "", ""},
    {"Button_sitesbc", "button", "TabSheet_wzhshc", "保存", "", 239, 0, 53, 23, "", ""},
    {"Label_siteszhd", "label", "TabSheet_wzhshc", "分组", "", 303, 5, -1, -1, "", ""},
    {"DBLookupComboBox_siteszhdfz", "group picker", "TabSheet_wzhshc", "", "", 330, 2, 95, 20,
     "ADOTable_sites.分组", ""},
    {"Label_sites_ss", "label", "TabSheet_wzhshc", "搜索", "", 436, 5, -1, -1, "", ""},
    {"DBComboBox_sitessszd", "search-field list", "TabSheet_wzhshc", "", "", 462, 1, 48, 20,
     "ADOTable_chshh.网站收藏搜索字段", "网站|网址|备注|综合"},
    {"Label_sitesbh", "label", "TabSheet_wzhshc", "包含", "", 513, 5, -1, -1, "", ""},
    {"DBEdit_sites_ssnr", "search line", "TabSheet_wzhshc", "", "", 539, 2, 156, 20,
     "ADOTable_chshh.网站收藏搜索内容", ""},
    {"DBGrid_sites_bg", "grid", "TabSheet_wzhshc", "", "", -1, 26, 292, 634, "ADOTable_sites.", "网站"},
    {"Label_sites_wzh", "blue link", "TabSheet_wzhshc", "网址", "访问网站", 299, 29, -1, -1, "", ""},
    {"DBMemo_sites_wzh", "one-line box", "TabSheet_wzhshc", "", "", 327, 25, 593, 21, "ADOTable_sites.网址",
     ""},
    {"DBMemo_sites_nr", "large area", "TabSheet_wzhshc", "", "", 296, 51, 628, 610, "ADOTable_sites.备注",
     ""},
};

// The list each group box offers: all groups for a selector, the named ones for a picker.
const QHash<QString, QString> kListViews = {
    {"DBLookupComboBox_bwlfz", "ADOTable_bwlfz"},     {"DBLookupComboBox_bwlzhdfz", "ADOTable_bwlzhdfz"},
    {"DBLookupComboBox_txlfz", "ADOTable_txlfz"},     {"DBLookupComboBox_txlzhdfz", "ADOTable_txlzhdfz"},
    {"DBLookupComboBox_khbdfz", "ADOTable_khbdfz"},   {"DBLookupComboBox_khbdzhdfz", "ADOTable_khbdzhdfz"},
    {"DBLookupComboBox_sitesfz", "ADOTable_sitesfz"}, {"DBLookupComboBox_siteszhdfz", "ADOTable_siteszhdfz"},
};

// Designed grid columns with their widths and first titles.
struct ExpectedColumn {
    // Together with the column name this identifies a column; the literals must match the strings
    // in the program's column rows exactly.
    const char *grid;
    const char *column;
    // The designed width in pixels. It is compared with the program's table and not with the live
    // grid, whose columns the resize layout may set: its results include keys such as
    // "DBGrid_txl_bg/1".
    int width;
    const char *title;
};
// Row order matters here, because gridColumns() compares the whole list at once with what the
// program's table gives, grid after grid and column after column.
const ExpectedColumn kColumns[] = {
    {"DBGrid_bwl_bg", "日期", 63, "日期"},      {"DBGrid_bwl_bg", "标题", 197, "标题"},
    {"DBGrid_txl_bg", "姓名", 65, "姓名"},      {"DBGrid_txl_bg", "备注", 119, "备注"},
    {"DBGrid_txl_bg", "手机", 74, "手机"},      {"DBGrid_khbd_bg", "标题", 253, "标题 ▲"},
    {"DBGrid_sites_bg", "网站", 257, "网站 ▲"},
};

// Turns the wording of the design into the program's enum. Five wordings fold into
// ControlKind::Label, so the enum alone cannot tell a link from a plain label; controls()
// therefore checks link look, clicking and cursor separately.
ControlKind tableKind(const QString &kind)
{
    // Built on the first call and kept, since controls() asks several times for each row.
    static const QHash<QString, ControlKind> kinds = {
        {"label", ControlKind::Label},
        {"hand label", ControlKind::Label},
        {"click label", ControlKind::Label},
        {"green link", ControlKind::Label},
        {"blue link", ControlKind::Label},
        {"button", ControlKind::Button},
        {"check box", ControlKind::CheckBox},
        {"number box", ControlKind::SpinEdit},
        {"page control", ControlKind::PageControl},
        {"page", ControlKind::TabSheet},
        {"group selector", ControlKind::GroupSelector},
        {"group picker", ControlKind::GroupPicker},
        {"search-field list", ControlKind::SearchFieldList},
        {"search line", ControlKind::SearchLine},
        {"pick list", ControlKind::PickList},
        {"grid", ControlKind::Grid},
        {"one-line box", ControlKind::OneLineBox},
        {"large area", ControlKind::LargeArea},
        {"report area", ControlKind::ReportArea},
    };
    // An unlisted word yields the enumerator with value 0 rather than an error, so a new kind
    // needs its entry above before a row uses it.
    return kinds.value(kind);
}

// Whether the widget is of the class the kind asks for.
bool hasClassOf(const QString &kind, QWidget *w)
{
    // Both halves are needed: a ClickLabel passes as a QLabel as well, and without the second cast
    // a plain label that was built clickable would go unnoticed.
    if (kind == "label")
        return qobject_cast<QLabel *>(w) && !qobject_cast<ClickLabel *>(w);
    // Must follow the exact test for "label", which also has this ending and would otherwise be
    // asked to be a ClickLabel. What arrives here is "hand label", "click label", "green link" and
    // "blue link".
    if (kind.endsWith("label") || kind.endsWith("link"))
        return qobject_cast<ClickLabel *>(w);
    if (kind == "button")
        return qobject_cast<QPushButton *>(w);
    if (kind == "check box")
        return qobject_cast<QCheckBox *>(w);
    if (kind == "number box")
        return qobject_cast<QSpinBox *>(w);
    if (kind == "page control")
        return qobject_cast<QTabWidget *>(w);
    // A qobject_cast to QWidget would succeed for any control, so the meta-object is compared to
    // demand a bare QWidget and no subclass.
    if (kind == "page")
        return w->metaObject() == &QWidget::staticMetaObject;
    // The two kinds share a class; they differ in the list they offer, which controls() checks
    // through kListViews.
    if (kind == "group selector" || kind == "group picker")
        return qobject_cast<DBLookupComboBox *>(w);
    if (kind == "search-field list" || kind == "pick list")
        return qobject_cast<DBComboBox *>(w);
    if (kind == "search line")
        return qobject_cast<DBEdit *>(w);
    if (kind == "grid")
        return qobject_cast<DBGrid *>(w);
    // Has to stay below "check box" and "number box", which end in "box" too. By now the one-line
    // box, the large area and the report area are left, and the three are told apart later by
    // isOneLine(), binding and visibility.
    if (kind.endsWith("box") || kind.endsWith("area"))
        return qobject_cast<DBMemo *>(w);
    // A kind matched by no test above fails the row instead of passing unchecked.
    return false;
}

// The designed font of a kind: family and pixel size.
QPair<QString, int> designedFont(const QString &kind, const QString &parent, const QString &name)
{
    // The three inner pages of the contacts, by object name; "TabSheetgs" really has no
    // underscore.
    const bool contactsPage = parent == "TabSheet_gr" || parent == "TabSheet_jt" || parent == "TabSheetgs";
    // The larger size goes to boxes and pick lists on those pages and to one box elsewhere. So
    // DBMemo_gr_xm gets 14 pixels, while its label Label_gr_xm gets 12, as does the search-field
    // list DBComboBox_txlsszd, whose kind is not "pick list".
    if ((kind == "one-line box" || kind == "pick list") && (contactsPage || name == "DBMemo_sites_wzh"))
        return {"宋体", 14};
    return {"宋体", 12};
}

// Finds a control's row in the program's table by a linear search, or gives nullptr when there is
// none. The caller must test the result before using it.
const ControlRow *rowOf(const QString &name)
{
    // The address returned below points into this table and is no copy, so the function relies on
    // mainWindowControls() handing out a lasting table rather than a temporary one.
    for (const ControlRow &s : mainWindowControls()) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

// Reads the entries as the box holds them, in order, so that a comparison also notices a swapped
// or repeated entry.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The named, Tab-reachable controls of the window in the order of its focus chain,
// starting after the window itself.
QStringList focusChain(QWidget *window)
{
    // The focus chain also runs through widgets that Qt makes inside the controls, such as
    // viewports and scroll bars. Keeping just the names from the control table leaves those out.
    QSet<QString> named;
    for (const ControlRow &s : mainWindowControls())
        named.insert(s.name);
    QStringList chain;
    // The chain is a ring, so the walk ends when it is back at the window; a window without
    // children ends it at once.
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        // The TabFocus bit is tested by mask because StrongFocus and WheelFocus contain it. Being
        // hidden does not exclude a control, so the report area is listed here although pressing
        // Tab would pass it by.
        if (named.contains(w->objectName()) && (w->focusPolicy() & Qt::TabFocus))
            chain << w->objectName();
    }
    return chain;
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase() before the first and
// cleanupTestCase() after the last. A slot ending in _data supplies the rows for the slot of the
// same name. There is no init() or cleanup() to restore anything between tests.
class TestMainWindowControls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void controls_data();
    void controls();
    void tableHoldsNoOtherControls();
    void notebookPages_data();
    void notebookPages();
    void layoutNamesAreBuiltControls();
    void gridColumns();
    void window();
    void tabOrder();
    void hiddenMenu();
    void popupMenus_data();
    void popupMenus();
    void textsFit_data();
    void textsFit();

private:
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the window works on a data file inside this directory.
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
};

// No sample data is written first, so the window opens on the path of a new test directory.
// window() depends on this when it expects the start page.
void TestMainWindowControls::initTestCase()
{
    m_dir = std::make_unique<TestDir>();
    // Constructed but not shown: the geometry compared later is what the constructor and the
    // layout produce, without a window manager having a say.
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
}

// Releases in the reverse order of making, the window ahead of the directory that holds its data
// file.
void TestMainWindowControls::cleanupTestCase()
{
    m_window.reset();
    m_dir.reset();
}

void TestMainWindowControls::controls_data()
{
    // A row carries its index into kControls rather than the struct, as an int needs no meta-type
    // registration. The index is valid for this table alone.
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(kControls)); ++i)
        QTest::newRow(kControls[i].name) << i;
}

// Works from the table to the widget: first the program's row, then the class, parent, texts and
// binding of the widget, and last its font and place. A failing QCOMPARE leaves the function, so
// one row reports its first difference while the other rows still run.
void TestMainWindowControls::controls()
{
    QFETCH(int, row);
    const Expected &e = kControls[row];
    const QString name = QString::fromUtf8(e.name);
    const QString kind = QString::fromUtf8(e.kind);
    const QString parent = QString::fromUtf8(e.parent);
    const QString binding = QString::fromUtf8(e.binding);
    // With an unbound control the text is empty and both sections come out empty, which is what
    // the comparisons below expect of it.
    const QString view = binding.section('.', 0, 0);
    const QString column = binding.section('.', 1);
    // Splitting an empty text would give a list with one empty string, not an empty list; testing
    // the first character avoids that.
    const QStringList items = e.items[0] ? QString::fromUtf8(e.items).split('|') : QStringList();
    const bool isLabel = tableKind(kind) == ControlKind::Label;

    // The row in the program's table.
    const ControlRow *entry = rowOf(name);
    // Comes before any use of the pointer, since the macro returns from the test when the row is
    // missing.
    QVERIFY2(entry, "no row in the control table");
    QCOMPARE(entry->kind, tableKind(kind));
    QCOMPARE(entry->parent, parent);
    QCOMPARE(entry->caption, QString::fromUtf8(e.caption));
    QCOMPARE(entry->hint, QString::fromUtf8(e.hint));
    // One QRect compares four numbers at once. The -1 sizes of labels and pages are compared as
    // they stand in the table; their real size is settled further down or left to the page
    // control.
    QCOMPARE(QRect(entry->x, entry->y, entry->w, entry->h), QRect(e.x, e.y, e.w, e.h));
    // A grid's columns live in a table of their own, covered by gridColumns(), and its view is
    // read from the live grid below.
    if (tableKind(kind) != ControlKind::Grid) {
        QCOMPARE(entry->view, view);
        QCOMPARE(entry->column, column);
        if (!items.isEmpty())
            QCOMPARE(entry->items, items);
    }
    // Kinds other than the two links must have no link look, buttons and boxes included.
    const LinkLook look = kind == "green link"  ? LinkLook::Green
                          : kind == "blue link" ? LinkLook::Blue
                                                : LinkLook::None;
    QCOMPARE(entry->link, look);
    // The two flags differ for one kind: a "click label" reacts to clicks but keeps the arrow
    // cursor. A "hand label" and both links have both, a plain "label" neither.
    QCOMPARE(entry->clickable, isLabel && kind != "label");
    QCOMPARE(entry->handCursor, kind == "hand label" || kind.endsWith("link"));

    // The widget the window built from it.
    const QList<QWidget *> found = m_window->findChildren<QWidget *>(name);
    // Exactly one, because findChild() elsewhere would quietly return one of several widgets with
    // the same name.
    QCOMPARE(found.size(), 1);
    QWidget *w = found.first();
    // Checked ahead of the casts below, which pick the checks to run from the widget's real class:
    // a widget of the wrong class would otherwise slip past the checks meant for its kind.
    QVERIFY2(hasClassOf(kind, w), w->metaObject()->className());
    QCOMPARE(w->window(), m_window.get());

    // A page leaves early. QTabWidget keeps its pages in an inner stacked widget, so
    // parentWidget() is not the page control, and the tab widget sets their geometry; membership
    // and tab text are what can be compared.
    if (kind == "page") {
        auto *tabs = m_window->findChild<QTabWidget *>(parent);
        const int index = tabs->indexOf(w);
        QVERIFY(index >= 0);
        QCOMPARE(tabs->tabText(index), QString::fromUtf8(e.caption));
        return;
    }
    // An empty parent in the design stands for the window, whose object name is "Form_qvr". This
    // is stricter than the lookup above, which finds a control at any depth.
    QCOMPARE(w->parentWidget()->objectName(), parent.isEmpty() ? QStringLiteral("Form_qvr") : parent);
    QCOMPARE(w->toolTip(), QString::fromUtf8(e.hint));
    if (isLabel)
        QCOMPARE(w->cursor().shape(), entry->handCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);

    // Caption.
    if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), QString::fromUtf8(e.caption));
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(button->text(), QString::fromUtf8(e.caption));

    // Binding and entries.
    if (auto *edit = qobject_cast<DBEdit *>(w)) {
        QCOMPARE(edit->dataView()->objectName(), view);
        QCOMPARE(edit->column(), column);
    } else if (auto *memo = qobject_cast<DBMemo *>(w)) {
        // The report area is a DBMemo without a view, so null is allowed here and compared as an
        // empty name; the other bound kinds are expected to have a view.
        QCOMPARE(memo->dataView() ? memo->dataView()->objectName() : QString(), view);
        QCOMPARE(memo->column(), column);
        // One-line boxes and areas are the same class, and this flag is what separates them.
        QCOMPARE(memo->isOneLine(), kind == "one-line box");
        // A plain text edit by default takes the Tab key as a character; with this set, Tab moves
        // on to the next control instead.
        QVERIFY(memo->tabChangesFocus());
    } else if (auto *lookup = qobject_cast<DBLookupComboBox *>(w)) {
        // Two views are involved. DBLookupComboBox_bwlfz, for example, is bound to the column
        // 备忘录分组 of ADOTable_chshh but offers the rows of ADOTable_bwlfz.
        QCOMPARE(lookup->dataView()->objectName(), view);
        QCOMPARE(lookup->column(), column);
        QCOMPARE(lookup->listView()->objectName(), kListViews.value(name));
        QCOMPARE(lookup->maxVisibleItems(), 49);
    } else if (auto *combo = qobject_cast<DBComboBox *>(w)) {
        QCOMPARE(combo->dataView()->objectName(), view);
        QCOMPARE(combo->column(), column);
        // The blank first choice of the pick lists counts as an entry and holds a full-width
        // space, so an empty string in its place would not match.
        QCOMPARE(itemsOf(combo), items);
        if (kind == "search-field list")
            QCOMPARE(combo->maxVisibleItems(), 49);
    } else if (auto *grid = qobject_cast<DBGrid *>(w)) {
        QCOMPARE(grid->dataView()->objectName(), view);
        QStringList columns;
        for (int i = 0; i < grid->columnCount(); ++i)
            columns << grid->columnName(i);
        // For a grid, the entries of the design are column names, and their order is checked along
        // with their number.
        QCOMPARE(columns, items);
        // The header has a font apart from the cells: this is the window's own font, while the
        // grid itself is compared with 宋体 at 12 pixels below.
        QCOMPARE(grid->horizontalHeader()->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(grid->horizontalHeader()->font().pixelSize(), 11);
    } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        QCOMPARE(spin->value(), 31);
        // A QSpinBox starts out limited to 0 to 99, so the full int range has to have been set on
        // purpose.
        QCOMPARE(spin->minimum(), std::numeric_limits<int>::min());
        QCOMPARE(spin->maximum(), std::numeric_limits<int>::max());
    } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        // Both the widget and its bar are asked, because the bar has a focus policy of its own
        // and, being unnamed in the control table, would not show up in tabOrder().
        QCOMPARE(tabs->focusPolicy(), Qt::NoFocus);
        QCOMPARE(tabs->tabBar()->focusPolicy(), Qt::NoFocus);
    }

    // Font: the large areas share the window's area font; the rest have their designed one.
    if (kind.endsWith("area")) {
        QCOMPARE(w->font(), m_window->areaFont());
    } else if (kind != "page control") {
        // Page controls are passed over and have no designed font here. The family compared is the
        // name requested of QFont, so the check does not need that font to be installed.
        const auto [family, pixels] = designedFont(kind, parent, name);
        QCOMPARE(w->font().family(), family);
        QCOMPARE(w->font().pixelSize(), pixels);
    }
    // isVisible() would be false for each control of a window not yet shown. isHidden() tells
    // apart a child that was itself hidden, which is the report area alone.
    QCOMPARE(w->isHidden(), kind == "report area");

    // Place: as designed, where the layout at the window's size leaves it; a label is as
    // wide as its caption and as tall as its line, centred on its designed place.
    QRect expected(e.x, e.y, e.w, e.h);
    if (isLabel) {
        const int lineHeight = std::max(12, w->fontMetrics().height());
        expected =
            QRect(e.x, e.y - (lineHeight - 12) / 2, captionWidth(QString::fromUtf8(e.caption)), lineHeight);
    }
    // A control that the layout does not mention gets a Box with nothing set, and its designed
    // place stands. Tops are not taken from the layout, so y remains as designed.
    const Box box = computeLayout(m_window->width(), m_window->height()).value(name);
    if (box.left)
        expected.moveLeft(*box.left);
    // setWidth() keeps the left edge, and moveLeft() above keeps the width; setLeft() in its place
    // would have changed the width as well.
    if (box.width)
        expected.setWidth(*box.width);
    if (box.height)
        expected.setHeight(*box.height);
    // Geometry is relative to the parent widget, as the designed x and y are.
    QCOMPARE(w->geometry(), expected);
}

// The counterpart of controls(), which would never look at a row missing from kControls. Comparing
// the lists of names whole finds extra and repeated rows and also a different order.
void TestMainWindowControls::tableHoldsNoOtherControls()
{
    QStringList designed;
    for (const Expected &e : kControls)
        designed << QString::fromUtf8(e.name);
    QStringList table;
    for (const ControlRow &s : mainWindowControls())
        table << s.name;
    QCOMPARE(table, designed);
}

void TestMainWindowControls::notebookPages_data()
{
    // The notebook's id travels as an int and is cast back to NotebookId in the test.
    QTest::addColumn<int>("id");
    for (const NotebookDescriptor &nb : notebooks())
        QTest::newRow(qPrintable(nb.abbr)) << int(nb.id);
}

// Each page's typed controls are the ones its rows name, on its own tab, and its
// controller works on them.
void TestMainWindowControls::notebookPages()
{
    QFETCH(int, id);
    const NotebookDescriptor &nb = notebook(NotebookId(id));
    const MainWindowControls &c = m_window->controls();
    const NotebookPage &page = c.page(nb.id);
    // The enum value is used directly as a tab index, so the order of NotebookId and the order of
    // the tabs have to stay the same.
    QCOMPARE(c.Page->widget(id), page.page);
    // Pairs each typed pointer of the page with the name its descriptor gives, so that a pointer
    // filled from the wrong control is found by its object name.
    const std::pair<QWidget *, QString> named[] = {
        {page.page, nb.page},
        {page.grid, nb.grid},
        {page.groupSelector, nb.groupSelector},
        {page.groupPicker, nb.groupPicker},
        {page.searchFieldList, nb.searchFieldList},
        {page.searchLine, nb.searchLine},
        {page.addButton, nb.addButton},
        {page.deleteButton, nb.deleteButton},
        {page.saveButton, nb.saveButton},
    };
    for (const auto &[widget, name] : named) {
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->objectName(), name);
        // The page is skipped, being no descendant of itself. For the others this catches a
        // control with the right name that sits on another notebook's tab.
        if (widget != page.page)
            QVERIFY2(page.page->isAncestorOf(widget), qPrintable(name));
    }
    // Compares pointers, not names: the controller must use the very objects that the window and
    // the page hold.
    NotebookController *controller = m_window->notebook(nb.id);
    QCOMPARE(controller->records(), m_window->view(nb.recordView));
    QCOMPARE(controller->grid(), page.grid);
    QCOMPARE(controller->groupSelector(), page.groupSelector);
}

// The resize layout reaches its controls through the builder's names: every name it
// sets must be a control the window has, or that control would silently stay put.
void TestMainWindowControls::layoutNamesAreBuiltControls()
{
    const QHash<QString, QWidget *> &built = m_window->controls().byName;
    // computeLayout() takes plain numbers, so small and large windows can be tried without
    // resizing the shared one. Several sizes are used in case a name is set at some sizes and not
    // at others.
    for (const QSize size : {QSize(498, 309), QSize(739, 500), QSize(965, 736), QSize(1600, 1000)}) {
        const QHash<QString, Box> layout = computeLayout(size.width(), size.height());
        for (auto it = layout.cbegin(); it != layout.cend(); ++it) {
            // A key may address a column inside a grid: "DBGrid_txl_bg/1" is cut at the slash to
            // "DBGrid_txl_bg". A key without a slash comes through whole.
            const QString name = it.key().section(QLatin1Char('/'), 0, 0);
            // value() gives null for a name that was not built, which fails here with the name as
            // the message, before it is used on the next line.
            QVERIFY2(built.value(name), qPrintable(name));
            QCOMPARE(built.value(name)->objectName(), name);
        }
    }
}

void TestMainWindowControls::gridColumns()
{
    // Each column becomes a list of four texts, such as "DBGrid_bwl_bg", "日期", "63", "日期", so that
    // both sides can be compared with a single QCOMPARE.
    QList<QStringList> expected;
    for (const ExpectedColumn &c : kColumns)
        expected << QStringList{c.grid, c.column, QString::number(c.width), QString::fromUtf8(c.title)};
    QList<QStringList> actual;
    // The leading colons are needed: inside this class the plain name means the test slot, which
    // hides the program's function.
    for (const GridColumnRow &c : ::gridColumns())
        actual << QStringList{c.grid, c.column, QString::number(c.width), c.title};
    QCOMPARE(actual, expected);
}

void TestMainWindowControls::window()
{
    QCOMPARE(m_window->objectName(), QStringLiteral("Form_qvr"));
    // Constructing the window must not show it; the rest of this class relies on that.
    QVERIFY(m_window->isHidden());
    // The caption gets its date at the first paint.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("DunmoQelvar 2.0"));
    QCOMPARE(m_window->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(m_window->font().pixelSize(), 11);
    QCOMPARE(m_window->frameGeometry().topLeft(), QPoint(241, 94));
    // The window has a menu object all the same, which hiddenMenu() examines; it must not appear
    // as a bar.
    QVERIFY(m_window->findChildren<QMenuBar *>().isEmpty());
    // A fresh data file shows the Contacts page on its 个人 page.
    QCOMPARE(m_window->findChild<QTabWidget *>("Page")->currentIndex(), 1);
    QCOMPARE(m_window->findChild<QTabWidget *>("PageControl_txl")->currentIndex(), 0);
}

// Compares the complete focus chain, with the pages that are not current and the hidden report
// area included. Labels, pages and page controls are absent because they do not take focus by Tab.
void TestMainWindowControls::tabOrder()
{
    const QStringList expected = {
        // 备忘录
        "DBLookupComboBox_bwlfz", "Button_bwlzj", "Button_bwlshch", "Button_bwlbc", "SpinEdit_bwltsh",
        "DBLookupComboBox_bwlzhdfz", "DBComboBox_bwlsszd", "DBEdit_bwl_ssnr", "DBGrid_bwl_bg",
        "DBMemo_bwl_nr",
        // 通讯录 and its inner pages
        "DBLookupComboBox_txlfz", "Button_txlzj", "Button_txlshch", "Button_txlbc",
        "DBLookupComboBox_txlzhdfz", "DBComboBox_txlsszd", "DBEdit_txl_ssnr", "DBGrid_txl_bg",
        // 个人: 姓名, 生日, 性别, 血型, 婚否, 手机, 学历, 专业, 学校, 腾讯, 主页, 空间, 电邮, the report
        // area, 其它
        "DBMemo_gr_xm", "DBMemo_gr_shr", "DBComboBox_gr_xb", "DBComboBox_gr_xx", "DBComboBox_gr_hf",
        "DBMemo_gr_shj", "DBComboBox_gr_xl", "DBMemo_gr_zhy", "DBMemo_gr_yx", "DBMemo_gr_tx",
        "DBMemo_gr_site", "DBMemo_gr_kj", "DBMemo_gr_dy", "Memo_gr_shr", "DBMemo_gr_qt",
        // 家庭
        "DBMemo_jt_dh", "DBMemo_jt_dzh", "DBMemo_jt_yb", "DBMemo_jt_qt",
        // 公司
        "DBMemo_gs_mch", "DBMemo_gs_dh", "DBMemo_gs_zhy", "DBMemo_gs_dy", "DBMemo_gs_chzh", "DBMemo_gs_dzh",
        "DBMemo_gs_yb", "DBMemo_gs_qt",
        // 葵花宝典
        "DBLookupComboBox_khbdfz", "Button_khbdzj", "Button_khbdshch", "Button_khbdbc",
        "DBLookupComboBox_khbdzhdfz", "DBComboBox_khbdsszd", "DBEdit_khbd_ssnr", "DBGrid_khbd_bg",
        "DBMemo_khbd_nr",
        // 网站收藏: the address box before the grid
        "DBLookupComboBox_sitesfz", "Button_siteszj", "Button_sitesshch", "Button_sitesbc",
        "DBLookupComboBox_siteszhdfz", "DBComboBox_sitessszd", "DBEdit_sites_ssnr", "DBMemo_sites_wzh",
        "DBGrid_sites_bg", "DBMemo_sites_nr",
        // then the top row
        "CheckBox_zdhh", "CheckBox_qm", "Button_fz", "Button_zt", "Button_ys", "Button_yh", "Button_mm",
        "Button_lk", "Button_gy", "Button_tch"};
    // A new control that takes Tab focus has to be entered in the list above at its place in the
    // chain, or this comparison fails.
    QCOMPARE(focusChain(m_window.get()), expected);
}

// Covers a menu that is kept for its two actions and their shortcuts. As no menu bar holds it, the
// actions must also belong to the window for their keys to work.
void TestMainWindowControls::hiddenMenu()
{
    auto *menu = m_window->findChild<QMenu *>("menu");
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("菜单"));
    QVERIFY(menu->isHidden());

    auto *save = m_window->findChild<QAction *>("menu_bc");
    auto *selectAll = m_window->findChild<QAction *>("menu_qx");
    QVERIFY(save && selectAll);
    // The outer parentheses are required, since the preprocessor would take the comma inside the
    // braces as one between macro arguments.
    QCOMPARE(menu->actions(), (QList<QAction *>{save, selectAll}));
    QCOMPARE(save->text(), QStringLiteral("保存"));
    QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(selectAll->text(), QStringLiteral("全选"));
    QCOMPARE(selectAll->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    // Both shortcuts work anywhere in the window.
    QVERIFY(m_window->actions().contains(save));
    QVERIFY(m_window->actions().contains(selectAll));
    // With this context a shortcut fires while its window is the active one, whichever control
    // inside has the focus.
    QCOMPARE(save->shortcutContext(), Qt::WindowShortcut);
    QCOMPARE(selectAll->shortcutContext(), Qt::WindowShortcut);
}

// Names and texts run in parallel, one entry for each action in menu order. A separator would
// count as an action with an empty name and text, so none of the three menus may contain one.
void TestMainWindowControls::popupMenus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("葵花宝典") << "PopupMenu_khbdshchbt"
                              << QStringList{"khbdshchbt", "shchtxt", "khbd_fzhdjqb"}
                              << QStringList{"生成标题", "生成txt文件", "复制到剪切板"};
    QTest::newRow("网站收藏") << "PopupMenu_wzhshc"
                              << QStringList{"wzhshc_dakai", "menuitem_shcj", "wzhshc_tjshcj"}
                              << QStringList{"打开网站", "是否生成收藏夹", "添加到收藏夹"};
    // The hidden menu takes part too, which holds it to the same font as the popup menus.
    QTest::newRow("hidden menu") << "menu" << QStringList{"menu_bc", "menu_qx"}
                                 << QStringList{"保存", "全选"};
}

void TestMainWindowControls::popupMenus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, names);
    QFETCH(QStringList, texts);
    auto *m = m_window->findChild<QMenu *>(menu);
    QVERIFY(m);
    QStringList actualNames, actualTexts;
    for (QAction *a : m->actions()) {
        actualNames << a->objectName();
        actualTexts << a->text();
    }
    QCOMPARE(actualNames, names);
    QCOMPARE(actualTexts, texts);
    // Works both ways: the action must be present in the 网站收藏 menu and absent from the other two.
    // The search covers the menu's own children, so it must be parented to the menu.
    QCOMPARE(m->findChild<QAction *>("menuitem_shcj") != nullptr, menu == "PopupMenu_wzhshc");
    if (auto *flag = m->findChild<QAction *>("menuitem_shcj"))
        QVERIFY(flag->isCheckable());

    // Every menu is drawn in the flat style: 宋体 12 px.
    m->ensurePolished();
    // A widget receives the changes its style makes when it is polished, normally at its first
    // showing. These menus are not shown here, so polishing has to come before the font is read.
    QCOMPARE(m->font().family(), QStringLiteral("宋体"));
    QCOMPARE(m->font().pixelSize(), 12);
}

void TestMainWindowControls::textsFit_data()
{
    QTest::addColumn<QString>("control");
    // Counts from 0 in display order: column 0 of DBGrid_bwl_bg is 日期, and column 2 of
    // DBGrid_txl_bg is 手机.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // Columns and boxes sized for a date, a mobile number, a telephone number or a postcode
    // show it whole (column −1: a one-line box).
    QTest::newRow("memo date") << "DBGrid_bwl_bg" << 0 << "2026-12-16";
    QTest::newRow("contact mobile") << "DBGrid_txl_bg" << 2 << "13912345678";
    QTest::newRow("birthday") << "DBMemo_gr_shr" << -1 << "1985-07-20";
    QTest::newRow("home telephone") << "DBMemo_jt_dh" << -1 << "010-12345678";
    QTest::newRow("home postcode") << "DBMemo_jt_yb" << -1 << "100080";
}

// Measures the sample text in the control's own font and compares it with the width left after
// frames, margins and caret. The result therefore depends on the fonts and style of the machine
// that runs it.
void TestMainWindowControls::textsFit()
{
    QFETCH(QString, control);
    QFETCH(int, column);
    QFETCH(QString, text);
    QWidget *w = m_window->findChild<QWidget *>(control);
    QVERIFY(w);
    // Comes before the font is measured, as polishing may still change it.
    w->ensurePolished();
    const int needed = QFontMetrics(w->font()).horizontalAdvance(text);
    int room = 0;
    if (auto *grid = qobject_cast<DBGrid *>(w)) {
        // A cell loses its grid line and the item view's text margin at either side.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        // If the style's metric were 1, the margin would be 2, and a column 63 pixels wide would
        // leave 63 - 1 - 4 = 58 for the text.
        room = grid->columnWidth(column) - 1 - 2 * margin;
    } else {
        auto *memo = qobject_cast<DBMemo *>(w);
        // Anything that is neither a grid nor a DBMemo stops here instead of being used through a
        // null pointer.
        QVERIFY(memo);
        // A hidden box lays out its viewport at its next resize event.
        QResizeEvent resize(memo->size(), memo->size());
        // sendEvent() delivers at once, so the viewport has its width when the next statement
        // reads it. Old and new size are equal, so the box itself is not resized. With a viewport
        // of 74, a document margin of 4 and a caret of 1, the room would be 74 - 8 - 1 = 65.
        QApplication::sendEvent(memo, &resize);
        // The caret stands after the last character.
        room = memo->viewport()->width() - 2 * int(memo->document()->documentMargin()) - memo->cursorWidth();
    }
    // A text that fills the room exactly still fits. The message gives both widths, so a failure
    // shows how many pixels are lacking.
    QVERIFY2(needed <= room,
             qPrintable(QStringLiteral("%1 needs %2 px, has %3").arg(text).arg(needed).arg(room)));
}

// Supplies main() with the application object that widgets need. The generated file included after
// it is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowControls)
#include "tst_main_window_controls.moc"
