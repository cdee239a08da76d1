#include "ui/controls.h"

#include "notebooks/notebook.h"

namespace {

using K = ControlKind;

// A label becomes clickable through its cursor: either a link look or hand sets handCursor, and
// clickable copies it. The 天数 label relies on this, passing LinkLook::None with hand set to true.
ControlSpec label(const char *name, const char *parent, const char *caption, int x, int y,
                  const char *hint = "", LinkLook link = LinkLook::None, bool hand = false)
{
    ControlSpec s;
    s.name = QString::fromUtf8(name);
    s.kind = K::Label;
    s.parent = QString::fromUtf8(parent);
    s.caption = QString::fromUtf8(caption);
    s.hint = QString::fromUtf8(hint);
    s.x = x;
    s.y = y;
    s.link = link;
    s.handCursor = hand || link != LinkLook::None;
    s.clickable = s.handCursor;
    return s;
}

// A label that runs a command but keeps the ordinary cursor and look.
ControlSpec plainClickLabel(const char *name, const char *parent, const char *caption, int x, int y,
                            const char *hint)
{
    ControlSpec s = label(name, parent, caption, x, y, hint);
    s.clickable = true;
    return s;
}

ControlSpec link(const char *name, const char *parent, const char *caption, int x, int y, const char *hint,
                 LinkLook look)
{
    // Passing true for hand keeps the label clickable even if look were LinkLook::None.
    return label(name, parent, caption, x, y, hint, look, true);
}

ControlSpec control(const char *name, K kind, const char *parent, int x, int y, int w, int h)
{
    ControlSpec s;
    s.name = QString::fromUtf8(name);
    s.kind = kind;
    s.parent = QString::fromUtf8(parent);
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    return s;
}

ControlSpec button(const char *name, const char *parent, const char *caption, int x, int y, int w, int h,
                   const char *hint = "")
{
    ControlSpec s = control(name, K::Button, parent, x, y, w, h);
    s.caption = QString::fromUtf8(caption);
    s.hint = QString::fromUtf8(hint);
    return s;
}

// Ties a control to one column of a named view. Both names are stored as plain text and not
// checked here, so a misspelt one shows up only where the spec is used.
ControlSpec bound(const char *name, K kind, const char *parent, int x, int y, int w, int h, const char *view,
                  const char *column, FontRole font = FontRole::Default)
{
    ControlSpec s = control(name, kind, parent, x, y, w, h);
    s.view = QString::fromUtf8(view);
    s.column = QString::fromUtf8(column);
    s.font = font;
    return s;
}

// For a box whose choices are rows of another view: view and column say where the chosen value
// belongs, list says where the choices come from.
ControlSpec lookup(const char *name, K kind, const char *parent, int x, int y, int w, int h, const char *view,
                   const char *column, const char *list)
{
    ControlSpec s = bound(name, kind, parent, x, y, w, h, view, column);
    s.listView = QString::fromUtf8(list);
    return s;
}

// The counterpart of lookup() for choices that are fixed in the program: it fills items and leaves
// listView alone.
ControlSpec pick(const char *name, K kind, const char *parent, int x, int y, int w, int h, const char *view,
                 const char *column, const QStringList &items, FontRole font = FontRole::Default)
{
    ControlSpec s = bound(name, kind, parent, x, y, w, h, view, column, font);
    s.items = items;
    return s;
}

ControlSpec box(const char *name, const char *parent, int x, int y, int w, int h, const char *column)
{
    return bound(name, K::OneLineBox, parent, x, y, w, h, "ADOTable_txl", column, FontRole::BoxLarge);
}

ControlSpec area(const char *name, const char *parent, int x, int y, int w, int h, const char *view,
                 const char *column)
{
    return bound(name, K::LargeArea, parent, x, y, w, h, view, column, FontRole::LargeArea);
}

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('|'));
}

// The places of a notebook page's tool row and grid; every page has the same chain of
// controls, named after its notebook.
struct ToolRow {
    const char *page;
    const char *searchLabel; // named irregularly on the Memos page
    int selectorW, buttonX, buttonW, pickerLabelX, pickerX, pickerW, searchLabelX, fieldX, fieldW, includesX,
        lineX, lineW, gridW, gridH;
};

