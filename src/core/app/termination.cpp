#include "app/termination.h"

#include <QObject>
#include <QPointer>

#ifndef Q_OS_WIN
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace termination {

#ifdef Q_OS_WIN

void install(QObject *, std::function<void()>)
{
    // Windows ends a GUI program through the session's messages, which Qt turns into the
    // session manager's requests; there are no such signals.
}

#else

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    // Nothing to do if the pipe is full: a request is already waiting.
    if (::write(g_pipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

} // namespace

void install(QObject *context, std::function<void()> onRequest)
{
    static QPointer<QSocketNotifier> notifier;
    if (g_pipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
            return;
        for (int fd : g_pipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        struct sigaction action{};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int number : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(number, &action, nullptr);
    }
    delete notifier;
    notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [callback = std::move(onRequest)] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        callback();
    });
}

#endif

} // namespace termination
