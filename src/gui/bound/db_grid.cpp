#include "bound/db_grid.h"

#include "bound/field_link.h"
#include "data/data_error.h"
#include "data/table_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

const char *const originalTextProperty = "qelvarOriginalText";

// Cell editor: a line edit that hands every keystroke to the model at once, so that a save
// or a move made while the editor is open takes what was typed. Escape puts the cell's
// text back as it was when the editor opened.
// Whether the style cuts the cell's text to fit: it draws the text in the item's text
// rectangle less a margin at each side, on one line.
bool isCut(const QStyleOptionViewItem &cell, const QWidget *view)
{
    if (cell.text.isEmpty())
        return false;
    if (cell.text.contains(QLatin1Char('\n')) || cell.text.contains(QChar::LineSeparator))
        return true;
    const QStyle *style = view->style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return cell.fontMetrics.horizontalAdvance(cell.text) > textRect.width() - 2 * margin;
}

class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        connect(editor, &QLineEdit::textEdited, this,
                [this, editor] { emit const_cast<GridDelegate *>(this)->commitData(editor); });
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            return;
        const QString text = index.data(Qt::EditRole).toString();
        if (!line->property(originalTextProperty).isValid())
            line->setProperty(originalTextProperty, text);
        // The model reports back each keystroke; setting the same text would move the cursor.
        if (line->text() != text)
            line->setText(text);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            model->setData(index, line->text(), Qt::EditRole);
    }

    // A cell too narrow for its text shows the whole text as its tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            QStyleOptionViewItem cell = option;
            initStyleOption(&cell, index);
            if (isCut(cell, view)) {
                QToolTip::showText(event->globalPos(), cell.text, view, view->visualRect(index));
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            auto *line = qobject_cast<QLineEdit *>(object);
            if (line && line->property(originalTextProperty).isValid()) {
                const QString original = line->property(originalTextProperty).toString();
                if (line->text() != original) {
                    line->setText(original);
                    emit commitData(line);
                }
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// Cells keep one pixel of room at each side of their text, as the grids were designed
// with; the usual three would cut a date in its 63-pixel column to "2026-1…".
class GridCellStyle : public QProxyStyle {
public:
    GridCellStyle() : QProxyStyle(QApplication::style()->name()) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_FocusFrameHMargin)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The record indicator: a fixed width and fixed row heights, so its size needs no
// measuring. (QHeaderView measures the titles of up to 200 rows for its size whenever the
// rows change: a third of the time of choosing a group.)
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}
    QSize sizeHint() const override { return QSize(minimumWidth(), defaultSectionSize()); }
};

} // namespace

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    auto *cellStyle = new GridCellStyle;
    cellStyle->setParent(this);
    setStyle(cellStyle);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);

    QHeaderView *titles = horizontalHeader();
    // A title press selects the column's cell in the current row, not the whole column;
    // a double-click on a divider would read every row to size the column.
    disconnect(titles, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(titles, &QHeaderView::sectionEntered, this, nullptr);
    disconnect(titles, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    connect(titles, &QHeaderView::sectionPressed, this, &DBGrid::onTitlePressed);
    connect(titles, &QHeaderView::sectionClicked, this, &DBGrid::titleClicked);

    QHeaderView *indicator = new IndicatorHeader(this);
    indicator->setSectionsClickable(true);
    setVerticalHeader(indicator);
    disconnect(indicator, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    // Fixed row heights: the grid never measures rows it does not show.
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultAlignment(Qt::AlignCenter);
    indicator->setHighlightSections(false);
    indicator->setFixedWidth(14);
    updateRowHeight();

    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &DBGrid::onFocusChanged);
}

DBGrid::DBGrid(TableView *view, const QList<GridColumn> &columns, QWidget *parent) : DBGrid(parent)
{
    setTableModel(new TableViewModel(view, columns, this));
}

DBGrid::~DBGrid()
{
    // QWidget's destructor gives the focus away, after this part of the grid is gone.
    disconnect(m_focusConnection);
}

void DBGrid::setTableModel(TableViewModel *model)
{
    if (m_model == model)
        return;
    disconnect(m_viewConnection);
    TableViewModel *old = m_model;
    m_model = model;
    if (model && !model->parent())
        model->setParent(this);
    setModel(model);
    if (old && old->parent() == this)
        old->deleteLater();
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &DBGrid::followView);
    connect(model, &TableViewModel::writeFailed, this,
            [this](const QString &message) { bound::showError(this, message); });
    if (TableView *view = model->view())
        m_viewConnection = connect(view, &TableView::currentChanged, this, &DBGrid::followView);
    for (int i = 0; i < model->columns().size(); ++i)
        setColumnWidth(i, model->columns().at(i).width);
    followView();
}

