/*
 * Computes the main window's geometry as plain data and then applies it. computeLayout runs a
 * Builder through the top row, the tool rows, the lists with their text areas and the contact
 * pages, in that order, because later steps read positions that earlier ones stored. Where nothing
 * is stored, lookups fall back to fixed tables of caption widths and designed sizes. The result is
 * a hash of partly filled boxes keyed by object name, and applyLayout moves the matching child
 * widgets.
 */
#include "ui/resize_layout.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <array>

namespace {

struct Caption {
    const char *name;
    const char16_t *text;
};

// Every label of the main window with its caption; their widths follow from the caption.
constexpr std::array kLabelCaptions{
    Caption{"Label_bwl_fz", u"分组"},    Caption{"Label_bwl_tsh", u"天数"},
    Caption{"Label_bwlzhd", u"分组"},    Caption{"Label_bwlss", u"搜索"},
    Caption{"Label_bwlbh", u"包含"},     Caption{"Label_txl_fz", u"分组"},
    Caption{"Label_txlzhd", u"分组"},    Caption{"Label_txl_ss", u"搜索"},
    Caption{"Label_txlbh", u"包含"},     Caption{"Label_gr_xm", u"姓名"},
    Caption{"Label_gr_xb", u"性别"},     Caption{"Label_gr_xx", u"血型"},
    Caption{"Label_gr_hf", u"婚否"},     Caption{"Label_gr_shr", u"生日"},
    Caption{"Label_gr_shj", u"手机"},    Caption{"Label_gr_tx", u"腾讯"},
    Caption{"Label_gr_xl", u"学历"},     Caption{"Label_gr_zhy", u"专业"},
    Caption{"Label_gr_yx", u"学校"},     Caption{"Label_gr_site", u"主页"},
    Caption{"Label_gr_kj", u"空间"},     Caption{"Label_gr_dy", u"电邮"},
    Caption{"Label_jt_dh", u"电话"},     Caption{"Label_jt_dzh", u"地址"},
    Caption{"Label_jt_yb", u"邮编"},     Caption{"Label_gs_mch", u"名称"},
    Caption{"Label_gs_dh", u"电话"},     Caption{"Label_gs_zhy", u"主页"},
    Caption{"Label_gs_dy", u"邮箱"},     Caption{"Label_gs_chzh", u"传真"},
    Caption{"Label_gs_dzh", u"地址"},    Caption{"Label_gs_yb", u"邮编"},
    Caption{"Label_khbd_fz", u"分组"},   Caption{"Label_khbdzhd", u"分组"},
    Caption{"Label_khbd_ss", u"搜索"},   Caption{"Label_khbdbh", u"包含"},
    Caption{"Label_sites_fz", u"分组"},  Caption{"Label_siteszhd", u"分组"},
    Caption{"Label_sites_ss", u"搜索"},  Caption{"Label_sitesbh", u"包含"},
    Caption{"Label_sites_wzh", u"网址"},
};

struct Designed {
    const char *name;
    int value;
};

// Controls other than labels whose width the layout reads but keeps.
constexpr std::array kDesignedWidths{
    Designed{"CheckBox_zdhh", 69},       Designed{"CheckBox_qm", 58},
    Designed{"DBComboBox_bwlsszd", 60},  Designed{"DBComboBox_txlsszd", 72},
    Designed{"DBComboBox_khbdsszd", 48}, Designed{"DBComboBox_sitessszd", 48},
    Designed{"DBMemo_gr_xm", 78},        Designed{"DBMemo_gr_shr", 78},
    Designed{"DBMemo_jt_dh", 92},        Designed{"DBMemo_jt_yb", 50},
    Designed{"DBMemo_gs_dh", 123},
};

// Left edges that the layout reads but does not set, so they have to match where the controls
// really are. The grids start at -1, which makes a grid one pixel wider than the right edge it
// reaches.
constexpr std::array kDesignedLefts{
    Designed{"DBGrid_bwl_bg", -1},   Designed{"DBGrid_txl_bg", -1}, Designed{"DBGrid_khbd_bg", -1},
    Designed{"DBGrid_sites_bg", -1}, Designed{"DBMemo_gr_xm", 33},  Designed{"DBMemo_gr_shr", 33},
    Designed{"Label_gr_site", 5},    Designed{"DBMemo_jt_dh", 35},  Designed{"Label_gs_mch", 5},
    Designed{"Label_gs_zhy", 5},
};

// Merges caption widths and fixed widths into one lookup, built on the first call and shared
// afterwards. A name in both arrays would get the value from kDesignedWidths, because that is
// inserted last and QHash::insert replaces.
const QHash<QString, int> &widthTable()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        for (const Caption &c : kLabelCaptions)
            t.insert(QLatin1String(c.name), captionWidth(QStringView(c.text)));
        for (const Designed &d : kDesignedWidths)
            t.insert(QLatin1String(d.name), d.value);
        return t;
    }();
    return table;
}

