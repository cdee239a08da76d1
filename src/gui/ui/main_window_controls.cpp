#include "ui/controls.h"

#include "base/notebook.h"

#include <QHash>
#include <functional>
#include <initializer_list>

namespace {

using K = ControlKind;

ControlRow label(const char *name, const char *parent, const char *caption, int x, int y,
                 const char *hint = "", LinkLook link = LinkLook::None, bool hand = false)
{
    ControlRow s;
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
ControlRow plainClickLabel(const char *name, const char *parent, const char *caption, int x, int y,
                           const char *hint)
{
    ControlRow s = label(name, parent, caption, x, y, hint);
    s.clickable = true;
    return s;
}

ControlRow link(const char *name, const char *parent, const char *caption, int x, int y, const char *hint,
                LinkLook look)
{
    return label(name, parent, caption, x, y, hint, look, true);
}

ControlRow control(const char *name, K kind, const char *parent, int x, int y, int w, int h)
{
    ControlRow s;
    s.name = QString::fromUtf8(name);
    s.kind = kind;
    s.parent = QString::fromUtf8(parent);
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.tabStop = kind != K::PageControl && kind != K::TabSheet;
    return s;
}

ControlRow button(const char *name, const char *parent, const char *caption, int x, int y, int w, int h,
                  const char *hint = "")
{
    ControlRow s = control(name, K::Button, parent, x, y, w, h);
    s.caption = QString::fromUtf8(caption);
    s.hint = QString::fromUtf8(hint);
    return s;
}

ControlRow bound(const char *name, K kind, const char *parent, int x, int y, int w, int h, const char *view,
                 const char *column, FontRole font = FontRole::Default)
{
    ControlRow s = control(name, kind, parent, x, y, w, h);
    s.view = QString::fromUtf8(view);
    s.column = QString::fromUtf8(column);
    s.font = font;
    return s;
}

ControlRow lookup(const char *name, K kind, const char *parent, int x, int y, int w, int h, const char *view,
                  const char *column, const char *list)
{
    ControlRow s = bound(name, kind, parent, x, y, w, h, view, column);
    s.listView = QString::fromUtf8(list);
    return s;
}

ControlRow pick(const char *name, K kind, const char *parent, int x, int y, int w, int h, const char *view,
                const char *column, const QStringList &items, FontRole font = FontRole::Default)
{
    ControlRow s = bound(name, kind, parent, x, y, w, h, view, column, font);
    s.items = items;
    return s;
}

ControlRow selectingAll(ControlRow s)
{
    s.selectAll = true;
    return s;
}

// The 空间 box opens the address on a click, so a double-click keeps its own meaning.
ControlRow clickOnly(ControlRow s)
{
    s.selectAll = false;
    return s;
}

ControlRow tabAfter(ControlRow s, const char *before)
{
    s.tabAfter = QString::fromUtf8(before);
    return s;
}

ControlRow box(const char *name, const char *parent, int x, int y, int w, int h, const char *column)
{
    return selectingAll(
        bound(name, K::OneLineBox, parent, x, y, w, h, "ADOTable_txl", column, FontRole::BoxLarge));
}

ControlRow area(const char *name, const char *parent, int x, int y, int w, int h, const char *view,
                const char *column)
{
    return selectingAll(bound(name, K::LargeArea, parent, x, y, w, h, view, column, FontRole::LargeArea));
}

// The steps of a row's place in the resize layout (Place), given with the row.
using PlaceStep = std::function<void(Place &)>;

ControlRow placed(ControlRow s, std::initializer_list<PlaceStep> steps)
{
    for (const PlaceStep &step : steps)
        step(s.place);
    return s;
}

PlaceStep leftRule(Place::Left rule, const char *ref, int gap)
{
    return [=](Place &p) {
        p.left = rule;
        p.leftRef = QString::fromUtf8(ref);
        p.leftGap = gap;
    };
}
PlaceStep after(const char *ref, int gap)
{
    return leftRule(Place::Left::After, ref, gap);
}
// A label before its box.
PlaceStep before(const char *box)
{
    return leftRule(Place::Left::Before, box, 3);
}
PlaceStep atRightEdge()
{
    return leftRule(Place::Left::RightEdge, "", 8);
}
PlaceStep under(const char *ref)
{
    return leftRule(Place::Left::Under, ref, 0);
}
PlaceStep rightUnder(const char *ref)
{
    return leftRule(Place::Left::RightUnder, ref, 0);
}

PlaceStep widthRule(Place::Width rule, const char *ref, int gap)
{
    return [=](Place &p) {
        p.width = rule;
        p.widthRef = QString::fromUtf8(ref);
        p.widthGap = gap;
    };
}
PlaceStep share(int shares, const char *from, const char *label, const char *to = "", bool exact = false)
{
    return [=](Place &p) {
        widthRule(Place::Width::Share, to, 0)(p);
        p.shares = shares;
        p.shareFrom = QString::fromUtf8(from);
        p.shareLabel = QString::fromUtf8(label);
        p.exactShare = exact;
    };
}
PlaceStep fillTo(const char *ref)
{
    return widthRule(Place::Width::FillTo, ref, 5);
}
PlaceStep toRightEdge(int gap)
{
    return widthRule(Place::Width::ToRightEdge, "", gap);
}
PlaceStep sameWidth(const char *ref)
{
    return widthRule(Place::Width::Same, ref, 0);
}
PlaceStep pageWide(int less)
{
    return widthRule(Place::Width::PageLess, "", less);
}
PlaceStep heightLess(int cut)
{
    return [=](Place &p) { p.heightCut = cut; };
}

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('|'));
}

