#include "findall/find_all_window.h"

#include "common/lock_state.h"
#include "common/run_command.h"
#include "data/database.h"
#include "data/table_view.h"
#include "findall/find_all_model.h"
#include "notebooks/find_all.h"
#include "notebooks/notebook_ui.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextLayout>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace {

// Draws a line's text with the words' matches marked (MarksRole).
class MarkedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariantList marks = index.data(FindAllModel::MarksRole).toList();
        if (marks.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        const QRect rect =
            style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(3, 0, -3, 0);
        QList<QTextLayout::FormatRange> formats;
        for (const QVariant &m : marks) {
            const QPoint p = m.toPoint();
            QTextLayout::FormatRange range;
            range.start = p.x();
            range.length = p.y();
            range.format.setBackground(QColor(255, 222, 89));
            range.format.setForeground(QColor(Qt::black));
            formats << range;
        }
        QTextLayout layout(text, opt.font);
        layout.setFormats(formats);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(1e6);
        layout.endLayout();
        painter->save();
        painter->setClipRect(rect);
        painter->setPen(opt.palette.color(QPalette::Normal, (opt.state & QStyle::State_Selected)
                                                                ? QPalette::HighlightedText
                                                                : QPalette::Text));
        const qreal y = rect.top() + (rect.height() - line.height()) / 2;
        layout.draw(painter, QPointF(rect.left(), y));
        painter->restore();
    }
};

} // namespace

FindAllWindow::FindAllWindow(const FindAllScope &scope)
    : QWidget(scope.window, Qt::Window), m_scope(scope), m_line(new QLineEdit(this)),
      m_results(new QTreeView(this)), m_status(new QLabel(this)), m_model(new FindAllModel(this)),
      m_pause(new QTimer(this))
{
    setObjectName(QStringLiteral("Form_findall"));
    setWindowTitle(QStringLiteral("搜索全部"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(720, 380);

    m_line->setObjectName(QStringLiteral("findAllLine"));
    m_line->setPlaceholderText(QStringLiteral("要找的文字，几个词用空格分开；拼音和首字母也可以"));
    m_line->setClearButtonEnabled(true);
    m_line->installEventFilter(this);

    m_model->setMayRead([this] { return mayRead(); });
    m_results->setObjectName(QStringLiteral("findAllResults"));
    m_results->setModel(m_model);
    m_results->setUniformRowHeights(true);
    m_results->setAllColumnsShowFocus(true);
    m_results->setRootIsDecorated(true);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setItemDelegate(new MarkedTextDelegate(m_results));
    m_results->header()->setStretchLastSection(true);
    m_results->setColumnWidth(FindAllModel::Title, 170);
    m_results->setColumnWidth(FindAllModel::Group, 80);
    m_results->setColumnWidth(FindAllModel::MatchedColumn, 70);
    m_results->installEventFilter(this);

    m_status->setObjectName(QStringLiteral("findAllStatus"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_line);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_status);

    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    connect(m_pause, &QTimer::timeout, this, [this] { search(false); });
    connect(m_line, &QLineEdit::textChanged, this, [this] {
        m_showWhenDone = false;
        m_pause->start(kPauseMs);
    });
    connect(m_line, &QLineEdit::returnPressed, this, [this] {
        if (m_pause->isActive() || m_line->text() != m_searched)
            searchNow();
        // Still waiting for the indexes: the first line is shown once the results are in.
        if (isPending()) {
            m_showWhenDone = true;
            return;
        }
        if (m_model->kind(m_results->currentIndex()) == FindAllModel::Heading)
            selectFirst();
        showResult(m_results->currentIndex());
    });
    connect(m_results, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &index) { showResult(index); });
    // A heading line is spanned over the columns, as is "还有 N 条".
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        for (int g = 0; g < m_model->rowCount(); ++g) {
            const QModelIndex heading = m_model->index(g, 0);
            m_results->setFirstColumnSpanned(g, {}, true);
            const int rows = m_model->rowCount(heading);
            if (rows > 0 && m_model->kind(m_model->index(rows - 1, 0, heading)) == FindAllModel::More)
                m_results->setFirstColumnSpanned(rows - 1, heading, true);
        }
        m_results->expandAll();
    });
    // The main window hides while it is locked or left: so does what it shows.
    if (m_scope.window)
        m_scope.window->installEventFilter(this);
}

bool FindAllWindow::mayRead() const
{
    return m_scope.db && m_scope.db->isOpen();
}

void FindAllWindow::searchNow()
{
    m_pause->stop();
    search(false);
}

bool FindAllWindow::isPending() const
{
    return m_pause->isActive();
}