void addToolRow(QList<ControlSpec> &c, const NotebookDescriptor &nb, const ToolRow &r,
                const QList<ControlSpec> &afterButtons = {})
{
    const QByteArray a = nb.abbr.toUtf8();
    const QByteArray selector = nb.groupSelector.toUtf8(), picker = nb.groupPicker.toUtf8();
    const QByteArray fieldList = nb.searchFieldList.toUtf8(), line = nb.searchLine.toUtf8();
    const QByteArray grid = nb.grid.toUtf8(), records = nb.recordView.toUtf8();
    const QByteArray group = nb.settingsGroup().toUtf8(), field = nb.settingsSearchField().toUtf8();
    const QByteArray text = nb.settingsSearchText().toUtf8();
    const QByteArray selectorList = nb.selectorList.toUtf8(), pickerList = nb.pickerList.toUtf8();
    const QByteArray groupLabel = "Label_" + a + "_fz", pickerLabel = "Label_" + a + "zhd";
    const QByteArray includesLabel = "Label_" + a + "bh";
    const QByteArray add = nb.addButton.toUtf8(), remove = nb.deleteButton.toUtf8(),
                     save = nb.saveButton.toUtf8();
    c << label(groupLabel, r.page, "分组", 6, 5)
      << lookup(selector, K::GroupSelector, r.page, 32, 2, r.selectorW, 20, "ADOTable_chshh", group,
                selectorList)
      << button(add, r.page, "增加", r.buttonX, 0, r.buttonW, 23)
      << button(remove, r.page, "删除", r.buttonX + r.buttonW + 1, 0, r.buttonW, 23)
      << button(save, r.page, "保存", r.buttonX + 2 * (r.buttonW + 1), 0, r.buttonW, 23);
    c << afterButtons;
    c << label(pickerLabel, r.page, "分组", r.pickerLabelX, 5)
      << lookup(picker, K::GroupPicker, r.page, r.pickerX, 2, r.pickerW, 20, records, "分组", pickerList)
      << label(r.searchLabel, r.page, "搜索", r.searchLabelX, 5);
    ControlSpec list =
        bound(fieldList, K::SearchFieldList, r.page, r.fieldX, 1, r.fieldW, 20, "ADOTable_chshh", field);
    list.items = nb.searchItems;
    c << list << label(includesLabel, r.page, "包含", r.includesX, 5)
      << bound(line, K::SearchLine, r.page, r.lineX, 2, r.lineW, 20, "ADOTable_chshh", text)
      << bound(grid, K::Grid, r.page, -1, 26, r.gridW, r.gridH, records, "");
}

