#include "ui/window_state.h"

#include "bound/db_memo.h"
#include "common/run_command.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "ui/tools_button.h"
#include "ui/window_placement.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>
#include <algorithm>

using windowsize::kMinHeight;
using windowsize::kMinWidth;

WindowState::WindowState(const WindowStateScope &scope, QObject *parent)
    : QObject(parent), m_scope(scope), m_window(scope.window)
{
    m_storedFont.font = QFont(QStringLiteral("Fixedsys"));
    m_storedFont.font.setPixelSize(16);
    for (auto *tabs : {m_scope.pages, m_scope.contactPages}) {
        for (int i = 0; i < tabs->count(); ++i) {
            m_pages << tabs->widget(i);
            tabs->widget(i)->installEventFilter(this);
        }
    }
}

bool WindowState::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched->isWidgetType() &&
        m_pages.contains(static_cast<QWidget *>(watched)))
        fitToPage(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

// Restoring and saving the settings row.

// Every stored value that is empty or does not fit leaves its property as it was, so no
// settings value can stop the program from starting.
void WindowState::restore()
{
    TableView *row = m_scope.settingsRow;
    const auto stored = [row](const char *column) { return row->field(QString::fromUtf8(column)); };

    // Place and size are the outer ones, each column on its own. A maximised window
    // (during a compaction) already covers the area it has just saved and stays as it is.
    if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect outer = m_window->frameGeometry();
        const QVariant left = stored("left");
        const QVariant top = stored("top");
        const QVariant width = stored("width");
        const QVariant height = stored("height");
        if (!left.isNull() || !top.isNull())
            m_restoredPos =
                QPoint(left.isNull() ? outer.left() : left.toInt(), top.isNull() ? outer.top() : top.toInt());
        // A window larger than twice the desktop is a damaged value, not a choice.
        QSize largest(4096, 4096);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            largest = largest.expandedTo(screen->virtualSize() * 2);
        if (!width.isNull() || !height.isNull())
            m_restoredOuterSize = QSize(
                width.isNull() ? outer.width() : qBound(kMinWidth, width.toInt(), largest.width()),
                height.isNull() ? outer.height() : qBound(kMinHeight, height.toInt(), largest.height()));
        // A shown window knows its frame (a restore after a compaction); a hidden one is
        // placed again once the window system has framed it.
        m_frameAdjusted = m_window->isVisible() && !framedSize().isNull();
        placeWindow();
    }

    if (const std::optional<int> page = storedPage())
        m_scope.pages->setCurrentIndex(*page);
    const QVariant subPage = stored("通讯录活动窗口");
    QTabWidget *subPages = m_scope.contactPages;
    if (!subPage.isNull() && subPage.toInt() >= 0 && subPage.toInt() < subPages->count())
        subPages->setCurrentIndex(subPage.toInt());

    // A box stored on runs its own action (look, effect, and the value written back); a
    // box stored off takes the look that goes with it.
    QCheckBox *wrap = m_scope.wordWrap;
    const QVariant wrapValue = stored("自动换行");
    if (!wrapValue.isNull()) {
        const QSignalBlocker quiet(wrap);
        wrap->setChecked(wrapValue.toBool());
    }
    if (!wrapValue.isNull() && wrap->isChecked())
        wordWrapClicked();
    else
        applyWordWrap(wrap->isChecked());
    QCheckBox *onTop = m_scope.stayOnTop;
    const QVariant onTopValue = stored("最前面");
    if (!onTopValue.isNull()) {
        const QSignalBlocker quiet(onTop);
        onTop->setChecked(onTopValue.toBool());
    }
    if (!onTopValue.isNull() && onTop->isChecked())
        stayOnTopClicked();
    else
        applyStayOnTop(onTop->isChecked());

    readStoredFont(row, m_storedFont);
    applyAreaFont();
}

