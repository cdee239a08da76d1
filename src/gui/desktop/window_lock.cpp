#include "desktop/window_lock.h"

#include "app/app_settings.h"
#include "app/clock.h"
#include "bound/db_edit.h"
#include "common/lock_state.h"
#include "common/run_command.h"
#include "data/database.h"
#include "data/structure_check.h"
#include "data/table_view.h"
#include "desktop/screen_lock_watcher.h"
#include "notebooks/notebook_ui.h"
#include "users/login_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString kOnScreenLock = QStringLiteral("lock/on_screen_lock");
const QString kIdleMinutes = QStringLiteral("lock/idle_minutes");
constexpr int kIdleCheckMs = 5 * 1000;

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

// What the user does to a widget: kept from the window's controls while it is locked.
bool isUse(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

WindowLock::WindowLock(const DesktopScope &scope)
    : QObject(scope.window), m_scope(scope), m_window(scope.window)
{
    setObjectName(QStringLiteral("windowLock"));
    m_lastInput = appclock::now();

    m_action = new QAction(QStringLiteral("锁定"), m_window);
    m_action->setObjectName(QStringLiteral("action_lock"));
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_action->setShortcutContext(Qt::WindowShortcut);
    connect(m_action, &QAction::triggered, this, [this] {
        if (m_locked)
            askToUnlock();
        else
            lock();
    });
    m_window->addAction(m_action);
    if (m_scope.toolsMenu)
        m_scope.toolsMenu->addAction(m_action);

    m_watcher = new ScreenLockWatcher(this);
    connect(m_watcher, &ScreenLockWatcher::screenLocked, this, [this] {
        if (locksOnScreenLock())
            lock();
    });

    m_idleTimer.setInterval(kIdleCheckMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &WindowLock::checkIdle);
    m_idleTimer.start();
    m_pendingTimer.setInterval(50);
    connect(&m_pendingTimer, &QTimer::timeout, this, [this] {
        if (!canLockNow())
            return;
        m_pendingTimer.stop();
        m_pending = false;
        if (!lockNow())
            hideCover();
    });
    qApp->installEventFilter(this);
}

WindowLock::~WindowLock()
{
    qApp->removeEventFilter(this);
}

WindowLock *WindowLock::of(const QWidget *window)
{
    return window ? window->findChild<WindowLock *>(QStringLiteral("windowLock"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool WindowLock::locksOnScreenLock() const
{
    const QString value = m_scope.settings->value(kOnScreenLock, QString()).trimmed().toLower();
    if (value.isEmpty())
        return m_locked ? m_keyed : m_scope.isPasswordKeyed();
    return value == QStringLiteral("true") || value == QStringLiteral("1") ||
           value == QStringLiteral("yes") || value == QStringLiteral("on");
}

int WindowLock::idleMinutes() const
{
    bool ok = false;
    const int minutes = m_scope.settings->value(kIdleMinutes, QStringLiteral("0")).trimmed().toInt(&ok);
    return ok ? qBound(0, minutes, 7 * 24 * 60) : 0;
}

void WindowLock::checkIdle()
{
    const int minutes = idleMinutes();
    if (m_locked || m_pending || minutes == 0)
        return;
    if (m_lastInput.secsTo(appclock::now()) >= qint64(minutes) * 60)
        lock();
}

bool WindowLock::canLockNow() const
{
    // A dialog's own event loop (the compaction's busy dialog too) still has the window's
    // work on its stack: the file closes once it has returned.
    return !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
           QThread::currentThread()->loopLevel() <= 1;
}

bool WindowLock::lock()
{
    if (m_locked || m_pending)
        return true;
    if (canLockNow())
        return lockNow();
    m_pending = true;
    showCover();
    closeOtherWindows();
    m_pendingTimer.start();
    return true;
}

bool WindowLock::lockNow()
{
    const bool open = m_scope.db->isOpen();
    if (open && !m_scope.db->isReadOnly()) {
        QString failure;
        try {
            m_scope.save();
        } catch (...) {
            failure = unexpectedErrorMessage(std::current_exception());
        }
        if (!failure.isEmpty()) {
            QMessageBox::information(m_window, QStringLiteral("信息"),
                                     QStringLiteral("%1\n\n修改没有保存，所以程序没有锁定。").arg(failure));
            return false;
        }
    }
    emit aboutToLock();
    m_places.clear();
    for (NotebookController *c : std::as_const(m_scope.notebooks)) {
        const bool viewOpen = c->records()->isOpen();
        const QString searchText = c->searchLine()->text();
        m_places << Place{viewOpen ? c->records()->currentRowId() : 0,
                          viewOpen && !c->groupViewFlag() && !searchText.isEmpty()};
    }
    m_keyed = m_scope.isPasswordKeyed();
    // Locked first: what other windows show of the records goes when they hear it.
    setLocked(true);
    closeOtherWindows();
    showCover();
    if (m_keyed) {
        // A check of the whole file reads it on a connection of its own, with the key.
        delete m_window->findChild<BackgroundStructureCheck *>();
        m_scope.closeFile();
    }
    emit locked();
    return true;
}

void WindowLock::closeOtherWindows()
{
    // done() and not reject(): a dialog's own reject may do more than close (the login's
    // ends the program).
    const QWidgetList windows = QApplication::topLevelWidgets();
    bool leaveLogin = false;
    for (QWidget *w : windows) {
        if (w == m_window || !w->isVisible() || w == m_login)
            continue;
        leaveLogin = leaveLogin || qobject_cast<TForm_dl *>(w);
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->done(QDialog::Rejected);
        else
            w->close();
    }
    // The login of 离开 stood for the hidden window: the locked window takes its place, as
    // 离开 left it, minimised.
    if (leaveLogin && !m_window->isVisible())
        m_window->showMinimized();
}

void WindowLock::showCover()
{
    if (!m_cover) {
        m_cover = new QWidget(m_window);
        m_cover->setObjectName(QStringLiteral("lockCover"));
        m_cover->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(m_cover);
        layout->addStretch();
        auto *label = new QLabel(QStringLiteral("已锁定"), m_cover);
        label->setObjectName(QStringLiteral("Label_locked"));
        label->setAlignment(Qt::AlignCenter);
        QFont big = label->font();
        big.setPixelSize(24);
        label->setFont(big);
        layout->addWidget(label);
        m_unlockButton = new QPushButton(QStringLiteral("解锁"), m_cover);
        m_unlockButton->setObjectName(QStringLiteral("Button_unlock"));
        m_unlockButton->setFixedWidth(96);
        layout->addWidget(m_unlockButton, 0, Qt::AlignHCenter);
        layout->addStretch();
        connect(m_unlockButton, &QPushButton::clicked, this, &WindowLock::askToUnlock);
        m_window->installEventFilter(this);
    }
    m_cover->setGeometry(m_window->rect());
    m_cover->show();
    m_cover->raise();
    m_unlockButton->setFocus();
}

void WindowLock::hideCover()
{
    if (m_cover)
        m_cover->hide();
}

void WindowLock::askToUnlock()
{
    if (!m_locked)
        return;
    // A login closed a moment ago frees itself later.
    if (m_login && m_login->isVisible()) {
        m_login->raise();
        m_login->activateWindow();
        return;
    }
    if (m_keyed) {
        m_login = new TForm_dl(
            m_scope.dataFilePath, [this](const QString &key) { return reopen(key); }, m_window);
    } else {
        m_login = new TForm_dl(m_scope.login);
        if (m_login->isFinished()) {
            // No password is set: the window was only covered.
            finishUnlock();
            return;
        }
        connect(m_login, &QDialog::accepted, this, &WindowLock::finishUnlock);
    }
    // 取消 leaves the window locked.
    m_login->keepProgramOnCancel();
    m_login->show();
    m_login->raise();
    m_login->activateWindow();
}

LoginWindow *WindowLock::reopen(const QString &key)
{
    try {
        QString copy = key;
        m_scope.reopen(copy);
        // Back where the user was: the group and order come with the window's state, the
        // search and the record from before the lock.
        for (int i = 0; i < m_scope.notebooks.size(); ++i) {
            const Place place = m_places.value(i);
            NotebookController *c = m_scope.notebooks.at(i);
            if (place.searched)
                c->search();
            if (place.rowid)
                c->records()->moveToRowId(place.rowid);
        }
    } catch (...) {
        // The login says why; the window stays locked with nothing open and no key.
        m_scope.closeFile();
        throw;
    }
    finishUnlock();
    return m_scope.login;
}

void WindowLock::setLocked(bool locked)
{
    m_locked = locked;
    setWindowLocked(m_window, locked);
}

void WindowLock::finishUnlock()
{
    setLocked(false);
    m_keyed = false;
    m_lastInput = appclock::now();
    hideCover();
    emit unlocked();
}

bool WindowLock::belongsToWindow(const QObject *object) const
{
    for (const QObject *o = object; o; o = o->parent()) {
        if (o == m_window)
            return true;
    }
    return false;
}

bool WindowLock::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (isInput(type))
        m_lastInput = appclock::now();
    if (watched == m_window && type == QEvent::Resize && m_cover)
        m_cover->setGeometry(m_window->rect());
    if (!m_locked && !m_pending)
        return QObject::eventFilter(watched, event);
    // Locked: the window's shortcuts (saving, exporting, ...) do nothing but the lock's
    // own, and only the cover takes keys and clicks.
    if (type == QEvent::Shortcut && watched != m_action && belongsToWindow(watched))
        return true;
    if (isUse(type) && watched->isWidgetType() && belongsToWindow(watched) &&
        !(m_cover && (watched == m_cover || m_cover->isAncestorOf(static_cast<QWidget *>(watched))))) {
        // The lock's shortcut still reaches its action.
        return type != QEvent::ShortcutOverride;
    }
    return QObject::eventFilter(watched, event);
}
