/*
 * Works out where the window's controls go for a size of W by H and puts the result on the
 * widgets. computeLayout fills a Builder with boxes keyed by control name and touches no widget;
 * applyLayout then moves, sizes, shows or hides the widgets that have a box. The steps in layoutOf
 * run in a fixed order because later ones read what earlier ones set: the page size, the top row,
 * the tool rows, the grids with their right parts, and last the rows that state their own place.
 */
#include "ui/resize_layout.h"

#include "base/notebook.h"
#include "ui/controls.h"

#include <QAbstractItemModel>
#include <QSet>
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
std::optional<int> designedWidthOf(const ControlRow *s)
{
    if (!s)
        return std::nullopt;
    // A label's width follows from its caption, whatever w holds; for other controls a negative w
    // means that there is no designed width.
    if (s->kind == ControlKind::Label)
        return captionWidth(s->caption);
    if (s->w < 0)
        return std::nullopt;
    return s->w;
}

// Collects the boxes while the layout is worked out. Reading a control before the step that sets
// it silently gives the designed value, so the order of the steps matters.
class Builder {
public:
    // The rows by name; null: the window's own table.
    explicit Builder(const QHash<QString, const ControlRow *> *rows = nullptr) : m_rows(rows) {}
    // A column width has the key "grid/column", such as "name/0". A member left empty tells
    // applyLayout to leave that side of the widget alone.
    QHash<QString, Box> boxes;

    const QList<ControlRow> &rows() const { return m_list ? *m_list : mainWindowControls(); }
    // Goes together with the name table of the constructor: with only one of the two, rows() and
    // rowOf() would describe different sets of controls.
    void setList(const QList<ControlRow> *list) { m_list = list; }
    const ControlRow *rowOf(const QString &n) const { return m_rows ? m_rows->value(n) : controlRow(n); }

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
        const ControlRow *s = rowOf(n);
        const std::optional<int> d = s ? std::optional<int>(s->x) : std::nullopt;
        // A name without a row stops a debug build here; with asserts off its value counts as 0.
        Q_ASSERT_X(d, "computeLayout", qPrintable(n));
        return d.value_or(0);
    }
    int width(const QString &n) const
    {
        const auto it = boxes.constFind(n);
        if (it != boxes.cend() && it->width)
            return *it->width;
        const std::optional<int> d = designedWidthOf(rowOf(n));
        Q_ASSERT_X(d, "computeLayout", qPrintable(n));
        return d.value_or(0);
    }
    int right(const QString &n) const { return left(n) + width(n); }

    // Places n after the control before it with the given gap.
    void after(const QString &n, const QString &before, int gap) { setLeft(n, right(before) + gap); }

private:
    const QHash<QString, const ControlRow *> *m_rows;
    const QList<ControlRow> *m_list = nullptr;
};

void topRow(Builder &b, int W)
{
    const int zdhh = b.width("CheckBox_zdhh");
    const int qm = b.width("CheckBox_qm");
    // The check boxes show only while W less their widths is above 475, which leaves each button
    // at least 30. With 150 for both boxes, W = 700 gives (700 - 385) / 8 = 39; at W = 600 they
    // hide and the buttons get 375 / 8 = 46.
    const bool boxesShown = zdhh + qm + 250 < W - 225;
    int button = boxesShown ? (W - zdhh - qm - 235) / 8 : (W - 225) / 8;
    b.setVisible("CheckBox_zdhh", boxesShown);
    b.setVisible("CheckBox_qm", boxesShown);
    button = std::min(button, 46);

    // The row is built from the right edge without gaps. At W = 500 with the boxes hidden, the
    // width is 34, the first button starts at 463 and the eighth at 463 - 7 * 34 = 225.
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

    // All widths but the search line's are set by now: after() adds the width of the control
    // before, so the chain must run from left to right.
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
    // The last control fills the row up to 13 short of W: starting at 500 with W = 800, it gets
    // 287.
    b.setWidth(nb.searchLine, W - b.left(nb.searchLine) - 13);
}