QList<ControlSpec> makeControls()
{
    QList<ControlSpec> c;
    // Top row, on the window itself.
    ControlSpec zdhh = control("CheckBox_zdhh", K::CheckBox, "", 444, 6, 69, 13);
    zdhh.caption = QStringLiteral("自动换行");
    c << zdhh;
    ControlSpec qm = control("CheckBox_qm", K::CheckBox, "", 520, 6, 58, 13);
    qm.caption = QStringLiteral("最前面");
    qm.hint = QStringLiteral("使窗口保持在最前面");
    c << qm;
    c << button("Button_fz", "", "分组", 580, 1, 43, 21, "设置分组")
      << button("Button_zt", "", "字体", 624, 1, 43, 21, "设置字体")
      << button("Button_ys", "", "压缩", 668, 1, 43, 21, "压缩数据文件")
      << button("Button_yh", "", "用户", 712, 1, 43, 21, "修改用户名")
      << button("Button_mm", "", "密码", 756, 1, 43, 21, "修改密码")
      << button("Button_lk", "", "离开", 800, 1, 43, 21, "马上回来")
      << button("Button_gy", "", "关于", 844, 1, 43, 21, "关于Qelvar")
      << button("Button_tch", "", "退出", 888, 1, 43, 21, "退出系统");

    c << control("Page", K::PageControl, "", 1, 4, 935, 697);
    for (auto [name, caption] :
         {std::pair{"TabSheet_bwl", "备忘录"}, std::pair{"TabSheet_txl", "通讯录"},
          std::pair{"TabSheet_khbd", "葵花宝典"}, std::pair{"TabSheet_wzhshc", "网站收藏"}}) {
        ControlSpec s = control(name, K::TabSheet, "Page", 0, 0, -1, -1);
        s.caption = QString::fromUtf8(caption);
        c << s;
    }

    // 备忘录
    addToolRow(
        c, notebook(NotebookId::Memos),
        {"TabSheet_bwl", "Label_bwlss", 92, 126, 46, 360, 386, 91, 487, 513, 60, 576, 603, 138, 352, 643},
        {label("Label_bwl_tsh", "TabSheet_bwl", "天数", 275, 5, "用模板生成", LinkLook::None, true),
         control("SpinEdit_bwltsh", K::SpinEdit, "TabSheet_bwl", 302, 1, 49, 21)});
    c << area("DBMemo_bwl_nr", "TabSheet_bwl", 362, 26, 563, 634, "ADOTable_bwl", "内容");

    // 通讯录
    addToolRow(
        c, notebook(NotebookId::Contacts),
        {"TabSheet_txl", "Label_txl_ss", 100, 134, 53, 304, 330, 105, 446, 474, 72, 549, 576, 134, 295, 634});
    c << control("PageControl_txl", K::PageControl, "TabSheet_txl", 297, 25, 627, 645);
    for (auto [name, caption] : {std::pair{"TabSheet_gr", "个人"}, std::pair{"TabSheet_jt", "家庭"},
                                 std::pair{"TabSheetgs", "公司"}}) {
        ControlSpec s = control(name, K::TabSheet, "PageControl_txl", 0, 0, -1, -1);
        s.caption = QString::fromUtf8(caption);
        c << s;
    }

    // 个人
    const char *gr = "TabSheet_gr";
    c << link("Label_gr_xm", gr, "姓名", 5, 5, "生成常用信息", LinkLook::Green)
      << box("DBMemo_gr_xm", gr, 33, 1, 78, 21, "姓名") << label("Label_gr_xb", gr, "性别", 230, 5)
      << pick("DBComboBox_gr_xb", K::PickList, gr, 260, 0, 36, 22, "ADOTable_txl", "性别", words("　|男|女"),
              FontRole::BoxLarge)
      << label("Label_gr_xx", gr, "血型", 301, 5)
      << pick("DBComboBox_gr_xx", K::PickList, gr, 333, 0, 40, 22, "ADOTable_txl", "血型",
              words("　|A|B|O|AB|RH"), FontRole::BoxLarge)
      << label("Label_gr_hf", gr, "婚否", 376, 5)
      << pick("DBComboBox_gr_hf", K::PickList, gr, 406, 0, 42, 22, "ADOTable_txl", "婚否",
              words("　|未婚|已婚|离异|丧偶"), FontRole::BoxLarge)
      << link("Label_gr_shr", gr, "生日", 5, 31, "查看三节律", LinkLook::Green)
      << box("DBMemo_gr_shr", gr, 33, 27, 78, 21, "生日") << label("Label_gr_shj", gr, "手机", 245, 31)
      << box("DBMemo_gr_shj", gr, 261, 27, 107, 21, "手机") << label("Label_gr_tx", gr, "腾讯", 463, 31)
      << box("DBMemo_gr_tx", gr, 493, 27, 107, 21, "腾讯") << label("Label_gr_xl", gr, "学历", 5, 57)
      << pick("DBComboBox_gr_xl", K::PickList, gr, 33, 52, 78, 22, "ADOTable_txl", "学历",
              words("　|小学|初中|高中|高职|中专|大专|本科|硕士|博士"), FontRole::BoxLarge)
      << label("Label_gr_zhy", gr, "专业", 106, 57) << box("DBMemo_gr_zhy", gr, 136, 53, 131, 21, "专业")
      << label("Label_gr_yx", gr, "学校", 274, 57) << box("DBMemo_gr_yx", gr, 304, 53, 131, 21, "学校")
      << link("Label_gr_site", gr, "主页", 5, 83, "访问个人主页", LinkLook::Blue)
      << box("DBMemo_gr_site", gr, 33, 79, 182, 21, "主页")
      << link("Label_gr_kj", gr, "空间", 225, 83, "访问个人空间", LinkLook::Blue)
      << box("DBMemo_gr_kj", gr, 255, 79, 182, 21, "空间")
      << link("Label_gr_dy", gr, "电邮", 448, 83, "给个人邮箱发邮件", LinkLook::Blue)
      << box("DBMemo_gr_dy", gr, 478, 79, 131, 21, "电邮")
      << area("DBMemo_gr_qt", gr, 0, 104, 618, 294, "ADOTable_txl", "其它");
    ControlSpec report = control("Memo_gr_shr", K::ReportArea, gr, 0, 104, 619, 482);
    report.font = FontRole::LargeArea;
    c << report;

    // 家庭
    const char *jt = "TabSheet_jt";
    c << plainClickLabel("Label_jt_dh", jt, "电话", 5, 5, "复制家庭信息")
      << box("DBMemo_jt_dh", jt, 35, 1, 92, 21, "电话") << label("Label_jt_dzh", jt, "地址", 172, 5)
      << box("DBMemo_jt_dzh", jt, 202, 1, 302, 21, "地址") << label("Label_jt_yb", jt, "邮编", 511, 5)
      << box("DBMemo_jt_yb", jt, 541, 1, 50, 21, "邮编")
      << area("DBMemo_jt_qt", jt, 0, 27, 618, 590, "ADOTable_txl", "家庭其它");

    // 公司
    const char *gs = "TabSheetgs";
    c << plainClickLabel("Label_gs_mch", gs, "名称", 5, 5, "复制公司信息")
      << box("DBMemo_gs_mch", gs, 35, 1, 121, 21, "公司") << label("Label_gs_dh", gs, "电话", 243, 5)
      << box("DBMemo_gs_dh", gs, 273, 1, 123, 21, "公司电话")
      << link("Label_gs_zhy", gs, "主页", 5, 31, "访问公司主页", LinkLook::Blue)
      << box("DBMemo_gs_zhy", gs, 35, 27, 121, 21, "公司主页")
      << link("Label_gs_dy", gs, "邮箱", 199, 31, "给公司邮箱发邮件", LinkLook::Blue)
      << box("DBMemo_gs_dy", gs, 229, 27, 155, 21, "公司电邮") << label("Label_gs_chzh", gs, "传真", 431, 31)
      << box("DBMemo_gs_chzh", gs, 461, 27, 121, 21, "传真") << label("Label_gs_dzh", gs, "地址", 5, 57)
      << box("DBMemo_gs_dzh", gs, 35, 53, 321, 21, "公司地址") << label("Label_gs_yb", gs, "邮编", 431, 57)
      << box("DBMemo_gs_yb", gs, 461, 53, 121, 21, "公司邮编")
      << area("DBMemo_gs_qt", gs, 0, 79, 619, 538, "ADOTable_txl", "公司其它");

    // 葵花宝典
    const char *kh = "TabSheet_khbd";
    addToolRow(c, notebook(NotebookId::Tips),
               {kh, "Label_khbd_ss", 118, 154, 44, 298, 325, 118, 454, 480, 48, 531, 558, 131, 288, 634});
    c << area("DBMemo_khbd_nr", kh, 290, 26, 631, 634, "ADOTable_khbd", "内容");

    // 网站收藏
    const char *st = "TabSheet_wzhshc";
    addToolRow(c, notebook(NotebookId::Sites),
               {st, "Label_sites_ss", 96, 131, 53, 303, 330, 95, 436, 462, 48, 513, 539, 156, 292, 634});
    c << link("Label_sites_wzh", st, "网址", 299, 29, "访问网站", LinkLook::Blue)
      << bound("DBMemo_sites_wzh", K::OneLineBox, st, 327, 25, 593, 21, "ADOTable_sites", "网址",
               FontRole::BoxLarge)
      << area("DBMemo_sites_nr", st, 296, 51, 628, 610, "ADOTable_sites", "备注");
    return c;
}

} // namespace