std::optional<int> WindowState::storedPage() const
{
    const QVariant page = m_scope.settingsRow->field(QStringLiteral("活动窗口"));
    if (page.isNull() || page.toInt() < 0 || page.toInt() >= m_scope.pages->count())
        return std::nullopt;
    return page.toInt();
}

void WindowState::restoreNotebook(NotebookController *nb)
{
    TableView *row = m_scope.settingsRow;
    const QVariant sort = row->field(nb->descriptor().settingsSort());
    if (!sort.isNull()) {
        try {
            nb->records()->setSort(sort.toString());
        } catch (const DataError &) {
            // A sort text naming no column keeps the order the view has.
        }
    }
    nb->refreshTitleMarks();
    TableView *v = nb->records();
    // No stored group at all: the whole notebook, as a fresh start shows it.
    if (row->field(nb->descriptor().settingsGroup()).isNull())
        v->setFilter(QString());
    else
        nb->applyGroupView();
    v->first();
    v->moveBy(row->field(nb->descriptor().settingsPosition()).toInt());
}

void WindowState::writeSettings(const std::function<void(TableView *)> &write)
{
    // A file opened read-only keeps the window's state for this run only.
    if (m_scope.db->isReadOnly())
        return;
    TableView *row = m_scope.settingsRow;
    row->edit();
    write(row);
    row->post();
}

void WindowState::save()
{
    for (NotebookController *nb : std::as_const(m_scope.notebooks)) {
        if (nb->records()->isEditing())
            nb->records()->post();
    }
    writeSettings([this](TableView *row) {
        const QRect frame = m_window->frameGeometry();
        row->setField(QStringLiteral("left"), frame.left());
        row->setField(QStringLiteral("top"), frame.top());
        row->setField(QStringLiteral("width"), frame.width());
        row->setField(QStringLiteral("height"), frame.height());
        row->setField(QStringLiteral("活动窗口"), m_scope.pages->currentIndex());
        row->setField(QStringLiteral("通讯录活动窗口"), m_scope.contactPages->currentIndex());
        for (NotebookController *nb : std::as_const(m_scope.notebooks))
            row->setField(nb->descriptor().settingsPosition(), nb->records()->recNo() - 1);
        for (NotebookController *nb : std::as_const(m_scope.notebooks))
            row->setField(nb->descriptor().settingsSort(), nb->records()->sort());
    });
}

// Word wrap, stay on top and the font.

void WindowState::applyWordWrap(bool on)
{
    for (DBMemo *area : std::as_const(m_scope.largeAreas)) {
        area->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    }
}

