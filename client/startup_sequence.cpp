/*
 * Drives the start-up after login as a step machine advanced by timer ticks. The workstation first
 * asks for its text table; the administration tool asks for the module set and then its text
 * table; both then ask for the table list. After that, each tick walks the load plan. Handlers
 * outside set the arrival flags, and the host sends each request and carries out the completion or
 * the fatal stop.
 */
#include "startup_sequence.h"

#include "link/commands.h"
#include "records/byteio.h"
#include "records/cp1251.h"

namespace client {

void StartupSequence::start()
{
    // Only the step and the timer are touched. Each step clears its own arrival flag just before
    // sending its request, so only an answer flagged after that request moves the sequence on.
    m_step = 0;
    m_timerOn = true;
}

void StartupSequence::reset()
{
    m_timerOn = false;
    m_step = 0;
    m_moduleSetArrived = false;
    m_textsArrived = false;
    m_tableListArrived = false;
}

void StartupSequence::tickNow(double now)
{
    // Only while the sequence runs: a table-complete notice that arrives after the start-up
    // finished must not complete it a second time (and reopen the main window).
    if (m_timerOn)
        tick(now);
}

void StartupSequence::tick(double now)
{
    if (!m_timerOn)
        return;
    // Any kind other than Administration takes the workstation path.
    if (m_kind == StartupKind::Administration)
        tickAdministration(now);
    else
        tickWorkstation(now);
}

// Each step's condition is checked in the same tick, right after the previous step's work.
void StartupSequence::tickAdministration(double now)
{
    if (m_step == 0) {
        m_host.setSplashText(records::cp1251::fromUtf8("Загрузка базы уровней доступа"));
        m_moduleSetArrived = false;
        m_host.requestFromServer(serverlink::Cmd_GetModuleSet, {});
        m_step = 1;
    }
    if (m_step == 1 && m_moduleSetArrived) {
        m_host.setSplashText(records::cp1251::fromUtf8("Загрузка строковых ресурсов"));
        m_textsArrived = false;
        m_host.requestFromServer(serverlink::Cmd_GetAdminTextTable, {});
        m_step = 2;
    }
    if (m_step == 2 && m_textsArrived) {
        m_tableListArrived = false;
        m_host.requestFromServer(serverlink::Cmd_GetTableList, {});
        m_step = 3;
    }
    if (m_step == 3 && m_tableListArrived)
        walkPlan(now);
}

void StartupSequence::tickWorkstation(double now)
{
    if (m_step == 0) {
        m_host.setSplashText(records::cp1251::fromUtf8("Загрузка строк ресурсов"));
        m_textsArrived = false;
        m_host.requestFromServer(serverlink::Cmd_GetTextTable, {});
        m_step = 1;
    }
    if (m_step == 1 && m_textsArrived) {
        m_tableListArrived = false;
        m_host.requestFromServer(serverlink::Cmd_GetTableList, {});
        m_step = 2;
    }
    if (m_step == 2 && m_tableListArrived)
        walkPlan(now);
}

void StartupSequence::walkPlan(double now)
{
    auto& entries = m_plan.entries();
    std::size_t examined = 0, done = 0, inactive = 0;
    // The walk goes from the back of the plan and stops at the first entry that is neither done
    // nor inactive, so at most one entry is re-requested per tick.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        ++examined;
        if (it->done) {
            ++done;
            continue;
        }
        if (!it->active) {
            ++inactive;
            continue;
        }
        // RetryInterval is a fraction of a day, like now. For an entry started below with tries at
        // 1, requests go out at tries 1 through 49, and the retry that raises tries to 50 stops
        // the program instead of asking again.
        if (now - it->lastRequest > RetryInterval) {
            ++it->tries;
            it->lastRequest = now;
            if (it->tries >= MaxTries) {
                m_timerOn = false;
                m_host.stopProgram(records::cp1251::fromUtf8(
                    "Не удалось запросить данные с сервера. Программа остановлена"));
                return;
            }
            requestEntry(*it);
        }
        break;
    }

    // Either test can hold only if the loop ran to the end without meeting a pending active entry.
    // If every entry is inactive, the first one is started; if every entry is done, the start-up
    // completes. An empty plan fails the first test and completes.
    if (!entries.empty() && inactive == examined) {
        PlanEntry& first = entries.front();
        first.active = true;
        ++first.tries;
        first.lastRequest = now;
        requestEntry(first);
    } else if (done == examined) { // every entry done, or no entries at all
        m_timerOn = false;
        m_host.completeStartup();
    }
}

void StartupSequence::requestEntry(PlanEntry& entry)
{
    m_host.setSplashText(entry.caption);
    std::string payload;
    records::ByteWriter writer(payload);
    switch (entry.kind) {
    case PlanKind::ServerTable:
        // A server table is asked for by its name in a Name9 slot followed by one byte of 1; a
        // directory file is asked for by its name in a Name41 slot alone.
        writer.fixedText(entry.name, records::Name9);
        writer.u8(1);
        m_host.requestFromServer(serverlink::Cmd_GetTable, std::move(payload));
        break;
    case PlanKind::DirectoryFile:
        writer.fixedText(entry.name, records::Name41);
        m_host.requestFromServer(serverlink::Cmd_GetDirectoryFile, std::move(payload));
        break;
    }
}

} // namespace client