QList<ToolRow> makeToolRows()
{
    return {
        {.id = NotebookId::Memos,
         .searchLabel = "Label_bwlss",
         .selectorW = 92,
         .buttonX = 126,
         .buttonW = 46,
         .pickerLabelX = 360,
         .pickerX = 386,
         .pickerW = 91,
         .searchLabelX = 487,
         .fieldX = 513,
         .fieldW = 60,
         .includesX = 576,
         .lineX = 603,
         .lineW = 138,
         .gridW = 352,
         .gridH = 643,
         .selectorNarrow = 47,
         .selectorWide = 64,
         .buttonNarrow = 30,
         .buttonWide = 46,
         .extraLabel = "Label_bwl_tsh",
         .extraBox = "SpinEdit_bwltsh",
         .extraBoxNarrow = 40,
         .extraBoxWide = 49,
         .rightPart = "DBMemo_bwl_nr",
         .rightMargin = 10,
         .rightPartHeightCut = 58},
        {.id = NotebookId::Contacts,
         .searchLabel = "Label_txl_ss",
         .selectorW = 100,
         .buttonX = 134,
         .buttonW = 53,
         .pickerLabelX = 304,
         .pickerX = 330,
         .pickerW = 105,
         .searchLabelX = 446,
         .fieldX = 474,
         .fieldW = 72,
         .includesX = 549,
         .lineX = 576,
         .lineW = 134,
         .gridW = 295,
         .gridH = 634,
         .selectorNarrow = 47,
         .selectorWide = 92,
         .buttonNarrow = 40,
         .buttonWide = 46,
         .rightPart = "PageControl_txl",
         .rightMargin = 8,
         .rightPartHeightCut = 56},
        {.id = NotebookId::Tips,
         .searchLabel = "Label_khbd_ss",
         .selectorW = 118,
         .buttonX = 154,
         .buttonW = 44,
         .pickerLabelX = 298,
         .pickerX = 325,
         .pickerW = 118,
         .searchLabelX = 454,
         .fieldX = 480,
         .fieldW = 48,
         .includesX = 531,
         .lineX = 558,
         .lineW = 131,
         .gridW = 288,
         .gridH = 634,
         .selectorNarrow = 72,
         .selectorWide = 92,
         .buttonNarrow = 40,
         .buttonWide = 46,
         .rightPart = "DBMemo_khbd_nr",
         .rightMargin = 10,
         .rightPartHeightCut = 58},
        {.id = NotebookId::Sites,
         .searchLabel = "Label_sites_ss",
         .selectorW = 96,
         .buttonX = 131,
         .buttonW = 53,
         .pickerLabelX = 303,
         .pickerX = 330,
         .pickerW = 95,
         .searchLabelX = 436,
         .fieldX = 462,
         .fieldW = 48,
         .includesX = 513,
         .lineX = 539,
         .lineW = 156,
         .gridW = 292,
         .gridH = 634,
         .selectorNarrow = 72,
         .selectorWide = 92,
         .buttonNarrow = 40,
         .buttonWide = 46,
         .rightPart = "DBMemo_sites_nr",
         .rightMargin = 10,
         .rightPartHeightCut = 83},
    };
}