void FindAllWindow::search(bool keepSelection)
{
    if (!mayRead()) {
        // The connection is busy (a compaction): again when it may be free.
        m_pause->start(kPauseMs * 4);
        return;
    }
    const QString text = m_line->text();
    // The indexes being read are waited for, the window's thread free meanwhile: the
    // engine would answer no sooner (the four indexes are read side by side), and the
    // typing would wait for it.
    bool loading = false;
    if (!findall::words(text).isEmpty() && !runCommand(this, [&] {
            prepare();
            loading = findall::indexesLoading(*m_scope.db);
        }))
        return;
    if (loading) {
        setStatus(QStringLiteral("正在准备搜索……"));
        m_pause->start(kWaitMs);
        return;
    }
    const QModelIndex current = m_results->currentIndex();
    const NotebookId keptNotebook = current.isValid() ? m_model->notebook(current) : NotebookId::Memos;
    const qint64 keptRowid = m_model->rowid(current);
    QList<findall::NotebookResult> results;
    // Lines are described as they come into view: a few dozen of the 800 at the most.
    const bool ok = runCommand(this, [&] { results = findall::find(*m_scope.db, text, 0); });
    if (!ok)
        return;
    m_searched = text;
    m_stale = false;
    m_model->setResults(m_scope.db, findall::words(text), std::move(results));
    const QModelIndex kept = keepSelection ? m_model->indexOf(keptNotebook, keptRowid) : QModelIndex();
    if (kept.isValid())
        m_results->setCurrentIndex(kept);
    else
        selectFirst();
    if (findall::words(text).isEmpty())
        setStatus(QString());
    else if (m_model->total() == 0)
        setStatus(QStringLiteral("没有找到“%1”。").arg(text.simplified()));
    else
        setStatus(QStringLiteral("共找到 %1 条记录。").arg(m_model->total()));
    if (std::exchange(m_showWhenDone, false))
        showResult(m_results->currentIndex());
}

void FindAllWindow::prepare()
{
    findall::prepareIndexes(*m_scope.db, [this](const NotebookDescriptor &nb) {
        NotebookController *c = m_scope.notebooks.value(int(nb.id));
        return c && c->records() ? c->records()->keyedSortColumn() : QString();
    });
}

void FindAllWindow::selectFirst()
{
    for (int g = 0; g < m_model->rowCount(); ++g) {
        const QModelIndex heading = m_model->index(g, 0);
        if (m_model->rowCount(heading) > 0) {
            m_results->setCurrentIndex(m_model->index(0, 0, heading));
            return;
        }
    }
    m_results->setCurrentIndex({});
}

// Up and Down from the line: the next line of the results that is not a heading.
void FindAllWindow::moveSelection(int step)
{
    QModelIndex at = m_results->currentIndex();
    if (!at.isValid()) {
        selectFirst();
        return;
    }
    for (QModelIndex next = step > 0 ? m_results->indexBelow(at) : m_results->indexAbove(at); next.isValid();
         next = step > 0 ? m_results->indexBelow(next) : m_results->indexAbove(next)) {
        if (m_model->kind(next) != FindAllModel::Heading) {
            m_results->setCurrentIndex(next);
            return;
        }
    }
}

bool FindAllWindow::showResult(const QModelIndex &index)
{
    const QModelIndex line = index.siblingAtColumn(0);
    switch (m_model->kind(line)) {
    case FindAllModel::Heading:
        return false;
    case FindAllModel::More: {
        const int row = line.row();
        const QModelIndex heading = line.parent();
        if (!mayRead() || !runCommand(this, [&] { m_model->showAll(line); }))
            return false;
        m_results->setCurrentIndex(m_model->index(row, 0, heading));
        return true;
    }
    case FindAllModel::Record:
        break;
    }
    if (!mayRead())
        return false;
    const NotebookId id = m_model->notebook(line);
    const qint64 rowid = m_model->rowid(line);
    bool shown = false;
    runCommand(this, [&] {
        // The record as it is now: changed or deleted since the search, perhaps.
        if (!m_model->refresh(line))
            return;
        const int page = int(id);
        NotebookController *controller = m_scope.notebooks.value(page);
        if (!controller)
            return;
        // The page first: a notebook opened after the first paint is read when shown.
        if (m_scope.pages)
            m_scope.pages->setCurrentIndex(page);
        shown = controller->showRecord(rowid);
    });
    if (!shown)
        setStatus(QStringLiteral("这条记录已经不在了。"));
    else
        setStatus(QString());
    return shown;
}

void FindAllWindow::setStatus(const QString &text)
{
    m_status->setText(text);
}

bool FindAllWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // Back from the main window, where records may have changed: the same search again,
        // the same line chosen.
        if (m_stale && !m_searched.isEmpty() && !m_pause->isActive())
            search(true);
        break;
    case QEvent::WindowDeactivate:
        m_stale = true;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool FindAllWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scope.window) {
        // hide(), not the window system's minimising: the window is left; or it locked.
        if ((event->type() == QEvent::Hide && !event->spontaneous()) || justLocked(m_scope.window, event)) {
            hide();
            // Nothing of the records, nor what was looked for, stays on screen meanwhile.
            m_line->clear();
            m_pause->stop();
            m_showWhenDone = false;
            m_model->clear();
            m_searched.clear();
            setStatus(QString());
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_line && key->modifiers() == Qt::NoModifier) {
        switch (key->key()) {
        case Qt::Key_Down:
            moveSelection(1);
            return true;
        case Qt::Key_Up:
            moveSelection(-1);
            return true;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            QApplication::sendEvent(m_results, event);
            return true;
        default:
            return false;
        }
    }
    if (watched == m_results && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        showResult(m_results->currentIndex());
        return true;
    }
    return false;
}

void FindAllWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindAllWindow::showEvent(QShowEvent *event)
{
    // The first time over the lower part of the main window, so that the page a result is
    // shown on stays in sight above; then where the user left it.
    if (!std::exchange(m_placed, true) && m_scope.window) {
        const QRect main = m_scope.window->frameGeometry();
        move(main.left() + (main.width() - width()) / 2, main.bottom() - height() - 40);
    }
    QWidget::showEvent(event);
    // The indexes are read while the user types, as a page's are: the search finds them in.
    if (!mayRead())
        return;
    runCommand(this, [this] { prepare(); });
    if (!m_searched.isEmpty() && m_searched == m_line->text())
        search(true);
}
