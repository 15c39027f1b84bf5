/*
 * Turns SIGTERM and SIGINT into a callback run from the event loop. Handler and timer share one
 * atomic flag, which keeps a signal that arrives before the timer exists until its first tick.
 */
#include "app/terminationwatch.h"

#include <QTimer>

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> terminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "a signal handler may only set a lock-free flag");

extern "C" void requestTermination(int)
{
    terminationRequested.store(true);
}

// Short enough that a shutdown's grace period (seconds) leaves time to write the journal.
constexpr int pollMs = 100;

} // namespace

void catchTermination()
{
    std::signal(SIGTERM, requestTermination);
    std::signal(SIGINT, requestTermination);
}

void watchForTermination(QObject *context, std::function<void()> onRequest)
{
    catchTermination();
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, onRequest = std::move(onRequest)] {
        if (!terminationRequested.exchange(false))
            return;
        // Stopped before the call, so that onRequest() runs once per watch even if it spins an
        // event loop.
        poll->stop();
        onRequest();
    });
    poll->start(pollMs);
}
