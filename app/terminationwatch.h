#pragma once

#include <QObject>

#include <functional>

// A request to end the process from outside (SIGTERM, as a shutdown or `kill` sends it; SIGINT,
// Ctrl+C on a console) is turned into a call of `onRequest` in the event loop, so that the
// program can write what it holds before it ends. The signal handler only sets a flag, which a
// short timer of `context` polls: nothing else may be done inside a handler.
void watchForTermination(QObject *context, std::function<void()> onRequest);
// Catches the request at once, before there is anything to call: a shutdown that comes while
// the program is still starting is kept for watchForTermination(), instead of killing it.
void catchTermination();