void listsAndAreas(Builder &b, const NotebookDescriptor &nb, int W, int H)
{
    const ToolRow &r = toolRow(nb.id);
    // The grid reaches the last control of the row's left part: the days box on Memos,
    // the save button elsewhere.
    const QString end = r.extraBox.isEmpty() ? nb.saveButton : r.extraBox;
    // The right end was set by placeToolRow, which must have run for this notebook.
    const int grid = b.right(end) - b.left(nb.grid);
    b.setWidth(nb.grid, grid);
    b.setHeight(nb.grid, H - 55);
    // Columns with a fit width keep it; the one without takes what they leave, and the
    // spare covers the record indicator and the scroll bar.
    int rest = grid - nb.gridSpare;
    // A grid of 200 with a spare of 30 and fit widths 60 and 0 leaves 110 for the second column.
    // In a narrow grid rest can fall below zero; applyLayout raises such a width to 0.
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

// The rows that state their place (Place): each value is worked out when it is first read,
// so a row may refer to one below it (a box that fills up to the label after it).
class Places {
public:
    explicit Places(Builder &b) : m_b(b) {}

    void placeAll()
    {
        // The first call resolves the whole row and the other two find it done. Rows reached
        // earlier through a reference are not worked out again.
        for (const ControlRow &s : m_b.rows()) {
            if (s.place.placed()) {
                left(s.name);
                width(s.name);
                height(s.name);
            }
        }
    }

private:
    Builder &m_b;
    // Rows whose values are final, and rows whose references are being followed right now; meeting
    // one of the latter again means a circle.
    QSet<QString> m_done, m_doing;

    const Place *placeOf(const QString &n) const
    {
        const ControlRow *s = m_b.rowOf(n);
        return s && s->place.placed() ? &s->place : nullptr;
    }
    // The page control that holds the row's page: its size is the page's.
    QString pageControlOf(const QString &n) const
    {
        const ControlRow *s = m_b.rowOf(n);
        const ControlRow *page = s ? m_b.rowOf(s->parent) : nullptr;
        return page ? page->parent : QString();
    }
    // Read without resolving, so the page control needs its size before placeAll runs. The height
    // has no designed value to fall back on and counts as 0 when no step set it.
    int pageWidth(const QString &n) { return m_b.width(pageControlOf(n)); }
    int pageHeight(const QString &n) { return m_b.boxes.value(pageControlOf(n)).height.value_or(0); }

    // Works out a row's values once, before any of them is read.
    void resolve(const QString &n)
    {
        const Place *p = placeOf(n);
        // A row without a stated place keeps what the earlier steps set, or its designed values.
        if (!p || m_done.contains(n))
            return;
        Q_ASSERT_X(!m_doing.contains(n), "computeLayout",
                   qPrintable(n + QStringLiteral(": a circle of places")));
        m_doing.insert(n);
        // The width first: a left from the right edge needs it.
        switch (p->width) {
        case Place::Width::Designed:
            break;
        case Place::Width::Share: {
            // The shares divide the span between shareFrom, or the page's left edge, and this end;
            // each share holds a label, a gap of 8 and the box. On a page of 616 the span is 608;
            // four shares with labels of 24 give boxes of 608 / 4 - 32 = 120.
            const int end = p->widthRef.isEmpty() ? pageWidth(n) - 8 : left(p->widthRef) - 5;
            const int span = end - (p->shareFrom.isEmpty() ? 0 : right(p->shareFrom));
            const int each = width(p->shareLabel) + 8;
            m_b.setWidth(n, p->exactShare ? (span - p->shares * each) / p->shares : span / p->shares - each);
            break;
        }
        case Place::Width::FillTo:
        case Place::Width::ToRightEdge:
            break; // from the left, below
        case Place::Width::Same:
            m_b.setWidth(n, width(p->widthRef));
            break;
        case Place::Width::PageLess:
            m_b.setWidth(n, pageWidth(n) - p->widthGap);
            break;
        }
        // The row's own width comes straight from m_b: width(n) would enter resolve again while n
        // is still in m_doing. On a page of 600, a width of 75 and a gap of 8 put RightEdge at
        // 517.
        switch (p->left) {
        case Place::Left::Designed:
            break;
        case Place::Left::After:
            m_b.setLeft(n, right(p->leftRef) + p->leftGap);
            break;
        case Place::Left::Before:
            m_b.setLeft(n, left(p->leftRef) - m_b.width(n) - p->leftGap);
            break;
        case Place::Left::RightEdge:
            m_b.setLeft(n, pageWidth(n) - m_b.width(n) - p->leftGap);
            break;
        case Place::Left::Under:
            m_b.setLeft(n, left(p->leftRef));
            break;
        case Place::Left::RightUnder:
            m_b.setLeft(n, right(p->leftRef) - m_b.width(n));
            break;
        }
        // These widths need the left found above. A left counted back from a right side has
        // therefore used the width known before this point.
        if (p->width == Place::Width::FillTo)
            m_b.setWidth(n, left(p->widthRef) - p->widthGap - m_b.left(n));
        if (p->width == Place::Width::ToRightEdge)
            m_b.setWidth(n, pageWidth(n) - p->widthGap - m_b.left(n));
        if (p->heightCut)
            m_b.setHeight(n, pageHeight(n) - *p->heightCut);
        m_doing.remove(n);
        m_done.insert(n);
    }

    int left(const QString &n)
    {
        resolve(n);
        return m_b.left(n);
    }
    int width(const QString &n)
    {
        resolve(n);
        return m_b.width(n);
    }
    int right(const QString &n) { return left(n) + width(n); }
    void height(const QString &n) { resolve(n); }
};

} // namespace

