/*
 * Ties the session, the view and the table loading together for one workstation. secondTick keeps
 * the link watched and polls for operators, and displayTick consumes arrival flags, buffers and
 * the ring, lowering each flag as it handles it, and reports what the window must redraw.
 * sessionLost drops the startup state, the tables, the plan and the texts that have arrived, so
 * that the next login loads everything again.
 */
#include "workstation.h"

#include "map_file.h"
#include "server_lists.h"

#include "records/cp1251.h"
#include "records/locale.h"

#include <utility>

namespace alarmdesk {

Workstation::Workstation(client::SessionPort& session, WorkstationView& view, Clock now, std::filesystem::path programFolder)
    : m_session(session), m_view(view), m_now(std::move(now)), m_programFolder(std::move(programFolder)),
      m_tableSet(m_session, m_plan, m_startup, m_now)
{
    registerHandlers();
    // The fire units are loaded first, before every server table.
    m_plan.addDirectoryFile(FireUnitsFile, m_now());
    // The caption is set at once and set again by displayTick whenever table "mes" is refreshed.
    m_registry.setAllCaption(m_texts.text(client::TextTable::TextAll));
}

void Workstation::StartupBridge::requestFromServer(int32_t command, std::string payload)
{
    m_w.m_session.queuePacket(command, payload);
    m_w.m_session.requestAnswer();
}

void Workstation::StartupBridge::completeStartup()
{
    // establish runs before the view's startupComplete, so the view reacts with the session
    // already established.
    m_w.m_session.establish();
    m_w.m_view.startupComplete();
}

void Workstation::sessionLost()
{
    m_startup.reset();
    m_tableSet.clear();
    m_plan.clear();
    m_texts.clearArrived();
    // The registry is rebuilt from m_objects so that it no longer reflects the tables just
    // cleared.
    m_registry.rebuild(m_objects);
}

std::string_view Workstation::directoryFile(const std::string& name) const
{
    const auto found = m_directoryFiles.find(name);
    // An unknown name gives an empty view; a found view points into the stored string and is valid
    // only while that entry is unchanged.
    return found == m_directoryFiles.end() ? std::string_view() : std::string_view(found->second);
}

std::filesystem::path Workstation::mapFilePath() const
{
    return m_programFolder / MapFileName;
}

void Workstation::secondTick()
{
    m_session.watchdog();
    // Operators are polled only when the session connects on its own and nothing is queued, so the
    // poll never piles up behind other packets.
    if (m_session.autoConnect() && m_session.queueEmpty())
        m_session.queuePacket(serverlink::Cmd_GetOperators, {});
}

void Workstation::applyOwnFireUnitFromUd()
{
    records::TGFBaseC* ud = table("ud");
    const records::FieldGFB* level = ud ? ud->FindField("level") : nullptr;
    const records::FieldGFB* mesto = ud ? ud->FindField("mesto") : nullptr;
    bool found = false;
    int32_t unit = 0;
    // If table "ud" or either field is missing, or no record has the operator's level,
    // applyOwnFireUnit gets found false and unit 0.
    if (level && mesto) {
        // The first record in view order with this operator's level wins.
        for (int32_t record : ud->View()) {
            if (level->IntegerAt(record) == operatorLevel()) {
                found = true;
                unit = static_cast<int32_t>(mesto->IntegerAt(record));
                break;
            }
        }
    }
    m_registry.applyOwnFireUnit(found, unit);
}

DisplayChanges Workstation::displayTick()
{
    DisplayChanges changes;
    // Subtracting m_clockOffset from the local time shows the server's clock.
    const double serverNow = m_now() - m_clockOffset;
    changes.clockText = records::formatTime(serverNow, records::Locale{});
    // Before any table exists only the clock is updated, and the arrival flags stay raised for a
    // later tick.
    if (m_tableSet.empty())
        return changes;

    if (m_enterpriseArrived) {
        m_enterpriseArrived = false;
        // A list without table "clients" still lowers the flag but leaves the registry and the
        // object list as they were.
        if (auto list = decodeEnterpriseList(m_enterpriseBuffer)) {
            m_registry.setEnterprises(std::move(*list));
            changes.objectList = true;
        }
    }
    if (m_cityArrived) {
        m_cityArrived = false;
        CityMessage city = decodeCityMessage(m_cityBuffer);
        m_registry.setGeography(std::move(city.geography), std::move(city.ownCityText));
    }
    if (m_profileArrived) {
        m_profileArrived = false;
        m_registry.applyProfile(m_profile[WorkplaceLevelByte], m_objects);
        changes.look = changes.tree = changes.objectList = true;
    }
    // Each table's refresh flag is lowered as it is handled, so each refresh is acted on once.
    if (records::TGFBaseC* ud = table("ud"); ud && ud->FlagRefresh()) {
        ud->SetFlagRefresh(false);
        applyOwnFireUnitFromUd();
        changes.look = true;
    }
    // swap hands over the arrived directories and leaves m_arrivedDirectories with the empty
    // vector of the fresh DisplayChanges.
    changes.directories.swap(m_arrivedDirectories);
    if (m_cardArrived) {
        m_cardArrived = false;
        changes.enterpriseCard = enterpriseCardTexts(m_card);
    }
    if (records::TGFBaseC* cuser = table("cuser"); cuser && cuser->FlagRefresh()) {
        cuser->SetFlagRefresh(false);
        changes.controlledUsers = true;
    }
    if (records::TGFBaseC* mes = table("mes"); mes && mes->FlagRefresh()) {
        mes->SetFlagRefresh(false);
        m_registry.setAllCaption(m_texts.text(client::TextTable::TextAll));
        m_registry.rebuild(m_objects);
        changes.objectList = true;
    }
    // Each ring item begins with a 4-byte int32 that substr skips; items of any other kind are
    // popped and dropped.
    while (auto item = m_ring.pop()) {
        if (item->kind == static_cast<int32_t>(RingKind::Operators)) {
            m_registry.setAgencies(decodeAgencyList(std::string_view(item->bytes).substr(sizeof(int32_t))));
            changes.agencies = true;
        }
        else if (item->kind == static_cast<int32_t>(RingKind::MapCatalogue))
            changes.mapCatalogues.push_back(item->bytes.substr(sizeof(int32_t)));
    }
    // Lowered here, so a map that arrives while the window works on the previous one is not lost.
    changes.mapArrived = std::exchange(m_mapArrived, false);
    return changes;
}

} // namespace alarmdesk