const QHash<QString, int> &leftTable()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        for (const Designed &d : kDesignedLefts)
            t.insert(QLatin1String(d.name), d.value);
        return t;
    }();
    return table;
}

enum class GridColumns { DateTitle, NameNoteMobile, OnlyOne };

// One notebook's tool row and the parts below it.
struct Notebook {
    const char *groupLabel;
    const char *groupSelector;
    const char *addButton;
    const char *deleteButton;
    const char *saveButton;
    const char *daysLabel; // Memos only
    const char *daysBox;   // Memos only
    const char *pickerLabel;
    const char *groupPicker;
    const char *searchLabel;
    const char *fieldList;
    const char *containsLabel;
    const char *searchLine;
    int selectorNarrow, selectorWide;
    int buttonNarrow, buttonWide;
    int daysNarrow, daysWide;
    const char *grid;
    GridColumns columns;
    const char *rightPart;
    int rightMargin;
    // Subtracted from the window height. Sites cuts 83 where Memos cuts 58, which leaves 25 pixels
    // more for its address line.
    int rightPartHeightCut;
};

// Filled by position, so the values must follow the struct's field order exactly: two swapped
// names would still compile. Entries without a days box hold null names and zero widths there, and
// users of the table test daysBox first.
constexpr std::array kNotebooks{
    Notebook{"Label_bwl_fz",
             "DBLookupComboBox_bwlfz",
             "Button_bwlzj",
             "Button_bwlshch",
             "Button_bwlbc",
             "Label_bwl_tsh",
             "SpinEdit_bwltsh",
             "Label_bwlzhd",
             "DBLookupComboBox_bwlzhdfz",
             "Label_bwlss",
             "DBComboBox_bwlsszd",
             "Label_bwlbh",
             "DBEdit_bwl_ssnr",
             47,
             64,
             30,
             46,
             40,
             49,
             "DBGrid_bwl_bg",
             GridColumns::DateTitle,
             "DBMemo_bwl_nr",
             10,
             58},
    Notebook{"Label_txl_fz",
             "DBLookupComboBox_txlfz",
             "Button_txlzj",
             "Button_txlshch",
             "Button_txlbc",
             nullptr,
             nullptr,
             "Label_txlzhd",
             "DBLookupComboBox_txlzhdfz",
             "Label_txl_ss",
             "DBComboBox_txlsszd",
             "Label_txlbh",
             "DBEdit_txl_ssnr",
             47,
             92,
             40,
             46,
             0,
             0,
             "DBGrid_txl_bg",
             GridColumns::NameNoteMobile,
             "PageControl_txl",
             8,
             56},
    Notebook{"Label_khbd_fz",
             "DBLookupComboBox_khbdfz",
             "Button_khbdzj",
             "Button_khbdshch",
             "Button_khbdbc",
             nullptr,
             nullptr,
             "Label_khbdzhd",
             "DBLookupComboBox_khbdzhdfz",
             "Label_khbd_ss",
             "DBComboBox_khbdsszd",
             "Label_khbdbh",
             "DBEdit_khbd_ssnr",
             72,
             92,
             40,
             46,
             0,
             0,
             "DBGrid_khbd_bg",
             GridColumns::OnlyOne,
             "DBMemo_khbd_nr",
             10,
             58},
    Notebook{"Label_sites_fz",
             "DBLookupComboBox_sitesfz",
             "Button_siteszj",
             "Button_sitesshch",
             "Button_sitesbc",
             nullptr,
             nullptr,
             "Label_siteszhd",
             "DBLookupComboBox_siteszhdfz",
             "Label_sites_ss",
             "DBComboBox_sitessszd",
             "Label_sitesbh",
             "DBEdit_sites_ssnr",
             72,
             92,
             40,
             46,
             0,
             0,
             "DBGrid_sites_bg",
             GridColumns::OnlyOne,
             "DBMemo_sites_nr",
             10,
             83},
};

