#include "desktop/tray_icon.h"

#include "app/app_settings.h"
#include "common/menu_style.h"
#include "common/program_icon.h"
#include "desktop/desktop_features.h"
#include "desktop/reminder_notices.h"
#include "desktop/window_lock.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(const DesktopScope &scope, WindowLock *lock, ReminderNotices *notices)
    : QObject(scope.window), m_window(scope.window), m_settings(scope.settings), m_menu(new QMenu)
{
    QWidget *window = m_window;
    setObjectName(QStringLiteral("trayIcon"));
    // Not a child of the window: while it is locked, the lock keeps the window's own
    // controls and menus from the user, and this menu must still work.
    m_menu->setObjectName(QStringLiteral("menu_tray"));
    m_menu->addAction(QStringLiteral("显示/隐藏"), this, &TrayIcon::toggleWindow)
        ->setObjectName(QStringLiteral("action_tray_show"));
    m_menu->addAction(QStringLiteral("锁定"), lock, [lock] { lock->lock(); })
        ->setObjectName(QStringLiteral("action_tray_lock"));
    m_menu->addAction(QStringLiteral("提醒"), notices, &ReminderNotices::openReminders)
        ->setObjectName(QStringLiteral("action_tray_reminders"));
    m_menu
        ->addAction(QStringLiteral("退出"), window,
                    [window] {
                        // The window may be hidden: its close is the end of the run.
                        if (window->close())
                            QCoreApplication::quit();
                    })
        ->setObjectName(QStringLiteral("action_tray_quit"));
    applyFlatMenuStyle(m_menu);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon = new QSystemTrayIcon(programIcon(), this);
        m_icon->setObjectName(QStringLiteral("systemTrayIcon"));
        m_icon->setToolTip(QStringLiteral("DunmoQelvar"));
        m_icon->setContextMenu(m_menu);
        connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                toggleWindow();
        });
        m_icon->show();
    }
    m_window->installEventFilter(this);
}

TrayIcon::~TrayIcon()
{
    delete m_icon;
    delete m_menu;
}

bool TrayIcon::closesToTray() const
{
    const QString value =
        m_settings->value(QStringLiteral("tray/close_to_tray"), QString()).trimmed().toLower();
    const bool on = value == QStringLiteral("true") || value == QStringLiteral("1") ||
                    value == QStringLiteral("yes") || value == QStringLiteral("on");
    return on && m_icon && m_icon->isVisible();
}

void TrayIcon::toggleWindow()
{
    if (m_window->isVisible() && !m_window->isMinimized()) {
        m_window->hide();
        return;
    }
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

bool TrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window system's close (its close button): 退出 and the end of the session
    // close the window from the program.
    if (watched == m_window && event->type() == QEvent::Close && event->spontaneous() && closesToTray()) {
        m_window->hide();
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
