#pragma once

#include <QObject>

class AppSettings;
class QMenu;
class QSystemTrayIcon;
class QWidget;
class ReminderNotices;
class WindowLock;
struct DesktopScope;

// The tray icon, where the desktop has a tray: 显示/隐藏, 锁定, 提醒, 退出, and a click
// shows or hides the window. With the setting tray/close_to_tray (default off) the
// window's close button hides the window into the tray instead of ending the program;
// 退出 still ends it.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const DesktopScope &scope, WindowLock *lock, ReminderNotices *notices);
    ~TrayIcon() override;

    // The icon's menu (made whether or not the desktop has a tray).
    QMenu *menu() const { return m_menu; }
    // The icon, or null without a tray.
    QSystemTrayIcon *icon() const { return m_icon; }
    // The setting tray/close_to_tray, and a tray to hide into.
    bool closesToTray() const;
    void toggleWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    const AppSettings *m_settings;
    QMenu *m_menu;
    QSystemTrayIcon *m_icon = nullptr;
};
