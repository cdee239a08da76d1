/*
 * Ties the CardDAV sync to the main window: a menu action, a timer, the window's first paint and
 * its close all go through start(). CardDavSync does the work, and its finished signal leads to
 * finished(), which refreshes the contact views, then the status line, and only then shows a
 * message. m_automatic, set by start(), tells the question and the messages whether the user asked
 * for this sync. place() fits the status text into the top row again when the window or the tools
 * button changes.
 */
#include "sync/contact_sync_ui.h"

#include "app/app_settings.h"
#include "common/lock_state.h"
#include "common/run_command.h"
#include "data/database.h"
#include "data/sync_store.h"
#include "data/table_view.h"
#include "notebooks/delete_undo.h"
#include "sync/carddav_sync.h"
#include "sync/sync_settings_dialog.h"

#include <QAction>
#include <QDateTime>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

constexpr int kCloseSyncMs = 5000;

class ContactSync : public QObject {
public:
    ContactSync(const ContactSyncScope &scope, QMenu *menu)
        : QObject(scope.window), m_scope(scope), m_window(scope.window),
          m_sync(new CardDavSync(scope.db, this))
    {
        QWidget *window = m_window;
        m_status = new QLabel(window);
        m_status->setObjectName(QStringLiteral("Label_tbzt"));
        m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_status->hide();

        menu->addSeparator();
        // Each shortcut set before the action joins the menu, so that it works in the whole window.
        auto *settings = new QAction(QStringLiteral("同步设置…"), menu);
        settings->setObjectName(QStringLiteral("menu_tbsz"));
        settings->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
        menu->addAction(settings);
        connect(settings, &QAction::triggered, this, [this] {
            SyncSettingsDialog dialog(m_scope.db, m_window);
            if (dialog.exec() == QDialog::Accepted)
                showStatus();
        });
        m_now = new QAction(QStringLiteral("立即同步"), menu);
        m_now->setObjectName(QStringLiteral("menu_ljtb"));
        m_now->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
        menu->addAction(m_now);
        connect(m_now, &QAction::triggered, this, [this] { start(false); });

        m_sync->setDeleter([this](qint64 id) {
            // Through the undo of deletes: 撤销删除 brings a contact the server deleted back.
            if (auto *undo = m_window->findChild<DeleteUndo *>())
                undo->removeRow(notebook(NotebookId::Contacts).recordTable, id);
            else
                sync_store::removeContact(*m_scope.db, id);
        });
        m_sync->setMassDeleteQuestion([this](int here, int there) {
            if (m_automatic)
                return false; // asked only when the user started it
            return QMessageBox::question(
                       m_window, QStringLiteral("同步"),
                       QStringLiteral("这次同步将在本机删除 %1 个、在服务器上删除 %2 个联系人。\n"
                                      "继续同步吗？")
                           .arg(here)
                           .arg(there)) == QMessageBox::Yes;
        });
        connect(m_sync, &CardDavSync::finished, this, &ContactSync::finished);

        const int minutes =
            m_scope.settings->value(QStringLiteral("sync/minutes"), QStringLiteral("15")).toInt();
        // 15 gives 900000 ms between starts. 0, a negative number or a text that is no number
        // (toInt() gives 0) leaves the timer off; the syncs after the first paint and at close
        // still run.
        if (minutes > 0) {
            m_timer.setInterval(minutes * 60 * 1000);
            connect(&m_timer, &QTimer::timeout, this, [this] { start(true); });
            m_timer.start();
        }
        // The status line depends on the size of the window and on the place of the button, so
        // both are watched. The filter on the window also sees the lock and the first paint.
        window->installEventFilter(this);
        if (m_scope.toolsButton)
            m_scope.toolsButton->installEventFilter(this);
        showStatus();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // A lock stops the sync before the file closes; it waits until the window unlocks.
        if (watched == m_window && justLocked(m_window, event)) {
            m_sync->stop();
        } else if (watched == m_window && type == QEvent::Paint && !m_painted) {
            // Set at once, so that later paints start nothing; the zero timer lets this paint
            // finish before the sync begins.
            m_painted = true;
            QTimer::singleShot(0, this, [this] { start(true); });
        } else if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show) {
            place();
        }
        return QObject::eventFilter(watched, event);
    }

