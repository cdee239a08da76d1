#pragma once

#include <functional>

class QObject;

// Requests from outside to end the program: SIGTERM, SIGHUP and SIGINT. They arrive in a
// signal handler, where nothing but a write is safe; the request is handed to the event
// loop and answered there like the user's own 退出.
namespace termination {

// Calls onRequest in the event loop of context's thread for each request, while context
// lives. Installs the handlers once; a later call replaces the callback.
void install(QObject *context, std::function<void()> onRequest);

} // namespace termination