void addToolRow(QList<ControlRow> &c, NotebookId id, const QList<ControlRow> &afterButtons = {})
{
    const NotebookDescriptor &nb = notebook(id);
    const ToolRow &r = toolRow(id);
    const QByteArray page = nb.page.toUtf8();
    const char *p = page.constData();
    const QByteArray selector = nb.groupSelector.toUtf8(), picker = nb.groupPicker.toUtf8();
    const QByteArray fieldList = nb.searchFieldList.toUtf8(), line = nb.searchLine.toUtf8();
    const QByteArray grid = nb.grid.toUtf8(), records = nb.recordView.toUtf8();
    const QByteArray group = nb.settingsGroup().toUtf8(), field = nb.settingsSearchField().toUtf8();
    const QByteArray text = nb.settingsSearchText().toUtf8();
    const QByteArray selectorList = nb.selectorList.toUtf8(), pickerList = nb.pickerList.toUtf8();
    const QByteArray groupLabel = r.groupLabel().toUtf8(), pickerLabel = r.pickerLabel().toUtf8();
    const QByteArray includesLabel = r.includesLabel().toUtf8(), searchLabel = r.searchLabel.toUtf8();
    const QByteArray add = nb.addButton.toUtf8(), remove = nb.deleteButton.toUtf8(),
                     save = nb.saveButton.toUtf8();
    c << label(groupLabel, p, "分组", 6, 5)
      << lookup(selector, K::GroupSelector, p, 32, 2, r.selectorW, 20, "ADOTable_chshh", group, selectorList)
      << button(add, p, "增加", r.buttonX, 0, r.buttonW, 23)
      << button(remove, p, "删除", r.buttonX + r.buttonW + 1, 0, r.buttonW, 23)
      << button(save, p, "保存", r.buttonX + 2 * (r.buttonW + 1), 0, r.buttonW, 23);
    c << afterButtons;
    c << label(pickerLabel, p, "分组", r.pickerLabelX, 5)
      << lookup(picker, K::GroupPicker, p, r.pickerX, 2, r.pickerW, 20, records, "分组", pickerList)
      << label(searchLabel, p, "搜索", r.searchLabelX, 5);
    ControlRow list =
        bound(fieldList, K::SearchFieldList, p, r.fieldX, 1, r.fieldW, 20, "ADOTable_chshh", field);
    list.items = nb.searchItems;
    c << list << label(includesLabel, p, "包含", r.includesX, 5)
      << selectingAll(bound(line, K::SearchLine, p, r.lineX, 2, r.lineW, 20, "ADOTable_chshh", text))
      << bound(grid, K::Grid, p, -1, 26, r.gridW, r.gridH, records, "");
}

