#include "ui/controls.h"

namespace {

using K = ControlKind;

ControlSpec label(const char *name, const char *parent, const char *caption, int x, int y, const char *hint = "",
                  LinkLook link = LinkLook::None, bool hand = false)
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

ControlSpec bound(const char *name, K kind, const char *parent, int x, int y, int w, int h, const char *view,
                  const char *column, FontRole font = FontRole::Default)
{
    ControlSpec s = control(name, kind, parent, x, y, w, h);
    s.view = QString::fromUtf8(view);
    s.column = QString::fromUtf8(column);
    s.font = font;
    return s;
}

ControlSpec lookup(const char *name, K kind, const char *parent, int x, int y, int w, int h, const char *view,
                   const char *column, const char *list)
{
    ControlSpec s = bound(name, kind, parent, x, y, w, h, view, column);
    s.listView = QString::fromUtf8(list);
    return s;
}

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
    c << button("Button_fz", "", "分组", 580, 1, 43, 21, "设置分组") << button("Button_zt", "", "字体", 624, 1, 43, 21, "设置字体")
      << button("Button_ys", "", "压缩", 668, 1, 43, 21, "压缩数据文件")
      << button("Button_yh", "", "用户", 712, 1, 43, 21, "修改用户名") << button("Button_mm", "", "密码", 756, 1, 43, 21, "修改密码")
      << button("Button_lk", "", "离开", 800, 1, 43, 21, "马上回来") << button("Button_gy", "", "关于", 844, 1, 43, 21, "关于Qelvar")
      << button("Button_tch", "", "退出", 888, 1, 43, 21, "退出系统");

    c << control("Page", K::PageControl, "", 1, 4, 935, 697);
    for (auto [name, caption] : {std::pair{"TabSheet_bwl", "备忘录"}, std::pair{"TabSheet_txl", "通讯录"},
                                 std::pair{"TabSheet_khbd", "葵花宝典"}, std::pair{"TabSheet_wzhshc", "网站收藏"}}) {
        ControlSpec s = control(name, K::TabSheet, "Page", 0, 0, -1, -1);
        s.caption = QString::fromUtf8(caption);
        c << s;
    }

    // 备忘录
    c << label("Label_bwl_fz", "TabSheet_bwl", "分组", 6, 5)
      << lookup("DBLookupComboBox_bwlfz", K::GroupSelector, "TabSheet_bwl", 32, 2, 92, 20, "ADOTable_chshh", "备忘录分组",
                "ADOTable_bwlfz")
      << button("Button_bwlzj", "TabSheet_bwl", "增加", 126, 0, 46, 23)
      << button("Button_bwlshch", "TabSheet_bwl", "删除", 173, 0, 46, 23)
      << button("Button_bwlbc", "TabSheet_bwl", "保存", 220, 0, 46, 23)
      << label("Label_bwl_tsh", "TabSheet_bwl", "天数", 275, 5, "用模板生成", LinkLook::None, true)
      << control("SpinEdit_bwltsh", K::SpinEdit, "TabSheet_bwl", 302, 1, 49, 21)
      << label("Label_bwlzhd", "TabSheet_bwl", "分组", 360, 5)
      << lookup("DBLookupComboBox_bwlzhdfz", K::GroupPicker, "TabSheet_bwl", 386, 2, 91, 20, "ADOTable_bwl", "分组",
                "ADOTable_bwlzhdfz")
      << label("Label_bwlss", "TabSheet_bwl", "搜索", 487, 5)
      << pick("DBComboBox_bwlsszd", K::SearchFieldList, "TabSheet_bwl", 513, 1, 60, 20, "ADOTable_chshh", "备忘录搜索字段",
              words("标题|内容|综合"))
      << label("Label_bwlbh", "TabSheet_bwl", "包含", 576, 5)
      << bound("DBEdit_bwl_ssnr", K::SearchLine, "TabSheet_bwl", 603, 2, 138, 20, "ADOTable_chshh", "备忘录搜索内容")
      << bound("DBGrid_bwl_bg", K::Grid, "TabSheet_bwl", -1, 26, 352, 643, "ADOTable_bwl", "")
      << area("DBMemo_bwl_nr", "TabSheet_bwl", 362, 26, 563, 634, "ADOTable_bwl", "内容");