void WindowState::applyStayOnTop(bool on)
{
    if (bool(m_window->windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // Changing a widget's flags makes a new native window, hidden, which the window system
    // then places by its inner corner where the old frame's corner was: each change moved
    // the window up by its title bar. A window that exists takes the flag as it is.
    if (QWindow *native = m_window->windowHandle()) {
        m_window->overrideWindowFlags(flags);
        native->setFlags(flags);
        return;
    }
    m_window->setWindowFlags(flags);
}

void WindowState::applyAreaFont()
{
    QFont font = m_storedFont.font;
    for (DBMemo *area : std::as_const(m_scope.largeAreas)) {
        area->setFont(font);
        QPalette p = area->palette();
        p.setColor(QPalette::Text, colorFromWindows(m_storedFont.color));
        area->setPalette(p);
    }
}

void WindowState::wordWrapClicked()
{
    runCommand(m_window, [this] {
        const bool on = m_scope.wordWrap->isChecked();
        applyWordWrap(on);
        writeSettings([on](TableView *row) { row->setField(QStringLiteral("自动换行"), on); });
    });
}

void WindowState::stayOnTopClicked()
{
    runCommand(m_window, [this] {
        const bool on = m_scope.stayOnTop->isChecked();
        applyStayOnTop(on);
        writeSettings([on](TableView *row) { row->setField(QStringLiteral("最前面"), on); });
    });
}

void WindowState::chooseFont()
{
    const std::optional<QFont> chosen = ::chooseFont(m_storedFont.font, m_window);
    if (!chosen)
        return;
    // The dialog offers face, size and styles. It has no colour, character set or pitch:
    // those keep the values read at start-up, and the pitch keeps its effect on the font.
    QFont font = *chosen;
    font.setFixedPitch(m_storedFont.font.fixedPitch());
    // The settings row keeps whole points; show what the next start will show.
    if (font.pointSizeF() > 0)
        font.setPointSize(qRound(font.pointSizeF()));
    m_storedFont.font = font;
    applyAreaFont();
    runCommand(m_window,
               [this] { writeSettings([this](TableView *row) { writeStoredFont(row, m_storedFont); }); });
}

// Place and size.

void WindowState::applyLayout()
{
    m_layout = computeLayout(m_window->width(), m_window->height());
    ::applyLayout(m_scope.controlsByName, m_layout);
    fitToolsButton(m_scope.toolsButton, m_scope.pages);
    for (QWidget *page : std::as_const(m_pages))
        fitToPage(page);
}

void WindowState::fitToPage(QWidget *page)
{
    // The layout stretches the grids and text areas to the bottom of their page, but on
    // the 个人 page its heights reach past it, and a taller tab row than the designed one
    // does the same elsewhere: the cut-off part would hide the bottom lines and the
    // scroll bar's arrow. What would pass the bottom of a page on screen ends there.
    // Hidden pages have no size yet; they are fitted when shown.
    if (!page->isVisible())
        return;
    for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const Box box = m_layout.value(w->objectName());
        if (!box.height)
            continue;
        const int height = std::max(0, std::min(*box.height, page->height() - w->y()));
        if (height != w->height())
            w->resize(w->width(), height);
    }
}

void WindowState::applyMinimumSize()
{
    // The smallest size is that of the whole window, frame included; Qt limits the
    // client area, so the frame comes off once it is known.
    const QSize frame = framedSize();
    m_window->setMinimumSize(std::max(0, kMinWidth - frame.width()),
                             std::max(0, kMinHeight - frame.height()));
}

QSize WindowState::framedSize() const
{
    return m_window->frameGeometry().size() - m_window->geometry().size();
}

void WindowState::fitRestoredOuterSize()
{
    // Window systems frame a window some time after it is shown; the first show, move or
    // resize that knows the frame places the window again by its outer size and sets the
    // smallest outer size.
    if (m_frameAdjusted || !m_window->isVisible() ||
        (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    if (framedSize().isNull())
        return;
    m_frameAdjusted = true;
    applyMinimumSize();
    // Unless the user has resized the window in the meantime.
    if (!m_restoredOuterSize.isValid() ||
        m_window->size() == m_restoredOuterSize.expandedTo(m_window->minimumSize()))
        placeWindow();
}

void WindowState::placeWindow()
{
    // The stored place and size are the window's outer ones, frame included; Qt sizes the
    // client area, so the frame comes off (it is known once the window has shown), and a
    // move places the frame.
    if (!m_restoredOuterSize.isValid() && !m_restoredPos)
        return;
    // A place stored on a monitor that is gone, or one that runs past the screen's edge
    // (at a larger scale factor the same place is a smaller screen), is brought onto the
    // nearest screen; what is placed is kept, so that the placing once the frame is known
    // does the same.
    const QRect outer = m_window->frameGeometry();
    const QRect wanted(m_restoredPos.value_or(outer.topLeft()),
                       m_restoredOuterSize.isValid() ? m_restoredOuterSize : outer.size());
    const QRect placed = fitOnScreens(wanted, availableScreenAreas());
    if (placed.size() != wanted.size())
        m_restoredOuterSize = placed.size();
    if (placed.topLeft() != wanted.topLeft())
        m_restoredPos = placed.topLeft();
    if (m_restoredOuterSize.isValid())
        m_window->resize(m_restoredOuterSize - framedSize());
    if (m_restoredPos)
        m_window->move(*m_restoredPos);
}
