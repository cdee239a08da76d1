#include "ui/resize_layout.h"

#include "base/notebook.h"
#include "ui/controls.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <array>

namespace {

// The top-row buttons from right (退出) to left (分组).
constexpr std::array kTopButtons{"Button_tch", "Button_gy", "Button_lk", "Button_mm",
                                 "Button_yh",  "Button_ys", "Button_zt", "Button_fz"};

// The values set so far; reads fall back to the designed values, so each step can use
// what the steps before it set.
class Builder {
public:
    QHash<QString, Box> boxes;

    void setLeft(const QString &n, int v) { boxes[n].left = v; }
    void setWidth(const QString &n, int v) { boxes[n].width = v; }
    void setHeight(const QString &n, int v) { boxes[n].height = v; }
    void setVisible(const QString &n, bool v) { boxes[n].visible = v; }
    void setColumn(const QString &grid, int column, int v)
    {
        boxes[grid + QLatin1Char('/') + QString::number(column)].width = v;
    }

    int left(const QString &n) const
    {
        const auto it = boxes.constFind(n);
        if (it != boxes.cend() && it->left)
            return *it->left;
        const std::optional<int> d = designedLeft(n);
        Q_ASSERT_X(d, "computeLayout", qPrintable(n));
        return d.value_or(0);
    }
    int width(const QString &n) const
    {
        const auto it = boxes.constFind(n);
        if (it != boxes.cend() && it->width)
            return *it->width;
        const std::optional<int> d = designedWidth(n);
        Q_ASSERT_X(d, "computeLayout", qPrintable(n));
        return d.value_or(0);
    }
    int right(const QString &n) const { return left(n) + width(n); }