TableView *DBGrid::dataView() const
{
    return m_model ? m_model->view() : nullptr;
}

int DBGrid::columnCount() const
{
    return m_model ? m_model->columnCount() : 0;
}

QString DBGrid::columnName(int column) const
{
    return m_model ? m_model->columnName(column) : QString();
}

QString DBGrid::columnTitle(int column) const
{
    return m_model ? m_model->columnTitle(column) : QString();
}

void DBGrid::setColumnTitle(int column, const QString &title)
{
    if (m_model)
        m_model->setColumnTitle(column, title);
}

int DBGrid::selectedColumn() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : m_selectedColumn;
}

void DBGrid::setSelectedColumn(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    m_selectedColumn = column;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() != column)
        setCurrentIndex(m_model->index(current.row(), column));
}

void DBGrid::followView()
{
    if (m_moving) {
        m_followPending = true;
        return;
    }
    if (!m_model)
        return;
    TableView *view = m_model->view();
    const int row = view && view->isOpen() ? view->currentRow() : -1;
    QScopedValueRollback syncing(m_syncing, true);
    if (row < 0 || row >= m_model->rowCount()) {
        if (currentIndex().isValid())
            selectionModel()->clear();
        return;
    }
    const int column = qBound(0, selectedColumn(), qMax(0, m_model->columnCount() - 1));
    const QModelIndex target = m_model->index(row, column);
    if (currentIndex() != target) {
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target);
    }
}

void DBGrid::scheduleFollow()
{
    QMetaObject::invokeMethod(this, &DBGrid::followView, Qt::QueuedConnection);
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid() || !m_model)
        return;
    m_selectedColumn = current.column();
    TableView *view = m_model->view();
    if (!view || !view->isOpen() || current.row() == view->currentRow())
        return;
    QString error;
    {
        QScopedValueRollback moving(m_moving, true);
        try {
            // Leaving a changed record posts it first; that may fail.
            view->moveTo(current.row());
        } catch (const DataError &e) {
            error = e.message();
        }
    }
    if (!error.isEmpty())
        bound::showError(this, error);
    // The item view is still inside its own change of the current cell; when the move
    // ended elsewhere (refused, or the rows were read anew), set the grid to the view's
    // record once it is done.
    const bool followed = view->currentRow() == current.row() && currentIndex() == current;
    if (!followed || (m_followPending && !currentIndex().isValid()))
        scheduleFollow();
    m_followPending = false;
}

void DBGrid::onTitlePressed(int column)
{
    m_selectedColumn = column;
    const QModelIndex current = currentIndex();
    if (current.isValid())
        setCurrentIndex(m_model->index(current.row(), column));
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        deleteCurrentRecord();
        return;
    }
    // No row is added from the keyboard: Insert does nothing and Down stops at the last row.
    if (event->key() == Qt::Key_Insert) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::deleteCurrentRecord()
{
    TableView *view = dataView();
    if (!view || !view->isOpen() || view->currentRow() < 0)
        return;
    if (m_deleteGuard && !m_deleteGuard())
        return;
    QMessageBox question(QMessageBox::Question, QStringLiteral("Confirm"), QStringLiteral("Delete record?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return;
    try {
        // A row still being inserted is not in the file yet: dropping it is its deletion.
        if (view->state() == TableView::State::Insert)
            view->cancel();
        else
            view->remove();
    } catch (const DataError &e) {
        bound::showError(this, e.message());
    }
}

bool DBGrid::holds(const QWidget *widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

void DBGrid::onFocusChanged(QWidget *, QWidget *now)
{
    if (holds(now)) {
        m_holdsFocus = true;
        return;
    }
    // Focus going to another window (a dialog, a pop-up menu) comes back to the grid;
    // only a control of the grid's own window takes it away.
    if (!m_holdsFocus || !now || now->window() != window())
        return;
    m_holdsFocus = false;
    TableView *view = dataView();
    if (view && view->isOpen() && view->state() == TableView::State::Insert && !view->isModified()) {
        try {
            view->cancel();
        } catch (const DataError &e) {
            bound::showError(this, e.message());
        }
    }
    emit exited();
}

void DBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
}

void DBGrid::updateRowHeight()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(1);
}
