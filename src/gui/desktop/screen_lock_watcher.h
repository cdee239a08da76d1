#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

// Listens to the desktop for the moments the screen locks: the screen savers' ActiveChanged
// (freedesktop, GNOME, Xfce, MATE, Cinnamon) and GNOME's SessionIsActive on the session bus,
// logind's Lock of this session and PrepareForSleep on the system bus. A bus that is not
// there is left alone: without any the watcher just never signals. Every call to a bus is
// asynchronous, so a slow or absent service never holds the window.
class ScreenLockWatcher : public QObject {
    Q_OBJECT
public:
    explicit ScreenLockWatcher(QObject *parent = nullptr);

    // Whether the session bus, the system bus, were reached.
    bool onSessionBus() const { return m_session; }
    bool onSystemBus() const { return m_system; }
    // The object path of this program's logind session, once logind has told it.
    QString logindSession() const { return m_sessionPath; }

signals:
    // The screen locked or the system is going to sleep; source names the signal
    // ("org.gnome.ScreenSaver.ActiveChanged", "login1.Session.Lock", ...).
    void screenLocked(const QString &source);
    // logind has told the path of the session (for the tests: its Lock is listened to).
    void logindSessionFound(const QString &path);

private slots:
    void screenSaverChanged(const QDBusMessage &message);
    void gnomeSessionChanged(const QDBusMessage &message);
    void sessionLock();
    void prepareForSleep(bool starting);

private:
    void listenToLogind();
    void sessionFound(QDBusPendingCallWatcher *call);

    bool m_session = false;
    bool m_system = false;
    QString m_sessionPath;
};