    // 通讯录
    c << label("Label_txl_fz", "TabSheet_txl", "分组", 6, 5)
      << lookup("DBLookupComboBox_txlfz", K::GroupSelector, "TabSheet_txl", 32, 2, 100, 20, "ADOTable_chshh", "通讯录分组",
                "ADOTable_txlfz")
      << button("Button_txlzj", "TabSheet_txl", "增加", 134, 0, 53, 23)
      << button("Button_txlshch", "TabSheet_txl", "删除", 188, 0, 53, 23)
      << button("Button_txlbc", "TabSheet_txl", "保存", 242, 0, 53, 23)
      << label("Label_txlzhd", "TabSheet_txl", "分组", 304, 5)
      << lookup("DBLookupComboBox_txlzhdfz", K::GroupPicker, "TabSheet_txl", 330, 2, 105, 20, "ADOTable_txl", "分组",
                "ADOTable_txlzhdfz")
      << label("Label_txl_ss", "TabSheet_txl", "搜索", 446, 5)
      << pick("DBComboBox_txlsszd", K::SearchFieldList, "TabSheet_txl", 474, 1, 72, 20, "ADOTable_chshh", "通讯录搜索字段",
              words("姓名|备注|手机|电话|性别|血型|婚否|生日|专业|学历|学校|腾讯|电邮|主页|其它|地址|邮编|家庭其它|公司|"
                    "公司电话|传真|公司地址|公司邮编|公司主页|公司电邮|公司其它|综合"))
      << label("Label_txlbh", "TabSheet_txl", "包含", 549, 5)
      << bound("DBEdit_txl_ssnr", K::SearchLine, "TabSheet_txl", 576, 2, 134, 20, "ADOTable_chshh", "通讯录搜索内容")
      << bound("DBGrid_txl_bg", K::Grid, "TabSheet_txl", -1, 26, 295, 634, "ADOTable_txl", "")
      << control("PageControl_txl", K::PageControl, "TabSheet_txl", 297, 25, 627, 645);
    for (auto [name, caption] : {std::pair{"TabSheet_gr", "个人"}, std::pair{"TabSheet_jt", "家庭"},
                                 std::pair{"TabSheetgs", "公司"}}) {
        ControlSpec s = control(name, K::TabSheet, "PageControl_txl", 0, 0, -1, -1);
        s.caption = QString::fromUtf8(caption);
        c << s;
    }