// The top-row buttons from right (退出) to left (分组).
constexpr std::array kTopButtons{"Button_tch", "Button_gy", "Button_lk", "Button_mm",
                                 "Button_yh",  "Button_ys", "Button_zt", "Button_fz"};

QString name(const char *n)
{
    return QLatin1String(n);
}

// The values set so far; reads fall back to the designed values, so each step can use
// what the steps before it set.
class Builder {
public:
    // A box is created by the first set for its name and holds only the values set, so applyLayout
    // can leave a control's other values alone.
    QHash<QString, Box> boxes;

    void setLeft(const char *n, int v) { boxes[name(n)].left = v; }
    void setWidth(const char *n, int v) { boxes[name(n)].width = v; }
    void setHeight(const char *n, int v) { boxes[name(n)].height = v; }
    void setVisible(const char *n, bool v) { boxes[name(n)].visible = v; }
    void setColumn(const char *grid, int column, int v)
    {
        boxes[name(grid) + QLatin1Char('/') + QString::number(column)].width = v;
    }

    // Returns the edge set so far, or else the designed one. A name with neither stops a debug
    // build and shows the name; without assertions it counts as 0, so a missing table entry
    // appears as a misplaced control.
    int left(const char *n) const
    {
        const auto it = boxes.constFind(name(n));
        if (it != boxes.cend() && it->left)
            return *it->left;
        const std::optional<int> d = designedLeft(name(n));
        Q_ASSERT_X(d, "computeLayout", n);
        return d.value_or(0);
    }
    // Same fallback for widths. A control whose width is computed must have it set before its
    // neighbour is placed, or the neighbour would be placed by the wrong value.
    int width(const char *n) const
    {
        const auto it = boxes.constFind(name(n));
        if (it != boxes.cend() && it->width)
            return *it->width;
        const std::optional<int> d = designedWidth(name(n));
        Q_ASSERT_X(d, "computeLayout", n);
        return d.value_or(0);
    }
    int right(const char *n) const { return left(n) + width(n); }

    // Places n after the control before it with the given gap.
    void after(const char *n, const char *before, int gap) { setLeft(n, right(before) + gap); }
};

