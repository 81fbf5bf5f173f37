#pragma once
// A UI step is a short function that the session thread hands to the user-interface thread and
// waits for. The programs run it through a blocking queued call; tests run it inline.

#include <functional>

namespace serverlink {

using UiStep = std::function<void()>;

class UiStepRunner
{
public:
    virtual ~UiStepRunner() = default;
    // Runs the step on the user-interface thread and returns when it has run (or was skipped
    // because the program is stopping).
    virtual void run(const UiStep& step) = 0;
};

class InlineUiStepRunner final : public UiStepRunner
{
public:
    void run(const UiStep& step) override { step(); }
};

} // namespace serverlink