const QList<ControlSpec> &mainWindowControls()
{
    // The list is const and lives until the program ends, so references and pointers to its
    // entries stay valid.
    static const QList<ControlSpec> controls = makeControls();
    return controls;
}

const QList<GridColumnSpec> &gridColumns()
{
    static const QList<GridColumnSpec> columns = {
        {QStringLiteral("DBGrid_bwl_bg"), QStringLiteral("日期"), 63, QStringLiteral("日期")},
        {QStringLiteral("DBGrid_bwl_bg"), QStringLiteral("标题"), 197, QStringLiteral("标题")},
        {QStringLiteral("DBGrid_txl_bg"), QStringLiteral("姓名"), 65, QStringLiteral("姓名")},
        {QStringLiteral("DBGrid_txl_bg"), QStringLiteral("备注"), 119, QStringLiteral("备注")},
        {QStringLiteral("DBGrid_txl_bg"), QStringLiteral("手机"), 74, QStringLiteral("手机")},
        {QStringLiteral("DBGrid_khbd_bg"), QStringLiteral("标题"), 253, QStringLiteral("标题 ▲")},
        {QStringLiteral("DBGrid_sites_bg"), QStringLiteral("网站"), 257, QStringLiteral("网站 ▲")},
    };
    return columns;
}

const QStringList &largeTextAreas()
{
    static const QStringList names = {"DBMemo_bwl_nr", "Memo_gr_shr",    "DBMemo_gr_qt",   "DBMemo_jt_qt",
                                      "DBMemo_gs_qt",  "DBMemo_khbd_nr", "DBMemo_sites_nr"};
    return names;
}