// Lays the eight buttons from the right edge leftwards, then the check boxes and Button_gj before
// them. At W = 800 the button width is (800 - 127 - 235) / 8 = 54, cut to 46, so the first button
// starts at 751, Button_fz at 429, the check boxes at 369 and 297, and Button_gj at 248.
void topRow(Builder &b, int W)
{
    const int zdhh = b.width("CheckBox_zdhh");
    const int qm = b.width("CheckBox_qm");
    // With the designed widths 69 and 58 this reads 377 < W - 225, so the check boxes show from W
    // = 603. At 602 they are hidden and the buttons use their space: 377 / 8 = 47 before the cut,
    // against 241 / 8 = 30 at 603.
    const bool boxesShown = zdhh + qm + 250 < W - 225;
    int button = boxesShown ? (W - zdhh - qm - 235) / 8 : (W - 225) / 8;
    b.setVisible("CheckBox_zdhh", boxesShown);
    b.setVisible("CheckBox_qm", boxesShown);
    button = std::min(button, 46);

    int left = W - button - 3;
    for (const char *n : kTopButtons) {
        b.setWidth(n, button);
        b.setLeft(n, left);
        left -= button;
    }
    // Placed even while hidden, so they are right when the window widens.
    b.setLeft("CheckBox_qm", b.left("Button_fz") - qm - 2);
    b.setLeft("CheckBox_zdhh", b.left("CheckBox_qm") - zdhh - 3);
    // The 工具 button takes the free space left of the row, as wide as its buttons.
    b.setWidth("Button_gj", button);
    // Hidden check boxes still have stored edges, so the choice has to test boxesShown and not
    // whether an edge exists.
    b.setLeft("Button_gj", (boxesShown ? b.left("CheckBox_zdhh") : b.left("Button_fz")) - button - 3);
}

// Chains one notebook's row from left to right, placing a control by the right edge of the one
// before. Memos at W = 800 has its group selector at 28, the save button ending at 232, the days
// box ending at 312 and the search line at 529.
void toolRow(Builder &b, const Notebook &nb, int W, bool wide)
{
    const int selector = wide ? nb.selectorWide : nb.selectorNarrow;
    const int button = wide ? nb.buttonWide : nb.buttonNarrow;
    // The widths come first because after() reads them to place the next control.
    b.setWidth(nb.groupSelector, selector);
    b.setWidth(nb.groupPicker, selector);
    b.setWidth(nb.addButton, button);
    b.setWidth(nb.deleteButton, button);
    b.setWidth(nb.saveButton, button);
    if (nb.daysBox)
        b.setWidth(nb.daysBox, wide ? nb.daysWide : nb.daysNarrow);

    b.setLeft(nb.groupLabel, 2);
    b.after(nb.groupSelector, nb.groupLabel, 2);
    b.after(nb.addButton, nb.groupSelector, 2);
    b.after(nb.deleteButton, nb.addButton, 0);
    b.after(nb.saveButton, nb.deleteButton, 0);
    const char *beforePicker = nb.saveButton;
    if (nb.daysBox) {
        b.after(nb.daysLabel, nb.saveButton, 5);
        b.after(nb.daysBox, nb.daysLabel, 2);
        beforePicker = nb.daysBox;
    }
    b.after(nb.pickerLabel, beforePicker, 5);
    b.after(nb.groupPicker, nb.pickerLabel, 2);
    b.after(nb.searchLabel, nb.groupPicker, 5);
    b.after(nb.fieldList, nb.searchLabel, 2);
    b.after(nb.containsLabel, nb.fieldList, 5);
    b.after(nb.searchLine, nb.containsLabel, 2);
    // Takes the rest up to 13 pixels from the right edge, 258 for Memos at W = 800. In a very
    // narrow window this is negative, and applyLayout raises it to 0.
    b.setWidth(nb.searchLine, W - b.left(nb.searchLine) - 13);
}