// Needs no font: an ASCII character counts 6 and any other UTF-16 unit 12, so "天数:" comes to 30.
int captionWidth(QStringView caption)
{
    int width = 0;
    for (const QChar c : caption)
        width += c.unicode() < 0x80 ? 6 : 12;
    return width;
}

std::optional<int> designedWidth(const QString &objectName)
{
    return designedWidthOf(controlRow(objectName));
}

std::optional<int> designedLeft(const QString &objectName)
{
    const ControlRow *s = controlRow(objectName);
    if (!s)
        return std::nullopt;
    return s->x;
}

namespace {

QHash<QString, Box> layoutOf(Builder &b, int W, int H)
{
    b.setWidth("Page", W - 2);
    b.setHeight("Page", H - 5);

    topRow(b, W);

    const bool wide = W >= 740;
    for (const NotebookDescriptor &nb : notebooks())
        placeToolRow(b, nb, W, wide);

    // A grid's width is measured to the end of controls that the loop above has placed.
    for (const NotebookDescriptor &nb : notebooks())
        listsAndAreas(b, nb, W, H);
    // The rows that state their place, on the pages now sized.
    Places(b).placeAll();
    return b.boxes;
}

} // namespace

QHash<QString, Box> computeLayout(int W, int H)
{
    Builder b;
    return layoutOf(b, W, H);
}

// Lays out the given rows instead of the window's own table. The map points into rows, which must
// stay unchanged during the call, and of two rows with the same name the later one counts. The
// notebooks and their tool rows still come from the fixed tables, so the controls they name must
// be among the rows wherever a designed value is read.
QHash<QString, Box> computeLayout(int W, int H, const QList<ControlRow> &rows)
{
    QHash<QString, const ControlRow *> byName;
    for (const ControlRow &s : rows)
        byName.insert(s.name, &s);
    Builder b(&byName);
    b.setList(&rows);
    return layoutOf(b, W, H);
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
            // The name may belong to a widget that contains the table; then the table view found
            // inside it is used.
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
        // Starting from the present geometry keeps the top, and each side the box leaves empty.
        QRect geometry = widget->geometry();
        if (box.left)
            geometry.moveLeft(*box.left);
        if (box.width)
            geometry.setWidth(std::max(0, *box.width));
        if (box.height)
            geometry.setHeight(std::max(0, *box.height));
        if (geometry != widget->geometry())
            widget->setGeometry(geometry);
        // isHidden tells whether the widget itself was hidden; isVisible would also be false while
        // only its page or window is not shown. Equal values here mean that the state differs from
        // the wanted one.
        if (box.visible && widget->isHidden() == *box.visible)
            widget->setVisible(*box.visible);
    }
}
