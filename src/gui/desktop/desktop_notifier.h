#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QSet>
#include <QString>

// The desktop's notifications (org.freedesktop.Notifications on the session bus): a
// notification with a default action, and the click on one of ours. Without a session bus
// or a notification server nothing is shown and nothing fails.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject *parent = nullptr);

    // Whether the session bus was reached.
    bool available() const { return m_available; }
    // Sends a notification (asynchronously); false when there is no bus.
    bool notify(const QString &summary, const QString &body);

signals:
    // One of our notifications was clicked (its default action).
    void clicked();
    // The server gave a notification its number (for the tests: the call went through).
    void shown(quint32 id);

private slots:
    void actionInvoked(quint32 id, const QString &action);
    void notificationClosed(quint32 id, quint32 reason);

private:
    bool m_available = false;
    QSet<quint32> m_ours;
};