// Needs the row that toolRow stored, since the grid is as wide as the controls above it. For Memos
// at W = 800 and H = 600 the grid is 312 + 1 = 313 wide and 545 high, its title column gets 313 -
// 63 - 35 = 215, and the text area starts at 314 with width 476.
void listsAndAreas(Builder &b, const Notebook &nb, int W, int H)
{
    // The grid reaches the last control of the row's left part: the days box on Memos,
    // the save button elsewhere.
    const char *end = nb.daysBox ? nb.daysBox : nb.saveButton;
    const int grid = b.right(end) - b.left(nb.grid);
    b.setWidth(nb.grid, grid);
    b.setHeight(nb.grid, H - 55);
    // The title column takes what the fixed columns leave; the rest covers the record
    // indicator and the scroll bar.
    switch (nb.columns) {
    case GridColumns::DateTitle:
        b.setColumn(nb.grid, 0, 63);
        b.setColumn(nb.grid, 1, grid - 63 - 35);
        break;
    case GridColumns::NameNoteMobile:
        b.setColumn(nb.grid, 0, 49);
        b.setColumn(nb.grid, 1, grid - 49 - 72 - 35);
        b.setColumn(nb.grid, 2, 72);
        break;
    case GridColumns::OnlyOne:
        b.setColumn(nb.grid, 0, grid - 33);
        break;
    }

    b.after(nb.rightPart, end, 2);
    b.setWidth(nb.rightPart, W - b.left(nb.rightPart) - nb.rightMargin);
    b.setHeight(nb.rightPart, H - nb.rightPartHeightCut);
}

