#pragma once
// Runs the session thread's UI steps on the Qt user-interface thread and waits for them.
//
// Once stopping() is called, waiting steps are abandoned and new ones skipped, so the
// user-interface thread can join the session thread without a deadlock. An abandoned step never
// runs later: it may refer to the session thread's locals.

#include "link/ui_steps.h"

#include <QObject>

#include <atomic>

namespace client {

class QtUiStepRunner final : public serverlink::UiStepRunner
{
public:
    explicit QtUiStepRunner(QObject* uiObject) : m_uiObject(uiObject) {}

    void run(const serverlink::UiStep& step) override;
    void stop() { m_stopping = true; }

private:
    QObject* m_uiObject;
    std::atomic<bool> m_stopping{false};
};

} // namespace client
