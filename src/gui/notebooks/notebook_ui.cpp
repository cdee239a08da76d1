#include "notebooks/notebook_ui.h"

#include "app/clock.h"
#include "bound/db_combo_box.h"
#include "bound/db_edit.h"
#include "bound/db_grid.h"
#include "bound/db_lookup_combo_box.h"
#include "data/database.h"
#include "data/marking.h"
#include "data/table_view.h"
#include "notebooks/search.h"
#include "notebooks/title_sort.h"

#include <QComboBox>
#include <QScopedValueRollback>
#include <QVariant>
#include <QWidget>

namespace {
// The tooltip an add control has while adding works.
constexpr char kReadyTip[] = "qelvar_readyToolTip";
} // namespace

NotebookController::NotebookController(const NotebookDescriptor &descriptor, const NotebookViews &views,
                                       Database *db, QObject *parent)
    : QObject(parent), m_nb(descriptor), m_views(views), m_db(db)
{
    setObjectName(QStringLiteral("notebook_") + m_nb.abbr);
    for (QWidget *w : std::as_const(m_views.addControls))
        w->setProperty(kReadyTip, w->toolTip());
    // The selector's text decides too: a group chosen, renamed or deleted, or 全部.
    if (m_views.groupSelector)
        connect(m_views.groupSelector, &QComboBox::currentTextChanged, this,
                &NotebookController::refreshAddControls);
    refreshAddControls();
}

void NotebookController::setGroupViewFlag(bool on)
{
    m_groupViewFlag = on;
    refreshAddControls();
}

QString NotebookController::addRefusal() const
{
    if (!showsAllGroups() && m_groupViewFlag)
        return {};
    // The group view is left by a search with text; otherwise no group is chosen.
    if (!showsAllGroups() && m_views.searchLine && !m_views.searchLine->text().isEmpty())
        return QStringLiteral("请先清空搜索或选择分组");
    return QStringLiteral("请先在分组中选择一个分组");
}

void NotebookController::refreshAddControls()
{
    const QString refusal = addRefusal();
    for (QWidget *w : std::as_const(m_views.addControls)) {
        w->setEnabled(refusal.isEmpty());
        w->setToolTip(refusal.isEmpty() ? w->property(kReadyTip).toString() : refusal);
    }
}

QString NotebookController::groupName() const
{
    return groupSelector()->displayText();
}

int NotebookController::groupNumber() const
{
    DBLookupComboBox *selector = groupSelector();
    QVariant key = selector->keyValue();
    // A group deleted in the group dialog leaves the selector showing no entry; its number
    // is still the chosen one, and still what the view lists.
    if (key.isNull() && selector->dataView() && selector->dataView()->isOpen())
        key = selector->dataView()->field(selector->column());
    return key.toInt();
}

void NotebookController::focusForTyping(const QString &column)
{
    DBGrid *g = grid();
    g->setFocus();
    g->setSelectedColumn(int(m_nb.gridColumnNames().indexOf(column)));
    records()->edit();
}

void NotebookController::add()
{
    add(appclock::today());
}

void NotebookController::add(const QDate &date)
{
    if (!canAdd())
        return;
    TableView *v = records();
    v->insert();
    if (m_nb.addsToday)
        v->setField(QStringLiteral("日期"), date);
    v->setField(QStringLiteral("分组"), groupNumber());
    v->setField(m_nb.placeholderColumn, m_nb.placeholderColumn);
    for (const auto &[column, value] : m_nb.addValues)
        v->setField(column, value);
    v->post();
    focusForTyping(m_nb.placeholderColumn);
}

void NotebookController::remove()
{
    TableView *v = records();
    if (v->recordCount() > 0 || v->state() == TableView::State::Insert)
        v->remove();
}

void NotebookController::save()
{
    TableView *v = records();
    if (v->isEditing())
        v->post();
    grid()->setFocus();
}

void NotebookController::gridExit()
{
    TableView *v = records();
    if (v->isEditing())
        v->post();
}

void NotebookController::titleClick(int column)
{
    DBGrid *g = grid();
    if (column < 0 || column >= g->columnCount())
        column = g->selectedColumn();
    TableView *v = records();
    if (const std::optional<QString> sort = titlesort::nextSort(m_nb, g->columnName(column), v->sort()))
        v->setSort(*sort);
    refreshTitleMarks();
}

