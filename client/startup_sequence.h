#pragma once
// The start-up sequence behind the splash: text table, table list, then every load-plan entry,
// each re-requested every 10 seconds and given up after 50 tries.
//
// tick() is the work of one 10 ms timer tick; the caller's timer only calls it, so tests drive
// the sequence with any clock they like.

#include "load_plan.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace client {

// What the start-up sequence asks of the program around it.
class StartupHost
{
public:
    virtual ~StartupHost() = default;
    virtual void setSplashText(const std::string& text) = 0; // Windows-1251
    // Queue a packet and tell the session that an answer is expected.
    virtual void requestFromServer(int32_t command, std::string payload) = 0;
    // The fatal stop: show the message and end the program.
    virtual void stopProgram(const std::string& message) = 0;
    // Every entry has arrived: start polling, open the main window, hide the login dialog.
    virtual void completeStartup() = 0;
};

// What the program asks for before the table list: the workstation its text table; the
// administration tool the set of module numbers, then its own text table.
enum class StartupKind : uint8_t { Workstation, Administration };

class StartupSequence
{
public:
    static constexpr int32_t MaxTries = 50;
    static constexpr double RetryInterval = 10.0 / 86400.0; // ten seconds as a date-time

    StartupSequence(LoadPlan& plan, StartupHost& host, StartupKind kind = StartupKind::Workstation)
        : m_plan(plan), m_host(host), m_kind(kind)
    {
    }

    // Called when the login is accepted: back to step 0 and the timer on.
    void start();
    // One timer tick at local date-time `now`; does nothing while the timer is off.
    void tick(double now);
    // The table-complete handler's "run one tick now" (the caller restarts its timer's interval).
    void tickNow(double now);

    bool timerOn() const { return m_timerOn; }
    int step() const { return m_step; }

    // Set by the handlers of the module set, the text table and the table list.
    void setModuleSetArrived(bool arrived) { m_moduleSetArrived = arrived; }
    bool moduleSetArrived() const { return m_moduleSetArrived; }
    void setTextsArrived(bool arrived) { m_textsArrived = arrived; }
    void setTableListArrived(bool arrived) { m_tableListArrived = arrived; }
    bool textsArrived() const { return m_textsArrived; }
    bool tableListArrived() const { return m_tableListArrived; }

    // Stops the sequence (link lost); the flags are cleared for the next login.
    void reset();

private:
    void tickWorkstation(double now);
    void tickAdministration(double now);
    void walkPlan(double now);
    void requestEntry(PlanEntry& entry);

    LoadPlan& m_plan;
    StartupHost& m_host;
    StartupKind m_kind;
    int m_step = 0;
    bool m_timerOn = false;
    bool m_moduleSetArrived = false;
    bool m_textsArrived = false;
    bool m_tableListArrived = false;
};

} // namespace client