// Lays out the contact pages inside PageControl_txl, whose size listsAndAreas must have stored. In
// rows that share out the width, the first and last fields are anchored and the rounding rest goes
// between them. The examples below take a window of 800 by 600, where PW is 530 and PH is 544.
void contactsPages(Builder &b)
{
    const int PW = b.width("PageControl_txl");
    // There is no designed height to fall back on, so the stored box is read directly and a
    // missing one counts as 0.
    const int PH = b.boxes.value(QStringLiteral("PageControl_txl")).height.value_or(0);

    // 个人, first row: 性别, 血型, 婚否.
    const int q1 = (PW - b.right("DBMemo_gr_xm") - 8) / 3 - b.width("Label_gr_xm") - 8;
    // Three fields share what lies right of DBMemo_gr_xm: (530 - 111 - 8) / 3 - 24 - 8 = 105 each.
    // One label width serves all three, since their captions have two characters each.
    b.after("Label_gr_xb", "DBMemo_gr_xm", 5);
    b.after("DBComboBox_gr_xb", "Label_gr_xb", 3);
    b.setWidth("DBComboBox_gr_xb", q1);
    b.after("Label_gr_xx", "DBComboBox_gr_xb", 5);
    b.after("DBComboBox_gr_xx", "Label_gr_xx", 3);
    b.setWidth("DBComboBox_gr_xx", q1);
    b.setWidth("DBComboBox_gr_hf", q1);
    b.setLeft("DBComboBox_gr_hf", PW - q1 - 8);
    b.setLeft("Label_gr_hf", b.left("DBComboBox_gr_hf") - b.width("Label_gr_hf") - 3);

    // 个人, second and third rows: 手机 and 腾讯, 专业 and 学校.
    const int q2 = (PW - b.right("DBMemo_gr_shr") - 8) / 2 - b.width("Label_gr_shr") - 8;
    // Two fields share the same space, each 411 / 2 - 24 - 8 = 173 wide. The odd pixel ends up in
    // the gap before Label_gr_tx, which is 6 instead of 5.
    b.after("Label_gr_shj", "DBMemo_gr_shr", 5);
    b.after("DBMemo_gr_shj", "Label_gr_shj", 3);
    b.setWidth("DBMemo_gr_shj", q2);
    b.setWidth("DBMemo_gr_tx", q2);
    b.setLeft("DBMemo_gr_tx", PW - q2 - 8);
    b.setLeft("Label_gr_tx", b.left("DBMemo_gr_tx") - b.width("Label_gr_tx") - 3);
    b.setLeft("Label_gr_zhy", b.left("Label_gr_shj"));
    b.setLeft("DBMemo_gr_zhy", b.left("DBMemo_gr_shj"));
    b.setLeft("Label_gr_yx", b.left("Label_gr_tx"));
    b.setLeft("DBMemo_gr_yx", b.left("DBMemo_gr_tx"));
    b.setWidth("DBMemo_gr_zhy", q2);
    b.setWidth("DBMemo_gr_yx", q2);

    // 个人, fourth row: 主页, 空间, 电邮.
    const int q3 = (PW - 8) / 3 - b.width("Label_gr_zhy") - 8;
    b.after("DBMemo_gr_site", "Label_gr_site", 3);
    b.setWidth("DBMemo_gr_site", q3);
    b.after("Label_gr_kj", "DBMemo_gr_site", 5);
    b.after("DBMemo_gr_kj", "Label_gr_kj", 3);
    b.setWidth("DBMemo_gr_dy", q3);
    b.setLeft("DBMemo_gr_dy", PW - q3 - 8);
    b.setLeft("Label_gr_dy", b.left("DBMemo_gr_dy") - b.width("Label_gr_dy") - 3);
    // The middle field fills the space between its neighbours, so a rest from the division by
    // three goes here and not into the gaps. The example gives 353 - 5 - 206 = 142, the same as
    // q3.
    b.setWidth("DBMemo_gr_kj", b.left("Label_gr_dy") - 5 - b.left("DBMemo_gr_kj"));

    // 个人, lower part: the report area and 其它 share one size.
    for (const char *n : {"Memo_gr_shr", "DBMemo_gr_qt"}) {
        b.setWidth(n, PW - 7);
        b.setHeight(n, PH - 106);
    }

    // 家庭.
    b.setWidth("DBMemo_jt_qt", b.width("DBMemo_gr_qt"));
    b.setHeight("DBMemo_jt_qt", PH - 54);
    b.after("Label_jt_dzh", "DBMemo_jt_dh", 5);
    b.setLeft("DBMemo_jt_yb", PW - b.width("DBMemo_jt_yb") - 8);
    b.setLeft("Label_jt_yb", b.left("DBMemo_jt_yb") - b.width("Label_jt_yb") - 3);
    b.after("DBMemo_jt_dzh", "Label_jt_dzh", 3);
    b.setWidth("DBMemo_jt_dzh", b.left("Label_jt_yb") - 5 - b.left("DBMemo_jt_dzh"));

    // 公司.
    b.after("DBMemo_gs_mch", "Label_gs_mch", 3);
    b.setLeft("DBMemo_gs_dh", PW - b.width("DBMemo_gs_dh") - 8);
    b.setLeft("Label_gs_dh", b.left("DBMemo_gs_dh") - b.width("Label_gs_dh") - 3);
    // Makes the field end 5 pixels before Label_gs_dh: 372 - 29 - 8 = 335, which runs from 32 to
    // 367.
    b.setWidth("DBMemo_gs_mch", b.left("Label_gs_dh") - b.right("Label_gs_mch") - 8);
    // (left − 5) / 2 − 5 − label − 3 taken exactly, then cut toward zero: doubling the
    // subtracted part keeps it in integers, and C++ division cuts toward zero.
    const int q4 = (b.left("Label_gs_dh") - 5 - 2 * (5 + b.width("Label_gs_zhy") + 3)) / 2;
    b.after("DBMemo_gs_zhy", "Label_gs_zhy", 3);
    b.setWidth("DBMemo_gs_zhy", q4);
    b.setWidth("DBMemo_gs_dy", q4);
    // Aligned with the right end of DBMemo_gs_mch, so both rows end at the same pixel whatever q4
    // lost in rounding.
    b.setLeft("DBMemo_gs_dy", b.right("DBMemo_gs_mch") - q4);
    b.setLeft("Label_gs_dy", b.left("DBMemo_gs_dy") - b.width("Label_gs_dy") - 3);
    b.setLeft("Label_gs_chzh", b.left("Label_gs_dh"));
    b.setLeft("Label_gs_yb", b.left("Label_gs_dh"));
    for (const char *n : {"DBMemo_gs_chzh", "DBMemo_gs_yb"}) {
        b.setLeft(n, b.left("DBMemo_gs_dh"));
        b.setWidth(n, b.width("DBMemo_gs_dh"));
    }
    b.setLeft("DBMemo_gs_dzh", b.left("DBMemo_gs_mch"));
    b.setWidth("DBMemo_gs_dzh", b.width("DBMemo_gs_mch"));
    b.setWidth("DBMemo_gs_qt", b.width("DBMemo_gr_qt"));
    b.setHeight("DBMemo_gs_qt", PH - 106);
}

} // namespace