    // 个人
    const char *gr = "TabSheet_gr";
    c << link("Label_gr_xm", gr, "姓名", 5, 5, "生成常用信息", LinkLook::Green) << box("DBMemo_gr_xm", gr, 33, 1, 78, 21, "姓名")
      << label("Label_gr_xb", gr, "性别", 230, 5)
      << pick("DBComboBox_gr_xb", K::PickList, gr, 260, 0, 36, 22, "ADOTable_txl", "性别", words("　|男|女"),
              FontRole::BoxLarge)
      << label("Label_gr_xx", gr, "血型", 301, 5)
      << pick("DBComboBox_gr_xx", K::PickList, gr, 333, 0, 40, 22, "ADOTable_txl", "血型", words("　|A|B|O|AB|RH"),
              FontRole::BoxLarge)
      << label("Label_gr_hf", gr, "婚否", 376, 5)
      << pick("DBComboBox_gr_hf", K::PickList, gr, 406, 0, 42, 22, "ADOTable_txl", "婚否", words("　|未婚|已婚|离异|丧偶"),
              FontRole::BoxLarge)
      << link("Label_gr_shr", gr, "生日", 5, 31, "查看三节律", LinkLook::Green) << box("DBMemo_gr_shr", gr, 33, 27, 78, 21, "生日")
      << label("Label_gr_shj", gr, "手机", 245, 31) << box("DBMemo_gr_shj", gr, 261, 27, 107, 21, "手机")
      << label("Label_gr_tx", gr, "腾讯", 463, 31) << box("DBMemo_gr_tx", gr, 493, 27, 107, 21, "腾讯")
      << label("Label_gr_xl", gr, "学历", 5, 57)
      << pick("DBComboBox_gr_xl", K::PickList, gr, 33, 52, 78, 22, "ADOTable_txl", "学历",
              words("　|小学|初中|高中|高职|中专|大专|本科|硕士|博士"), FontRole::BoxLarge)
      << label("Label_gr_zhy", gr, "专业", 106, 57) << box("DBMemo_gr_zhy", gr, 136, 53, 131, 21, "专业")
      << label("Label_gr_yx", gr, "学校", 274, 57) << box("DBMemo_gr_yx", gr, 304, 53, 131, 21, "学校")
      << link("Label_gr_site", gr, "主页", 5, 83, "访问个人主页", LinkLook::Blue) << box("DBMemo_gr_site", gr, 33, 79, 182, 21, "主页")
      << link("Label_gr_kj", gr, "空间", 225, 83, "访问个人空间", LinkLook::Blue) << box("DBMemo_gr_kj", gr, 255, 79, 182, 21, "空间")
      << link("Label_gr_dy", gr, "电邮", 448, 83, "给个人邮箱发邮件", LinkLook::Blue)
      << box("DBMemo_gr_dy", gr, 478, 79, 131, 21, "电邮") << area("DBMemo_gr_qt", gr, 0, 104, 618, 294, "ADOTable_txl", "其它");
    ControlSpec report = control("Memo_gr_shr", K::ReportArea, gr, 0, 104, 619, 482);
    report.font = FontRole::LargeArea;
    c << report;

    // 家庭
    const char *jt = "TabSheet_jt";
    c << plainClickLabel("Label_jt_dh", jt, "电话", 5, 5, "复制家庭信息")
      << box("DBMemo_jt_dh", jt, 35, 1, 92, 21, "电话") << label("Label_jt_dzh", jt, "地址", 172, 5)
      << box("DBMemo_jt_dzh", jt, 202, 1, 302, 21, "地址") << label("Label_jt_yb", jt, "邮编", 511, 5)
      << box("DBMemo_jt_yb", jt, 541, 1, 50, 21, "邮编") << area("DBMemo_jt_qt", jt, 0, 27, 618, 590, "ADOTable_txl", "家庭其它");

    // 公司
    const char *gs = "TabSheetgs";
    c << plainClickLabel("Label_gs_mch", gs, "名称", 5, 5, "复制公司信息")
      << box("DBMemo_gs_mch", gs, 35, 1, 121, 21, "公司") << label("Label_gs_dh", gs, "电话", 243, 5)
      << box("DBMemo_gs_dh", gs, 273, 1, 123, 21, "公司电话")
      << link("Label_gs_zhy", gs, "主页", 5, 31, "访问公司主页", LinkLook::Blue) << box("DBMemo_gs_zhy", gs, 35, 27, 121, 21, "公司主页")
      << link("Label_gs_dy", gs, "邮箱", 199, 31, "给公司邮箱发邮件", LinkLook::Blue)
      << box("DBMemo_gs_dy", gs, 229, 27, 155, 21, "公司电邮") << label("Label_gs_chzh", gs, "传真", 431, 31)
      << box("DBMemo_gs_chzh", gs, 461, 27, 121, 21, "传真") << label("Label_gs_dzh", gs, "地址", 5, 57)
      << box("DBMemo_gs_dzh", gs, 35, 53, 321, 21, "公司地址") << label("Label_gs_yb", gs, "邮编", 431, 57)
      << box("DBMemo_gs_yb", gs, 461, 53, 121, 21, "公司邮编") << area("DBMemo_gs_qt", gs, 0, 79, 619, 538, "ADOTable_txl", "公司其它");