QList<ControlRow> makeControls()
{
    QList<ControlRow> c;
    // Top row, on the window itself.
    ControlRow zdhh = control("CheckBox_zdhh", K::CheckBox, "", 444, 6, 69, 13);
    zdhh.caption = QStringLiteral("自动换行");
    c << zdhh;
    ControlRow qm = control("CheckBox_qm", K::CheckBox, "", 520, 6, 58, 13);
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
    for (const NotebookDescriptor &nb : notebooks()) {
        ControlRow s = control(nb.page.toUtf8(), K::TabSheet, "Page", 0, 0, -1, -1);
        s.caption = nb.recordTable;
        c << s;
    }

    // 备忘录
    addToolRow(c, NotebookId::Memos,
               {label("Label_bwl_tsh", "TabSheet_bwl", "天数", 275, 5, "用模板生成", LinkLook::None, true),
                control("SpinEdit_bwltsh", K::SpinEdit, "TabSheet_bwl", 302, 1, 49, 21)});
    c << area("DBMemo_bwl_nr", "TabSheet_bwl", 362, 26, 563, 634, "ADOTable_bwl", "内容");

    // 通讯录
    addToolRow(c, NotebookId::Contacts);
    c << control("PageControl_txl", K::PageControl, "TabSheet_txl", 297, 25, 627, 645);
    for (auto [name, caption] : {std::pair{"TabSheet_gr", "个人"}, std::pair{"TabSheet_jt", "家庭"},
                                 std::pair{"TabSheetgs", "公司"}}) {
        ControlRow s = control(name, K::TabSheet, "PageControl_txl", 0, 0, -1, -1);
        s.caption = QString::fromUtf8(caption);
        c << s;
    }

    // 个人. Each row's boxes share its width: 性别, 血型, 婚否; 手机 and 腾讯 (专业 and 学校
    // under them); 主页, 空间, 电邮.
    const char *gr = "TabSheet_gr";
    const PlaceStep third = share(3, "DBMemo_gr_xm", "Label_gr_xm");
    const PlaceStep half = share(2, "DBMemo_gr_shr", "Label_gr_shr");
    const PlaceStep lastThird = share(3, "", "Label_gr_site");
    c << link("Label_gr_xm", gr, "姓名", 5, 5, "生成常用信息", LinkLook::Green)
      << box("DBMemo_gr_xm", gr, 33, 1, 78, 21, "姓名")
      << placed(label("Label_gr_xb", gr, "性别", 230, 5), {after("DBMemo_gr_xm", 5)})
      << placed(pick("DBComboBox_gr_xb", K::PickList, gr, 260, 0, 36, 22, "ADOTable_txl", "性别",
                     words("　|男|女"), FontRole::BoxLarge),
                {after("Label_gr_xb", 3), third})
      << placed(label("Label_gr_xx", gr, "血型", 301, 5), {after("DBComboBox_gr_xb", 5)})
      << placed(pick("DBComboBox_gr_xx", K::PickList, gr, 333, 0, 40, 22, "ADOTable_txl", "血型",
                     words("　|A|B|O|AB|RH"), FontRole::BoxLarge),
                {after("Label_gr_xx", 3), third})
      << placed(label("Label_gr_hf", gr, "婚否", 376, 5), {before("DBComboBox_gr_hf")})
      << placed(pick("DBComboBox_gr_hf", K::PickList, gr, 406, 0, 42, 22, "ADOTable_txl", "婚否",
                     words("　|未婚|已婚|离异|丧偶"), FontRole::BoxLarge),
                {atRightEdge(), third})
      << link("Label_gr_shr", gr, "生日", 5, 31, "查看三节律", LinkLook::Green)
      << tabAfter(box("DBMemo_gr_shr", gr, 33, 27, 78, 21, "生日"), "DBMemo_gr_xm")
      << placed(label("Label_gr_shj", gr, "手机", 245, 31), {after("DBMemo_gr_shr", 5)})
      << placed(box("DBMemo_gr_shj", gr, 261, 27, 107, 21, "手机"), {after("Label_gr_shj", 3), half})
      << placed(label("Label_gr_tx", gr, "腾讯", 463, 31), {before("DBMemo_gr_tx")})
      << placed(tabAfter(box("DBMemo_gr_tx", gr, 493, 27, 107, 21, "腾讯"), "DBMemo_gr_yx"),
                {atRightEdge(), half})
      << label("Label_gr_xl", gr, "学历", 5, 57)
      << pick("DBComboBox_gr_xl", K::PickList, gr, 33, 52, 78, 22, "ADOTable_txl", "学历",
              words("　|小学|初中|高中|高职|中专|大专|本科|硕士|博士"), FontRole::BoxLarge)
      << placed(label("Label_gr_zhy", gr, "专业", 106, 57), {under("Label_gr_shj")})
      << placed(box("DBMemo_gr_zhy", gr, 136, 53, 131, 21, "专业"),
                {under("DBMemo_gr_shj"), sameWidth("DBMemo_gr_shj")})
      << placed(label("Label_gr_yx", gr, "学校", 274, 57), {under("Label_gr_tx")})
      << placed(box("DBMemo_gr_yx", gr, 304, 53, 131, 21, "学校"),
                {under("DBMemo_gr_tx"), sameWidth("DBMemo_gr_tx")})
      << link("Label_gr_site", gr, "主页", 5, 83, "访问个人主页", LinkLook::Blue)
      << placed(box("DBMemo_gr_site", gr, 33, 79, 182, 21, "主页"), {after("Label_gr_site", 3), lastThird})
      << placed(link("Label_gr_kj", gr, "空间", 225, 83, "访问个人空间", LinkLook::Blue),
                {after("DBMemo_gr_site", 5)})
      << placed(clickOnly(box("DBMemo_gr_kj", gr, 255, 79, 182, 21, "空间")),
                {after("Label_gr_kj", 3), fillTo("Label_gr_dy")})
      << placed(link("Label_gr_dy", gr, "电邮", 448, 83, "给个人邮箱发邮件", LinkLook::Blue),
                {before("DBMemo_gr_dy")})
      << placed(box("DBMemo_gr_dy", gr, 478, 79, 131, 21, "电邮"), {atRightEdge(), lastThird})
      << placed(area("DBMemo_gr_qt", gr, 0, 104, 618, 294, "ADOTable_txl", "其它"),
                {pageWide(7), heightLess(106)});
    ControlRow report = tabAfter(control("Memo_gr_shr", K::ReportArea, gr, 0, 104, 619, 482), "DBMemo_gr_dy");
    report.font = FontRole::LargeArea;
    c << placed(report, {pageWide(7), heightLess(106)});

    // 家庭
    const char *jt = "TabSheet_jt";
    c << plainClickLabel("Label_jt_dh", jt, "电话", 5, 5, "复制家庭信息")
      << box("DBMemo_jt_dh", jt, 35, 1, 92, 21, "电话")
      << placed(label("Label_jt_dzh", jt, "地址", 172, 5), {after("DBMemo_jt_dh", 5)})
      << placed(box("DBMemo_jt_dzh", jt, 202, 1, 302, 21, "地址"),
                {after("Label_jt_dzh", 3), fillTo("Label_jt_yb")})
      << placed(label("Label_jt_yb", jt, "邮编", 511, 5), {before("DBMemo_jt_yb")})
      << placed(box("DBMemo_jt_yb", jt, 541, 1, 50, 21, "邮编"), {atRightEdge()})
      << placed(area("DBMemo_jt_qt", jt, 0, 27, 618, 590, "ADOTable_txl", "家庭其它"),
                {sameWidth("DBMemo_gr_qt"), heightLess(54)});

    // 公司. The 电话 column keeps its width at the right; 名称 and 地址 fill up to it, 主页
    // and 邮箱 share 名称's width.
    const char *gs = "TabSheetgs";
    const PlaceStep twoOfName = share(2, "", "Label_gs_zhy", "Label_gs_dh", true);
    c << plainClickLabel("Label_gs_mch", gs, "名称", 5, 5, "复制公司信息")
      << placed(box("DBMemo_gs_mch", gs, 35, 1, 121, 21, "公司"),
                {after("Label_gs_mch", 3), fillTo("Label_gs_dh")})
      << placed(label("Label_gs_dh", gs, "电话", 243, 5), {before("DBMemo_gs_dh")})
      << placed(box("DBMemo_gs_dh", gs, 273, 1, 123, 21, "公司电话"), {atRightEdge()})
      << link("Label_gs_zhy", gs, "主页", 5, 31, "访问公司主页", LinkLook::Blue)
      << placed(box("DBMemo_gs_zhy", gs, 35, 27, 121, 21, "公司主页"), {after("Label_gs_zhy", 3), twoOfName})
      << placed(link("Label_gs_dy", gs, "邮箱", 199, 31, "给公司邮箱发邮件", LinkLook::Blue),
                {before("DBMemo_gs_dy")})
      << placed(box("DBMemo_gs_dy", gs, 229, 27, 155, 21, "公司电邮"),
                {rightUnder("DBMemo_gs_mch"), twoOfName})
      << placed(label("Label_gs_chzh", gs, "传真", 431, 31), {under("Label_gs_dh")})
      << placed(box("DBMemo_gs_chzh", gs, 461, 27, 121, 21, "传真"),
                {under("DBMemo_gs_dh"), sameWidth("DBMemo_gs_dh")})
      << label("Label_gs_dzh", gs, "地址", 5, 57)
      << placed(box("DBMemo_gs_dzh", gs, 35, 53, 321, 21, "公司地址"),
                {under("DBMemo_gs_mch"), sameWidth("DBMemo_gs_mch")})
      << placed(label("Label_gs_yb", gs, "邮编", 431, 57), {under("Label_gs_dh")})
      << placed(box("DBMemo_gs_yb", gs, 461, 53, 121, 21, "公司邮编"),
                {under("DBMemo_gs_dh"), sameWidth("DBMemo_gs_dh")})
      << placed(area("DBMemo_gs_qt", gs, 0, 79, 619, 538, "ADOTable_txl", "公司其它"),
                {sameWidth("DBMemo_gr_qt"), heightLess(106)});

    // 葵花宝典
    const char *kh = "TabSheet_khbd";
    addToolRow(c, NotebookId::Tips);
    c << area("DBMemo_khbd_nr", kh, 290, 26, 631, 634, "ADOTable_khbd", "内容");

    // 网站收藏
    const char *st = "TabSheet_wzhshc";
    addToolRow(c, NotebookId::Sites);
    // The address line sits over the text area, below the row, under its group picker.
    c << placed(link("Label_sites_wzh", st, "网址", 299, 29, "访问网站", LinkLook::Blue),
                {under("Label_siteszhd")})
      << placed(tabAfter(selectingAll(bound("DBMemo_sites_wzh", K::OneLineBox, st, 327, 25, 593, 21,
                                            "ADOTable_sites", "网址", FontRole::BoxLarge)),
                         "DBEdit_sites_ssnr"),
                {after("Label_sites_wzh", 2), toRightEdge(11)})
      << area("DBMemo_sites_nr", st, 296, 51, 628, 610, "ADOTable_sites", "备注");
    return c;
}

} // namespace