// Counts 6 pixels for a character below 0x80 and 12 for others without asking the font, so the
// layout does not depend on the fonts installed. Two Chinese characters give 24 and an empty
// caption gives 0.
int captionWidth(QStringView caption)
{
    int width = 0;
    for (const QChar c : caption)
        width += c.unicode() < 0x80 ? 6 : 12;
    return width;
}

std::optional<int> designedWidth(const QString &objectName)
{
    const auto it = widthTable().constFind(objectName);
    if (it == widthTable().cend())
        return std::nullopt;
    return *it;
}

std::optional<int> designedLeft(const QString &objectName)
{
    const auto it = leftTable().constFind(objectName);
    if (it == leftTable().cend())
        return std::nullopt;
    return *it;
}

// Calculates without touching a widget, so the same W and H give the same result. Sizes are not
// clamped here: a small window can yield negative ones, which applyLayout corrects.
QHash<QString, Box> computeLayout(int W, int H)
{
    Builder b;
    b.setWidth("Page", W - 2);
    b.setHeight("Page", H - 5);

    topRow(b, W);

    // One limit switches all four rows together. For Memos the search line moves from 438 to 529
    // between W = 739 and W = 740, and its width drops from 288 to 198.
    const bool wide = W >= 740;
    for (const Notebook &nb : kNotebooks)
        toolRow(b, nb, W, wide);

    for (const Notebook &nb : kNotebooks)
        listsAndAreas(b, nb, W, H);
    // The Sites address line sits over the text area, below the row.
    b.setLeft("Label_sites_wzh", b.left("Label_siteszhd"));
    b.after("DBMemo_sites_wzh", "Label_sites_wzh", 2);
    b.setWidth("DBMemo_sites_wzh", W - b.left("DBMemo_sites_wzh") - 13);

    contactsPages(b);
    return b.boxes;
}

// Finds the children by name and skips names without a widget. The hash has no fixed order, which
// does no harm because the boxes hold final values that do not build on each other.
void applyLayout(QWidget *window, const QHash<QString, Box> &layout)
{
    for (auto it = layout.cbegin(); it != layout.cend(); ++it) {
        const QString &key = it.key();
        const Box &box = it.value();

        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            auto *named = window->findChild<QWidget *>(key.left(slash));
            // The named object may be the table itself or a widget that contains it, so a failed
            // cast leads to a search among its children.
            auto *grid = qobject_cast<QTableView *>(named);
            if (!grid && named)
                grid = named->findChild<QTableView *>();
            bool ok = false;
            const int column = key.mid(slash + 1).toInt(&ok);
            if (grid && ok && box.width)
                grid->setColumnWidth(column, std::max(0, *box.width));
            continue;
        }

        auto *widget = window->findChild<QWidget *>(key);
        if (!widget)
            continue;
        // Starting from the present geometry keeps what the box does not hold, such as the top
        // edge. moveLeft keeps the width, where setLeft would change it.
        QRect geometry = widget->geometry();
        if (box.left)
            geometry.moveLeft(*box.left);
        if (box.width)
            geometry.setWidth(std::max(0, *box.width));
        if (box.height)
            geometry.setHeight(std::max(0, *box.height));
        if (geometry != widget->geometry())
            widget->setGeometry(geometry);
        // isHidden() tells the widget's own state, while isVisible() is also false for a widget
        // whose page or window is not shown. Equal values here mean that the state differs from
        // the wanted one.
        if (box.visible && widget->isHidden() == *box.visible)
            widget->setVisible(*box.visible);
    }
}
