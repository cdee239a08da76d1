/*
 * Turns several desktop signals into one, screenLocked(), with the source as text. The constructor
 * subscribes on whichever buses are connected. On the system bus listenToLogind() also asks logind
 * for this session's object, and sessionFound() subscribes to its Lock when the answer comes. One
 * locking of the screen can arrive from several sources, so a receiver must accept repeats.
 */
#include "desktop/screen_lock_watcher.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <unistd.h>

namespace {

// The screen savers that say ActiveChanged(bool): service, object, interface.
struct ScreenSaver {
    const char *service;
    const char *path;
    const char *interface;
};
// Each row gets its own subscription, all leading to the same slot. A new row fits if its
// ActiveChanged carries the state as first argument.
constexpr ScreenSaver kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    // KDE says it on both paths.
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
    {"org.xfce.ScreenSaver", "/org/xfce/ScreenSaver", "org.xfce.ScreenSaver"},
    {"org.mate.ScreenSaver", "/org/mate/ScreenSaver", "org.mate.ScreenSaver"},
    {"org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver", "org.cinnamon.ScreenSaver"},
};

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

ScreenLockWatcher::ScreenLockWatcher(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("screenLockWatcher"));
    QDBusConnection session = QDBusConnection::sessionBus();
    m_session = session.isConnected();
    if (m_session) {
        for (const ScreenSaver &saver : kScreenSavers)
            session.connect(QString::fromLatin1(saver.service), QString::fromLatin1(saver.path),
                            QString::fromLatin1(saver.interface), QStringLiteral("ActiveChanged"), this,
                            SLOT(screenSaverChanged(QDBusMessage)));
        // This is the general property signal, so the slot has to pick out the interface and the
        // property itself.
        session.connect(QStringLiteral("org.gnome.SessionManager"),
                        QStringLiteral("/org/gnome/SessionManager"),
                        QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("PropertiesChanged"), this, SLOT(gnomeSessionChanged(QDBusMessage)));
    }
    m_system = QDBusConnection::systemBus().isConnected();
    if (m_system)
        listenToLogind();
}

void ScreenLockWatcher::listenToLogind()
{
    QDBusConnection system = QDBusConnection::systemBus();
    // Subscribed apart from the session lookup, so going to sleep is still noticed when that
    // lookup fails.
    system.connect(kLogind, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"), this,
                   SLOT(prepareForSleep(bool)));
    // The session is the one the desktop started us in; without its id, the one our
    // process belongs to.
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    // The two methods differ in their argument too: GetSession takes the id as a string,
    // GetSessionByPID an unsigned 32-bit number, hence the cast below.
    QDBusMessage ask = id.isEmpty() ? QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager,
                                                                     QStringLiteral("GetSessionByPID"))
                                    : QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager,
                                                                     QStringLiteral("GetSession"));
    if (id.isEmpty())
        ask << quint32(::getpid());
    else
        ask << id;
    auto *call = new QDBusPendingCallWatcher(system.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &ScreenLockWatcher::sessionFound);
}

void ScreenLockWatcher::sessionFound(QDBusPendingCallWatcher *call)
{
    // Freed later, since the call is still emitting the signal that led here.
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError())
        return; // not in a logind session: the screen savers and the idle time still lock
    // Lock is emitted by the session's own object, so it can be subscribed to only now that the
    // path is known. Until then logindSession() is empty.
    m_sessionPath = reply.value().path();
    QDBusConnection::systemBus().connect(kLogind, m_sessionPath,
                                         QStringLiteral("org.freedesktop.login1.Session"),
                                         QStringLiteral("Lock"), this, SLOT(sessionLock()));
    emit logindSessionFound(m_sessionPath);
}

// Takes the whole message because the slot serves all rows of the table, and the interface tells
// which one spoke. False, the end of the screen saver, is ignored: unlocking the desktop unlocks
// nothing here.
void ScreenLockWatcher::screenSaverChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (!args.isEmpty() && args.first().toBool())
        emit screenLocked(message.interface() + QStringLiteral(".ActiveChanged"));
}

void ScreenLockWatcher::gnomeSessionChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // The arguments are the interface name, then the changed properties. The size is tested first
    // because at() needs a valid index.
    if (args.size() < 2 || args.at(0).toString() != QStringLiteral("org.gnome.SessionManager"))
        return;
    // A nested map arrives still packed as a D-Bus argument; the cast unpacks it.
    const QVariantMap changed = qdbus_cast<QVariantMap>(args.at(1));
    // Looked up with constFind() because value() would give an empty variant for a missing
    // property, which reads as false and would pass for a lock whenever some other property
    // changed.
    const auto active = changed.constFind(QStringLiteral("SessionIsActive"));
    if (active != changed.cend() && !active->toBool())
        emit screenLocked(QStringLiteral("org.gnome.SessionManager.SessionIsActive"));
}

void ScreenLockWatcher::sessionLock()
{
    emit screenLocked(QStringLiteral("login1.Session.Lock"));
}

void ScreenLockWatcher::prepareForSleep(bool starting)
{
    // logind sends true before the sleep and false after waking; just the first counts.
    if (starting)
        emit screenLocked(QStringLiteral("login1.Manager.PrepareForSleep"));
}
