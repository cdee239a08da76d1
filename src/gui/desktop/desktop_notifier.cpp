/*
 * Sends notifications over the session bus and turns clicks on them into clicked(). The
 * constructor subscribes to the server's two signals; notify() sends without waiting, and the
 * number in the reply joins m_ours, which actionInvoked() checks and notificationClosed() trims.
 */
#include "desktop/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("desktopNotifier"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Looked at once: a bus that comes or goes later does not change m_available.
    m_available = bus.isConnected();
    if (!m_available)
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(quint32, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(quint32, quint32)));
}

bool DesktopNotifier::notify(const QString &summary, const QString &body)
{
    if (!m_available)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The desktop entry names the program and its icon; "default" is the click on the
    // notification itself.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("qelvar")}};
    // The order and the exact integer types form the signature the server expects. 0 replaces no
    // earlier notification, -1 leaves the time on screen to the server, and actions go in pairs of
    // key and label.
    call << QStringLiteral("DunmoQelvar") << quint32(0) << QStringLiteral("qelvar") << summary << body
         << QStringList{QStringLiteral("default"), QStringLiteral("打开提醒")} << hints << qint32(-1);
    auto *watch = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError())
            return; // no notification server: the 提醒 window is still there
        // The number arrives after notify() has returned, so its true means sent, not shown.
        m_ours.insert(reply.value());
        emit shown(reply.value());
    });
    return true;
}

void DesktopNotifier::actionInvoked(quint32 id, const QString &action)
{
    // The server's signal may concern another program's notification, so the number must be one of
    // ours.
    if (m_ours.contains(id) && action == QStringLiteral("default"))
        emit clicked();
}

void DesktopNotifier::notificationClosed(quint32 id, quint32)
{
    m_ours.remove(id);
}