    // Places n after the control before it with the given gap.
    void after(const QString &n, const QString &before, int gap) { setLeft(n, right(before) + gap); }
};

void topRow(Builder &b, int W)
{
    const int zdhh = b.width("CheckBox_zdhh");
    const int qm = b.width("CheckBox_qm");
    const bool boxesShown = zdhh + qm + 250 < W - 225;
    int button = boxesShown ? (W - zdhh - qm - 235) / 8 : (W - 225) / 8;
    b.setVisible("CheckBox_zdhh", boxesShown);
    b.setVisible("CheckBox_qm", boxesShown);
    button = std::min(button, 46);

    int left = W - button - 3;
    for (const char *top : kTopButtons) {
        const QString n = QLatin1String(top);
        b.setWidth(n, button);
        b.setLeft(n, left);
        left -= button;
    }
    // Placed even while hidden, so they are right when the window widens.
    b.setLeft("CheckBox_qm", b.left("Button_fz") - qm - 2);
    b.setLeft("CheckBox_zdhh", b.left("CheckBox_qm") - zdhh - 3);
    // The 工具 button takes the free space left of the row, as wide as its buttons.
    b.setWidth("Button_gj", button);
    b.setLeft("Button_gj", (boxesShown ? b.left("CheckBox_zdhh") : b.left("Button_fz")) - button - 3);
}

void placeToolRow(Builder &b, const NotebookDescriptor &nb, int W, bool wide)
{
    const ToolRow &r = toolRow(nb.id);
    const int selector = wide ? r.selectorWide : r.selectorNarrow;
    const int button = wide ? r.buttonWide : r.buttonNarrow;
    b.setWidth(nb.groupSelector, selector);
    b.setWidth(nb.groupPicker, selector);
    b.setWidth(nb.addButton, button);
    b.setWidth(nb.deleteButton, button);
    b.setWidth(nb.saveButton, button);
    if (!r.extraBox.isEmpty())
        b.setWidth(r.extraBox, wide ? r.extraBoxWide : r.extraBoxNarrow);

    b.setLeft(r.groupLabel(), 2);
    b.after(nb.groupSelector, r.groupLabel(), 2);
    b.after(nb.addButton, nb.groupSelector, 2);
    b.after(nb.deleteButton, nb.addButton, 0);
    b.after(nb.saveButton, nb.deleteButton, 0);
    QString beforePicker = nb.saveButton;
    if (!r.extraBox.isEmpty()) {
        b.after(r.extraLabel, nb.saveButton, 5);
        b.after(r.extraBox, r.extraLabel, 2);
        beforePicker = r.extraBox;
    }
    b.after(r.pickerLabel(), beforePicker, 5);
    b.after(nb.groupPicker, r.pickerLabel(), 2);
    b.after(r.searchLabel, nb.groupPicker, 5);
    b.after(nb.searchFieldList, r.searchLabel, 2);
    b.after(r.includesLabel(), nb.searchFieldList, 5);
    b.after(nb.searchLine, r.includesLabel(), 2);
    b.setWidth(nb.searchLine, W - b.left(nb.searchLine) - 13);
}

void listsAndAreas(Builder &b, const NotebookDescriptor &nb, int W, int H)
{
    const ToolRow &r = toolRow(nb.id);
    // The grid reaches the last control of the row's left part: the days box on Memos,
    // the save button elsewhere.
    const QString end = r.extraBox.isEmpty() ? nb.saveButton : r.extraBox;
    const int grid = b.right(end) - b.left(nb.grid);
    b.setWidth(nb.grid, grid);
    b.setHeight(nb.grid, H - 55);
    // Columns with a fit width keep it; the one without takes what they leave, and the
    // spare covers the record indicator and the scroll bar.
    int rest = grid - nb.gridSpare;
    for (const GridColumnDef &c : nb.gridColumns)
        rest -= c.fitWidth;
    for (int i = 0; i < nb.gridColumns.size(); ++i) {
        const int fit = nb.gridColumns.at(i).fitWidth;
        b.setColumn(nb.grid, i, fit ? fit : rest);
    }

    b.after(r.rightPart, end, 2);
    b.setWidth(r.rightPart, W - b.left(r.rightPart) - r.rightMargin);
    b.setHeight(r.rightPart, H - r.rightPartHeightCut);
}

void contactsPages(Builder &b)
{
    const int PW = b.width("PageControl_txl");
    const int PH = b.boxes.value(QStringLiteral("PageControl_txl")).height.value_or(0);

    // 个人, first row: 性别, 血型, 婚否.
    const int q1 = (PW - b.right("DBMemo_gr_xm") - 8) / 3 - b.width("Label_gr_xm") - 8;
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
    b.setWidth("DBMemo_gr_kj", b.left("Label_gr_dy") - 5 - b.left("DBMemo_gr_kj"));

    // 个人, lower part: the report area and 其它 share one size.
    for (const QString &n : {QStringLiteral("Memo_gr_shr"), QStringLiteral("DBMemo_gr_qt")}) {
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
    b.setWidth("DBMemo_gs_mch", b.left("Label_gs_dh") - b.right("Label_gs_mch") - 8);
    // (left − 5) / 2 − 5 − label − 3 taken exactly, then cut toward zero: doubling the
    // subtracted part keeps it in integers, and C++ division cuts toward zero.
    const int q4 = (b.left("Label_gs_dh") - 5 - 2 * (5 + b.width("Label_gs_zhy") + 3)) / 2;
    b.after("DBMemo_gs_zhy", "Label_gs_zhy", 3);
    b.setWidth("DBMemo_gs_zhy", q4);
    b.setWidth("DBMemo_gs_dy", q4);
    b.setLeft("DBMemo_gs_dy", b.right("DBMemo_gs_mch") - q4);
    b.setLeft("Label_gs_dy", b.left("DBMemo_gs_dy") - b.width("Label_gs_dy") - 3);
    b.setLeft("Label_gs_chzh", b.left("Label_gs_dh"));
    b.setLeft("Label_gs_yb", b.left("Label_gs_dh"));
    for (const QString &n : {QStringLiteral("DBMemo_gs_chzh"), QStringLiteral("DBMemo_gs_yb")}) {
        b.setLeft(n, b.left("DBMemo_gs_dh"));
        b.setWidth(n, b.width("DBMemo_gs_dh"));
    }
    b.setLeft("DBMemo_gs_dzh", b.left("DBMemo_gs_mch"));
    b.setWidth("DBMemo_gs_dzh", b.width("DBMemo_gs_mch"));
    b.setWidth("DBMemo_gs_qt", b.width("DBMemo_gr_qt"));
    b.setHeight("DBMemo_gs_qt", PH - 106);
}

} // namespace

int captionWidth(QStringView caption)
{
    int width = 0;
    for (const QChar c : caption)
        width += c.unicode() < 0x80 ? 6 : 12;
    return width;
}

std::optional<int> designedWidth(const QString &objectName)
{
    const ControlSpec *s = controlSpec(objectName);
    if (!s)
        return std::nullopt;
    if (s->kind == ControlKind::Label)
        return captionWidth(s->caption);
    if (s->w < 0)
        return std::nullopt;
    return s->w;
}

std::optional<int> designedLeft(const QString &objectName)
{
    const ControlSpec *s = controlSpec(objectName);
    if (!s)
        return std::nullopt;
    return s->x;
}

QHash<QString, Box> computeLayout(int W, int H)
{
    Builder b;
    b.setWidth("Page", W - 2);
    b.setHeight("Page", H - 5);

    topRow(b, W);

    const bool wide = W >= 740;
    for (const NotebookDescriptor &nb : notebooks())
        placeToolRow(b, nb, W, wide);

    for (const NotebookDescriptor &nb : notebooks())
        listsAndAreas(b, nb, W, H);
    // The Sites address line sits over the text area, below the row.
    b.setLeft("Label_sites_wzh", b.left("Label_siteszhd"));
    b.after("DBMemo_sites_wzh", "Label_sites_wzh", 2);
    b.setWidth("DBMemo_sites_wzh", W - b.left("DBMemo_sites_wzh") - 13);

    contactsPages(b);
    return b.boxes;
}

void applyLayout(const QHash<QString, QWidget *> &controls, const QHash<QString, Box> &layout)
{
    for (auto it = layout.cbegin(); it != layout.cend(); ++it) {
        const QString &key = it.key();
        const Box &box = it.value();

        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            QWidget *named = controls.value(key.left(slash));
            auto *grid = qobject_cast<QTableView *>(named);
            if (!grid && named)
                grid = named->findChild<QTableView *>();
            bool ok = false;
            const int column = key.mid(slash + 1).toInt(&ok);
            if (grid && ok && box.width)
                grid->setColumnWidth(column, std::max(0, *box.width));
            continue;
        }

        QWidget *widget = controls.value(key);
        if (!widget)
            continue;
        QRect geometry = widget->geometry();
        if (box.left)
            geometry.moveLeft(*box.left);
        if (box.width)
            geometry.setWidth(std::max(0, *box.width));
        if (box.height)
            geometry.setHeight(std::max(0, *box.height));
        if (geometry != widget->geometry())
            widget->setGeometry(geometry);
        if (box.visible && widget->isHidden() == *box.visible)
            widget->setVisible(*box.visible);
    }
}