    // 葵花宝典
    const char *kh = "TabSheet_khbd";
    c << label("Label_khbd_fz", kh, "分组", 6, 5)
      << lookup("DBLookupComboBox_khbdfz", K::GroupSelector, kh, 32, 2, 118, 20, "ADOTable_chshh", "葵花宝典分组",
                "ADOTable_khbdfz")
      << button("Button_khbdzj", kh, "增加", 154, 0, 44, 23) << button("Button_khbdshch", kh, "删除", 199, 0, 44, 23)
      << button("Button_khbdbc", kh, "保存", 244, 0, 44, 23) << label("Label_khbdzhd", kh, "分组", 298, 5)
      << lookup("DBLookupComboBox_khbdzhdfz", K::GroupPicker, kh, 325, 2, 118, 20, "ADOTable_khbd", "分组",
                "ADOTable_khbdzhdfz")
      << label("Label_khbd_ss", kh, "搜索", 454, 5)
      << pick("DBComboBox_khbdsszd", K::SearchFieldList, kh, 480, 1, 48, 20, "ADOTable_chshh", "葵花宝典搜索字段",
              words("标题|内容|综合"))
      << label("Label_khbdbh", kh, "包含", 531, 5)
      << bound("DBEdit_khbd_ssnr", K::SearchLine, kh, 558, 2, 131, 20, "ADOTable_chshh", "葵花宝典搜索内容")
      << bound("DBGrid_khbd_bg", K::Grid, kh, -1, 26, 288, 634, "ADOTable_khbd", "")
      << area("DBMemo_khbd_nr", kh, 290, 26, 631, 634, "ADOTable_khbd", "内容");

    // 网站收藏
    const char *st = "TabSheet_wzhshc";
    c << label("Label_sites_fz", st, "分组", 6, 5)
      << lookup("DBLookupComboBox_sitesfz", K::GroupSelector, st, 32, 2, 96, 20, "ADOTable_chshh", "网站收藏分组",
                "ADOTable_sitesfz")
      << button("Button_siteszj", st, "增加", 131, 0, 53, 23) << button("Button_sitesshch", st, "删除", 185, 0, 53, 23)
      << button("Button_sitesbc", st, "保存", 239, 0, 53, 23) << label("Label_siteszhd", st, "分组", 303, 5)
      << lookup("DBLookupComboBox_siteszhdfz", K::GroupPicker, st, 330, 2, 95, 20, "ADOTable_sites", "分组",
                "ADOTable_siteszhdfz")
      << label("Label_sites_ss", st, "搜索", 436, 5)
      << pick("DBComboBox_sitessszd", K::SearchFieldList, st, 462, 1, 48, 20, "ADOTable_chshh", "网站收藏搜索字段",
              words("网站|网址|备注|综合"))
      << label("Label_sitesbh", st, "包含", 513, 5)
      << bound("DBEdit_sites_ssnr", K::SearchLine, st, 539, 2, 156, 20, "ADOTable_chshh", "网站收藏搜索内容")
      << bound("DBGrid_sites_bg", K::Grid, st, -1, 26, 292, 634, "ADOTable_sites", "")
      << link("Label_sites_wzh", st, "网址", 299, 29, "访问网站", LinkLook::Blue)
      << bound("DBMemo_sites_wzh", K::OneLineBox, st, 327, 25, 593, 21, "ADOTable_sites", "网址", FontRole::BoxLarge)
      << area("DBMemo_sites_nr", st, 296, 51, 628, 610, "ADOTable_sites", "备注");
    return c;
}

} // namespace

const QList<ControlSpec> &mainWindowControls()
{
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
