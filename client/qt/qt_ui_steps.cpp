/*
 * Runs a session-thread step on the thread that owns the UI object and blocks until it has run; a
 * step coming from that thread itself runs directly, because queuing it would wait on an event
 * loop that this very call is blocking.
 */
#include "qt_ui_steps.h"

#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace client {

namespace {

// Shared by the waiter and the queued lambda, so whichever of them outlives the other still finds
// it.
struct PendingStep
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
};

} // namespace

void QtUiStepRunner::run(const serverlink::UiStep& step)
{
    if (m_stopping)
        return;
    if (QThread::currentThread() == m_uiObject->thread()) {
        step();
        return;
    }
    auto pending = std::make_shared<PendingStep>();
    QMetaObject::invokeMethod(
        m_uiObject,
        [pending, &step] {
            std::lock_guard guard(pending->lock);
            if (pending->abandoned)
                return; // `step` is gone with the session thread's frame
            step();
            pending->done = true;
            pending->finished.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock guard(pending->lock);
    while (!pending->done) {
        // Waiting in 20 ms slices lets a stop() that comes during the wait be noticed, and setting
        // abandoned under the lock keeps the queued lambda from touching step afterwards.
        pending->finished.wait_for(guard, std::chrono::milliseconds(20));
        if (!pending->done && m_stopping) {
            pending->abandoned = true;
            return;
        }
    }
}

} // namespace client