const QStringList &selectAllOnDoubleClick()
{
    static const QStringList names = {
        "DBEdit_bwl_ssnr", "DBEdit_txl_ssnr", "DBEdit_khbd_ssnr", "DBEdit_sites_ssnr", "DBMemo_bwl_nr",
        "DBMemo_gr_qt",    "DBMemo_jt_qt",    "DBMemo_gs_qt",     "DBMemo_khbd_nr",    "DBMemo_sites_nr",
        "DBMemo_gr_xm",    "DBMemo_gr_shr",   "DBMemo_gr_shj",    "DBMemo_gr_tx",      "DBMemo_gr_zhy",
        "DBMemo_gr_yx",    "DBMemo_gr_site",  "DBMemo_gr_dy",     "DBMemo_jt_dh",      "DBMemo_jt_dzh",
        "DBMemo_jt_yb",    "DBMemo_gs_mch",   "DBMemo_gs_dh",     "DBMemo_gs_zhy",     "DBMemo_gs_dy",
        "DBMemo_gs_chzh",  "DBMemo_gs_dzh",   "DBMemo_gs_yb",     "DBMemo_sites_wzh"};
    return names;
}

const QStringList &tabOrder()
{
    static const QStringList names = {
        // 备忘录
        "DBLookupComboBox_bwlfz", "Button_bwlzj", "Button_bwlshch", "Button_bwlbc", "SpinEdit_bwltsh",
        "DBLookupComboBox_bwlzhdfz", "DBComboBox_bwlsszd", "DBEdit_bwl_ssnr", "DBGrid_bwl_bg",
        "DBMemo_bwl_nr",
        // 通讯录, then its inner pages 个人, 家庭, 公司
        "DBLookupComboBox_txlfz", "Button_txlzj", "Button_txlshch", "Button_txlbc",
        "DBLookupComboBox_txlzhdfz", "DBComboBox_txlsszd", "DBEdit_txl_ssnr", "DBGrid_txl_bg", "DBMemo_gr_xm",
        "DBMemo_gr_shr", "DBComboBox_gr_xb", "DBComboBox_gr_xx", "DBComboBox_gr_hf", "DBMemo_gr_shj",
        "DBComboBox_gr_xl", "DBMemo_gr_zhy", "DBMemo_gr_yx", "DBMemo_gr_tx", "DBMemo_gr_site", "DBMemo_gr_kj",
        "DBMemo_gr_dy", "Memo_gr_shr", "DBMemo_gr_qt", "DBMemo_jt_dh", "DBMemo_jt_dzh", "DBMemo_jt_yb",
        "DBMemo_jt_qt", "DBMemo_gs_mch", "DBMemo_gs_dh", "DBMemo_gs_zhy", "DBMemo_gs_dy", "DBMemo_gs_chzh",
        "DBMemo_gs_dzh", "DBMemo_gs_yb", "DBMemo_gs_qt",
        // 葵花宝典
        "DBLookupComboBox_khbdfz", "Button_khbdzj", "Button_khbdshch", "Button_khbdbc",
        "DBLookupComboBox_khbdzhdfz", "DBComboBox_khbdsszd", "DBEdit_khbd_ssnr", "DBGrid_khbd_bg",
        "DBMemo_khbd_nr",
        // 网站收藏: the address box comes before the grid
        "DBLookupComboBox_sitesfz", "Button_siteszj", "Button_sitesshch", "Button_sitesbc",
        "DBLookupComboBox_siteszhdfz", "DBComboBox_sitessszd", "DBEdit_sites_ssnr", "DBMemo_sites_wzh",
        "DBGrid_sites_bg", "DBMemo_sites_nr",
        // The top row
        "CheckBox_zdhh", "CheckBox_qm", "Button_fz", "Button_zt", "Button_ys", "Button_yh", "Button_mm",
        "Button_lk", "Button_gy", "Button_tch"};
    return names;
}