const QList<ControlRow> &mainWindowControls()
{
    static const QList<ControlRow> controls = makeControls();
    return controls;
}

const QList<GridColumnRow> &gridColumns()
{
    static const QList<GridColumnRow> columns = [] {
        QList<GridColumnRow> out;
        for (const NotebookDescriptor &nb : notebooks()) {
            for (const GridColumnDef &c : nb.gridColumns)
                out.append({nb.grid, c.column, c.width, c.title.isEmpty() ? c.column : c.title});
        }
        return out;
    }();
    return columns;
}

const ControlRow *controlRow(const QString &name)
{
    static const QHash<QString, const ControlRow *> byName = [] {
        QHash<QString, const ControlRow *> out;
        for (const ControlRow &s : mainWindowControls())
            out.insert(s.name, &s);
        return out;
    }();
    return byName.value(name);
}

const ToolRow &toolRow(NotebookId id)
{
    static const QList<ToolRow> rows = makeToolRows();
    return rows.at(int(id));
}

QString ToolRow::groupLabel() const
{
    return QStringLiteral("Label_") + notebook(id).abbr + QStringLiteral("_fz");
}

QString ToolRow::pickerLabel() const
{
    return QStringLiteral("Label_") + notebook(id).abbr + QStringLiteral("zhd");
}

QString ToolRow::includesLabel() const
{
    return QStringLiteral("Label_") + notebook(id).abbr + QStringLiteral("bh");
}

const QStringList &largeTextAreas()
{
    static const QStringList names = [] {
        QStringList out;
        for (const ControlRow &s : mainWindowControls()) {
            if (s.font == FontRole::LargeArea)
                out << s.name;
        }
        return out;
    }();
    return names;
}