public:
    void syncAtClose()
    {
        if (m_closed || !configured())
            return;
        // Marked before the loop runs, so that a second call during the wait returns at once.
        m_closed = true;
        // At most five seconds; what is left waits for the next start.
        QEventLoop loop;
        // ContactSync::finished was connected earlier, in the constructor, so the views and the
        // status are up to date before the loop ends.
        connect(m_sync, &CardDavSync::finished, &loop, &QEventLoop::quit);
        // The loop itself still waits for the finished signal after the stop. With the loop as its
        // context, the timer does nothing once the loop is gone.
        QTimer::singleShot(kCloseSyncMs, &loop, [this] { m_sync->stop(); });
        if (!m_sync->isRunning())
            start(true);
        // Asked again, because start() does nothing while the window is locked, and the loop would
        // then wait for a signal that never comes. User input is held back during the wait.
        if (m_sync->isRunning())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

private:
    bool configured() const
    {
        // The order matters: the file must be open before its tables are looked for, and the
        // tables must exist before the account is read.
        Database *db = m_scope.db;
        return db->isOpen() && !db->isReadOnly() && sync_store::hasTables(*db) &&
               !sync_store::account(*db).server.isEmpty();
    }

    void start(bool automatic)
    {
        // Returning before m_automatic is set keeps that flag true to the running sync: 立即同步
        // pressed during an automatic one does not turn its errors into messages.
        if (m_sync->isRunning() || isWindowLocked(m_window))
            return;
        if (automatic && !configured())
            return;
        m_automatic = automatic;
        setText(QStringLiteral("正在同步…"));
        m_status->setStyleSheet(QString());
        m_status->setToolTip(QString());
        m_status->show();
        place();
        // Comes last, because the result of a sync that ended inside start() would otherwise be
        // overwritten by “正在同步…”.
        m_sync->start();
    }

    void finished(const SyncOutcome &o)
    {
        // The views of 通讯录 show what the sync wrote; one being edited keeps its edit. A
        // sync that wrote nothing they show (the UID a card got is in a hidden column, which
        // a view never writes back) leaves them as they are.
        const bool wroteHere = o.downloaded > 0 || o.deletedHere > 0;
        for (const NotebookDescriptor &nb : notebooks()) {
            if (!wroteHere || nb.id != NotebookId::Contacts)
                continue;
            // Several views can show the same table. Each is put back on its row by row id, since
            // the row's position may have shifted.
            for (TableView *view : m_window->findChildren<TableView *>()) {
                if (view->tableName() == nb.recordTable && view->isOpen() && !view->isEditing()) {
                    const qint64 current = view->currentRowId();
                    runCommand(m_window, [&] {
                        view->refresh();
                        view->moveToRowId(current);
                    });
                }
            }
        }
        // The status line first: it should not say "正在同步…" behind the message.
        showStatus(&o);
        // A failed automatic sync and a cancelled one show no message; conflicts, too, are
        // reported in a message only after a start by hand.
        if (!o.ok && !m_automatic && !o.cancelled)
            QMessageBox::information(m_window, QStringLiteral("同步"), o.error);
        else if (o.ok && !m_automatic && o.conflicts > 0)
            QMessageBox::information(m_window, QStringLiteral("同步"),
                                     QStringLiteral("%1 个联系人在两边都改动了同一项：保留了本机的值，"
                                                    "服务器上的值写在“其它”里。")
                                         .arg(o.conflicts));
    }

    // Without an outcome (at the start and after the settings dialog) the line is built from the
    // stored account alone. A failed outcome turns it red and moves the last success to the
    // tooltip; a good one with 2 conflicts adds “（2 个冲突）”.
    void showStatus(const SyncOutcome *o = nullptr)
    {
        if (!configured()) {
            m_status->hide();
            return;
        }
        const sync_store::Account a = sync_store::account(*m_scope.db);
        const QString last = a.lastSuccess.isEmpty()
                                 ? QStringLiteral("尚未同步")
                                 : QStringLiteral("同步于 %1")
                                       .arg(QDateTime::fromString(a.lastSuccess, Qt::ISODate)
                                                .toString(QStringLiteral("MM-dd HH:mm")));
        if (o && !o->ok) {
            setText(QStringLiteral("同步失败"));
            m_status->setStyleSheet(QStringLiteral("color: #b00000"));
            m_status->setToolTip(QStringLiteral("%1\n上次成功：%2").arg(o->error, last));
        } else {
            QString text = last;
            if (o && o->conflicts > 0)
                text += QStringLiteral("（%1 个冲突）").arg(o->conflicts);
            setText(text);
            m_status->setStyleSheet(a.lastError.isEmpty() ? QString() : QStringLiteral("color: #b06000"));
            m_status->setToolTip(a.lastError.isEmpty() ? text : text + QLatin1Char('\n') + a.lastError);
        }
        m_status->show();
        place();
    }

    // Between the page tabs and 工具, in the top row's free space; hidden where there is none.
    void place()
    {
        const QWidget *tools = m_scope.toolsButton;
        const QTabWidget *pages = m_scope.pages;
        if (!tools || !pages)
            return;
        const QTabBar *bar = pages->tabBar();
        // Both edges are in window coordinates: the tab's is mapped, the button's is used as it
        // is, so the button must be a direct child of the window. With the last tab ending at 400
        // and the button starting at 700, left is 406, right 696 and the width 290.
        const int tabsRight = bar->mapTo(m_window, QPoint(bar->tabRect(bar->count() - 1).right(), 0)).x();
        const int left = tabsRight + 6, right = tools->geometry().left() - 4;
        const int width = right - left;
        // With the button at 445 instead, 441 - 406 leaves 35 pixels and the line is hidden; a
        // later resize runs this again and can bring it back.
        if (width < 40 || m_text.isEmpty()) {
            m_status->setVisible(false);
            return;
        }
        m_status->setGeometry(left, tools->geometry().top(), width, tools->height());
        // Shortened from m_text and not from the label, whose text may already be cut, so the line
        // grows back with the window.
        m_status->setText(m_status->fontMetrics().elidedText(m_text, Qt::ElideRight, width));
        m_status->setVisible(true);
        m_status->raise();
    }

    void setText(const QString &text)
    {
        m_text = text;
        m_status->setText(text);
    }

    ContactSyncScope m_scope;
    QWidget *m_window;
    CardDavSync *m_sync;
    QString m_text; // the status before it is shortened to its place
    QLabel *m_status;
    QAction *m_now = nullptr;
    QTimer m_timer;
    bool m_automatic = false;
    bool m_painted = false;
    bool m_closed = false;
};

} // namespace

std::function<void()> installContactSync(const ContactSyncScope &scope, QMenu *toolsMenu)
{
    // The window owns the object and the returned function may outlive it; the QPointer is then
    // null and the call does nothing.
    QPointer<ContactSync> sync = new ContactSync(scope, toolsMenu);
    return [sync] {
        if (sync)
            sync->syncAtClose();
    };
}
