/*
 * Turns the table of control rows into live widgets and returns them as typed pointers.
 * buildControls walks the rows several times: first to create and place each widget through
 * create, then to settle stacking, tab order and double-click selection, which need the widgets to
 * exist already. A hash from objectName to widget links the passes; it resolves parents and tab
 * neighbours, and typed finally reads it to fill the result. Row order matters, since a parent
 * must come before its children and the tab chain follows the rows.
 */
#include "ui/control_builder.h"

#include "bound/db_combo_box.h"
#include "bound/db_edit.h"
#include "bound/db_grid.h"
#include "bound/db_lookup_combo_box.h"
#include "bound/db_memo.h"
#include "bound/table_view_model.h"
#include "common/click_label.h"
#include "common/ui_font.h"
#include "ui/controls.h"
#include "ui/resize_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <climits>

namespace {

constexpr int kLabelHeight = 12;

// Page tabs as tight as the window was designed with: the top-row commands begin where
// the four notebook tabs end at the smallest window, and each page's controls end where
// its page does. The usual style's roomier tabs would reach under the buttons and cut the
// bottom of every page.
class PageTabStyle : public QProxyStyle {
public:
    // Naming the style makes the proxy create its own base instance. Passing the application's
    // style object instead would hand its ownership to this proxy, and it would be destroyed along
    // with the tab bar.
    PageTabStyle() : QProxyStyle(QApplication::style()->name()) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_TabBarTabHSpace:
            return 12;
        case PM_TabBarTabVSpace:
            return 4;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// Default leaves the switch and shares the final return, so a role without a case of its own also
// gets the 12 px font.
QFont fontFor(FontRole role)
{
    switch (role) {
    case FontRole::BoxLarge:
        return songFont(14);
    case FontRole::LargeArea: {
        // Until the stored font is applied at start-up.
        QFont f(QStringLiteral("Fixedsys"));
        f.setPixelSize(16);
        return f;
    }
    case FontRole::Default:
        break;
    }
    return songFont(12);
}

// Keeps the order of the table rows, which becomes the column order given to the grid; a name
// without rows gives an empty list.
QList<GridColumn> columnsOf(const QString &grid)
{
    QList<GridColumn> out;
    for (const GridColumnRow &c : gridColumns()) {
        if (c.grid == grid)
            out.append({c.column, c.title, c.width});
    }
    return out;
}

QWidget *create(const ControlRow &s, QWidget *parent, const std::function<TableView *(const QString &)> &view)
{
    switch (s.kind) {
    case ControlKind::Label: {
        QLabel *label = s.clickable ? new ClickLabel(parent) : new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setText(s.caption);
        // A row with a link look must also be clickable. The cast below is unchecked, and on a
        // plain QLabel it would be undefined behaviour.
        if (s.link != LinkLook::None) {
            const QColor color = s.link == LinkLook::Blue ? QColor(0, 0, 255) : QColor(0, 128, 0);
            auto *click = static_cast<ClickLabel *>(label);
            // The label is both sender and context, so the connection ends with it and the
            // captured pointer cannot outlive it.
            QObject::connect(click, &ClickLabel::mouseMoved, click,
                             [click, color] { setLinkLook(click, color, true); });
            QObject::connect(click, &ClickLabel::mouseLeft, click,
                             [click, color] { setLinkLook(click, color, false); });
        }
        return label;
    }
    case ControlKind::Button: {
        auto *b = new QPushButton(s.caption, parent);
        b->setAutoDefault(false);
        return b;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(s.caption, parent);
    case ControlKind::SpinEdit: {
        auto *spin = new QSpinBox(parent);
        // A QSpinBox starts with the range 0 to 99 and clamps what it is given; the full int range
        // lets larger or negative values through unchanged.
        spin->setRange(INT_MIN, INT_MAX);
        spin->setValue(31);
        return spin;
    }
    case ControlKind::PageControl: {
        auto *tabs = new QTabWidget(parent);
        auto *style = new PageTabStyle;
        // setStyle does not take ownership, so the tab bar is made the parent and deletes the
        // style with itself.
        style->setParent(tabs->tabBar());
        tabs->tabBar()->setStyle(style);
        tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
        tabs->setFocusPolicy(Qt::NoFocus);
        tabs->setDocumentMode(false);
        return tabs;
    }
    case ControlKind::TabSheet: {
        // The page is made without a parent because addTab gives it one. The parent of a tab sheet
        // row must be a page control, as the cast is not checked.
        auto *page = new QWidget;
        static_cast<QTabWidget *>(parent)->addTab(page, s.caption);
        return page;
    }
    case ControlKind::GroupSelector:
    case ControlKind::GroupPicker: {
        auto *box = new DBLookupComboBox(view(s.view), s.column, view(s.listView), parent);
        box->setMaxVisibleItems(49);
        return box;
    }
    case ControlKind::SearchFieldList:
    case ControlKind::PickList: {
        auto *box = new DBComboBox(view(s.view), s.column, s.items, parent);
        // Just the search field list gets the longer drop-down; a pick list keeps the limit its
        // class sets.
        if (s.kind == ControlKind::SearchFieldList)
            box->setMaxVisibleItems(49);
        return box;
    }
    case ControlKind::SearchLine:
        return new DBEdit(view(s.view), s.column, parent);
    case ControlKind::Grid: {
        // The columns are found by the grid's own control name, so that name must match the one in
        // the column rows.
        auto *grid = new DBGrid(view(s.view), columnsOf(s.name), parent);
        QFont title(QStringLiteral("MS Sans Serif"));
        title.setPixelSize(11);
        grid->horizontalHeader()->setFont(title);
        return grid;
    }
    case ControlKind::OneLineBox: {
        auto *memo = new DBMemo(view(s.view), s.column, parent);
        memo->setOneLine(true);
        // Tab moves to the next control instead of typing a tab character, which keeps the tab
        // order below usable from inside a memo.
        memo->setTabChangesFocus(true);
        return memo;
    }
    case ControlKind::LargeArea: {
        auto *memo = new DBMemo(view(s.view), s.column, parent);
        memo->setTabChangesFocus(true);
        return memo;
    }
    case ControlKind::ReportArea: {
        auto *memo = new DBMemo(parent);
        memo->setTabChangesFocus(true);
        // This memo is bound to no view and stays out of sight until other code shows it.
        memo->hide();
        return memo;
    }
    }
    return nullptr;
}

// The built control of a row the window works with, of the kind it expects.
template <class T> T *take(const QHash<QString, QWidget *> &built, const QString &name)
{
    // An unknown name gives a null pointer, and qobject_cast of null is null, so a missing control
    // and one of the wrong class end in the same check.
    auto *w = qobject_cast<T *>(built.value(name));
    if (!w)
        qFatal("The main window's control %s is missing from its rows or of another kind", qPrintable(name));
    return w;
}

template <class T> T *take(const QHash<QString, QWidget *> &built, const char *name)
{
    return take<T>(built, QString::fromUtf8(name));
}

MainWindowControls typed(const QHash<QString, QWidget *> &built)
{
    MainWindowControls c;
    c.byName = built;
    c.Page = take<QTabWidget>(built, "Page");
    // The pages are appended in the order of the descriptors, and NotebookPage lookup by
    // NotebookId is a plain index into this list, so the two orders must agree.
    for (const NotebookDescriptor &nb : notebooks()) {
        NotebookPage &p = c.notebooks.emplace_back();
        p.page = take<QWidget>(built, nb.page);
        p.grid = take<DBGrid>(built, nb.grid);
        p.groupSelector = take<DBLookupComboBox>(built, nb.groupSelector);
        p.groupPicker = take<DBLookupComboBox>(built, nb.groupPicker);
        p.searchFieldList = take<DBComboBox>(built, nb.searchFieldList);
        p.searchLine = take<DBEdit>(built, nb.searchLine);
        p.addButton = take<QPushButton>(built, nb.addButton);
        p.deleteButton = take<QPushButton>(built, nb.deleteButton);
        p.saveButton = take<QPushButton>(built, nb.saveButton);
    }
    TopRow &t = c.top;
    t.CheckBox_zdhh = take<QCheckBox>(built, "CheckBox_zdhh");
    t.CheckBox_qm = take<QCheckBox>(built, "CheckBox_qm");
    t.Button_fz = take<QPushButton>(built, "Button_fz");
    t.Button_zt = take<QPushButton>(built, "Button_zt");
    t.Button_ys = take<QPushButton>(built, "Button_ys");
    t.Button_yh = take<QPushButton>(built, "Button_yh");
    t.Button_mm = take<QPushButton>(built, "Button_mm");
    t.Button_lk = take<QPushButton>(built, "Button_lk");
    t.Button_gy = take<QPushButton>(built, "Button_gy");
    t.Button_tch = take<QPushButton>(built, "Button_tch");

    c.SpinEdit_bwltsh = take<QSpinBox>(built, "SpinEdit_bwltsh");
    c.Label_bwl_tsh = take<ClickLabel>(built, "Label_bwl_tsh");
    c.DBMemo_khbd_nr = take<DBMemo>(built, "DBMemo_khbd_nr");
    c.Label_sites_wzh = take<ClickLabel>(built, "Label_sites_wzh");
    c.PageControl_txl = take<QTabWidget>(built, "PageControl_txl");
    c.Label_gr_xm = take<ClickLabel>(built, "Label_gr_xm");
    c.Label_gr_shr = take<ClickLabel>(built, "Label_gr_shr");
    c.Label_jt_dh = take<ClickLabel>(built, "Label_jt_dh");
    c.Label_gs_mch = take<ClickLabel>(built, "Label_gs_mch");
    c.Label_gr_dy = take<ClickLabel>(built, "Label_gr_dy");
    c.Label_gs_dy = take<ClickLabel>(built, "Label_gs_dy");
    c.Label_gr_site = take<ClickLabel>(built, "Label_gr_site");
    c.Label_gs_zhy = take<ClickLabel>(built, "Label_gs_zhy");
    c.DBMemo_gr_shr = take<DBMemo>(built, "DBMemo_gr_shr");
    c.DBMemo_gr_kj = take<DBMemo>(built, "DBMemo_gr_kj");
    c.DBMemo_gr_qt = take<DBMemo>(built, "DBMemo_gr_qt");
    c.Memo_gr_shr = take<DBMemo>(built, "Memo_gr_shr");
    // Membership follows the font role and not the control kind, so a row given the LargeArea font
    // must build a DBMemo or take ends the program.
    for (const ControlRow &s : mainWindowControls()) {
        if (s.font == FontRole::LargeArea)
            c.largeAreas << take<DBMemo>(built, s.name);
    }
    return c;
}

} // namespace

MainWindowControls buildControls(QWidget *window, const std::function<TableView *(const QString &)> &view)
{
    QHash<QString, QWidget *> built;
    for (const ControlRow &s : mainWindowControls()) {
        QWidget *parent = s.parent.isEmpty() ? window : built.value(s.parent);
        if (!parent)
            qFatal("The parent %s of the control %s comes after it in the rows", qPrintable(s.parent),
                   qPrintable(s.name));
        QWidget *w = create(s, parent, view);
        w->setObjectName(s.name);
        built.insert(s.name, w);
        // The tab widget sizes its own pages, so a sheet skips the placing, and with it the font,
        // hint and cursor settings.
        if (s.kind == ControlKind::TabSheet)
            continue;
        // The font has to be set before the label branch below, which measures the line height
        // from the widget's font metrics.
        w->setFont(fontFor(s.font));
        if (!s.hint.isEmpty())
            w->setToolTip(s.hint);
        if (s.handCursor)
            w->setCursor(Qt::PointingHandCursor);
        QRect place(s.x, s.y, s.w, s.h);
        if (s.kind == ControlKind::Label) {
            // Labels keep their designed width whatever font stands in for 宋体. Their
            // 12 px line fits SimSun; a stand-in font with a taller line would lose its
            // descenders and the hover underline, so the label grows to the line's
            // height, centred on its place.
            place.setWidth(designedWidth(s.name).value_or(captionWidth(s.caption)));
            place.setHeight(kLabelHeight);
            // A 17 px line gives extra = 5: the top moves up 2 and the bottom down 3. A line of 12
            // px or less leaves the place as it is.
            const int extra = w->fontMetrics().height() - kLabelHeight;
            if (extra > 0)
                place.adjust(0, -extra / 2, 0, extra - extra / 2);
        }
        w->setGeometry(place);
    }
    // The page control covers the whole window, the top row included; the top row stays
    // above it, so its commands are seen and clicked rather than the page control.
    for (const ControlRow &s : mainWindowControls()) {
        if (s.parent.isEmpty() && s.kind != ControlKind::PageControl)
            built.value(s.name)->raise();
    }
    // The tab chain is put together in three steps: controls inside pages in row order, then those
    // that name a predecessor, then the window's direct children at the end.
    QStringList chain;
    for (const ControlRow &s : mainWindowControls()) {
        if (s.tabStop && !s.parent.isEmpty() && s.tabAfter.isEmpty())
            chain << s.name;
    }
    // With A, B in the chain, X after A gives A, X, B. A second row Y after A goes directly behind
    // A as well: A, Y, X, B. A name not yet in the chain has index -1, which puts the control at
    // the front.
    for (const ControlRow &s : mainWindowControls()) {
        if (s.tabStop && !s.tabAfter.isEmpty())
            chain.insert(chain.indexOf(s.tabAfter) + 1, s.name);
    }
    for (const ControlRow &s : mainWindowControls()) {
        if (s.tabStop && s.parent.isEmpty())
            chain << s.name;
    }
    // Each call links one pair, so the pairs must be set from front to back for the whole chain to
    // hold. A chain of fewer than two names sets nothing.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(built.value(chain.at(i - 1)), built.value(chain.at(i)));
    // The flag takes effect on edits and memos; on a control of another class it is passed over
    // silently.
    for (const ControlRow &s : mainWindowControls()) {
        if (!s.selectAll)
            continue;
        QWidget *w = built.value(s.name);
        if (auto *edit = qobject_cast<DBEdit *>(w))
            edit->setSelectAllOnDoubleClick(true);
        else if (auto *memo = qobject_cast<DBMemo *>(w))
            memo->setSelectAllOnDoubleClick(true);
    }
    return typed(built);
}