void NotebookController::refreshTitleMarks()
{
    DBGrid *g = grid();
    QStringList columns;
    for (int i = 0; i < g->columnCount(); ++i)
        columns << g->columnName(i);
    const QList<std::optional<QString>> titles = titlesort::titles(m_nb, columns, records()->sort());
    for (int i = 0; i < g->columnCount(); ++i) {
        if (titles.at(i))
            g->setColumnTitle(i, *titles.at(i));
    }
}

void NotebookController::applyGroupView()
{
    TableView *v = records();
    if (!showsAllGroups()) {
        m_groupViewFlag = true;
        refreshAddControls();
        v->setFilter(search::groupCondition(groupNumber()));
    } else {
        v->setFilter(QString());
    }
}

void NotebookController::pickGroup()
{
    TableView *v = records();
    if (v->isEditing())
        v->post();
}

void NotebookController::prepareSearch()
{
    m_db->prepareSearchIndex(m_nb.recordTable, search::indexedColumns(m_nb, records()->keyedSortColumn()));
}

void NotebookController::search()
{
    prepareSearch();
    const QString field = m_views.searchFieldList->currentText();
    const QString text = m_views.searchLine->text();
    if (text.isEmpty()) {
        applyGroupView();
        return;
    }
    m_groupViewFlag = false;
    refreshAddControls();
    TableView *v = records();
    // A file opened read-only cannot take the marks: the same records come from a filter.
    if (!showsAllGroups() && search::isCombined(m_nb, field) && !m_db->isReadOnly()) {
        if (v->filter() == kMarkFilter) {
            mark();
        } else {
            // The new filter reads the rows anyway: reading them under the old one first
            // would only cost time.
            setMarks();
            v->setFilter(kMarkFilter);
        }
        return;
    }
    v->setFilter(search::searchFilter(m_nb, showsAllGroups(), groupNumber(), field, text));
}

void NotebookController::setMarks()
{
    TableView *v = records();
    // A pending edit is saved first, so that the marks judge what the user typed. Its own
    // re-marking would only repeat what follows.
    if (v->isEditing()) {
        const QScopedValueRollback remarking(m_remarking, true);
        v->checkBrowseMode();
    }
    const QString text = m_views.searchLine->text();
    setFlagWhere(*m_db, m_nb.recordTable, QStringLiteral("筛选"),
                 search::markCondition(m_nb, groupNumber(), text));
}

void NotebookController::mark()
{
    setMarks();
    // Read the marks afresh; the view keeps its filter and order, the first record current.
    records()->refresh();
}

void NotebookController::afterPost()
{
    TableView *v = records();
    if (m_remarking || v->filter() != kMarkFilter)
        return;
    const QScopedValueRollback remarking(m_remarking, true);
    const int p = v->recNo();
    mark();
    refreshTitleMarks();
    moveToPosition(p);
}

void NotebookController::walkRecords(const std::function<void()> &visit)
{
    TableView *v = records();
    {
        const QScopedValueRollback remarking(m_remarking, true);
        for (v->first(); !v->eof(); v->next())
            visit();
    }
    if (v->filter() == kMarkFilter) {
        mark();
        refreshTitleMarks();
    }
}

void NotebookController::moveToPosition(int p)
{
    TableView *v = records();
    v->first();
    v->moveBy(p - 1);
}

bool NotebookController::showRecord(qint64 rowid)
{
    TableView *v = records();
    if (v->moveToRowId(rowid))
        return true;
    // The bound controls follow their settings-row columns, as when the user clears the
    // line or chooses 全部.
    if (DBEdit *line = m_views.searchLine; line && !line->text().isEmpty())
        line->dataView()->setField(line->column(), QString());
    applyGroupView();
    if (v->moveToRowId(rowid))
        return true;
    if (showsAllGroups())
        return false;
    DBLookupComboBox *selector = groupSelector();
    const int all = selector->findText(kAllGroups);
    if (all < 0)
        return false;
    selector->dataView()->setField(selector->column(), selector->itemData(all));
    applyGroupView();
    return v->moveToRowId(rowid);
}
