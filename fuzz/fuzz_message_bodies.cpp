// The bodies the workstation and the administration tool decode beside the tables, on arbitrary
// bytes: the enterprise list ("Mes_PutGlobalClients") and the geography ("Mes_PutCity") inside
// their nested containers, the enterprise card, the operator lists of the agencies, the module
// set, the head of a status answer and the file version text. Each decoder must stay within what
// the bytes can hold: no list longer than its bytes allow, no index beyond its table.

#include "alarmdesk/core/agency_list.h"
#include "alarmdesk/core/enterprise_card.h"
#include "alarmdesk/core/server_lists.h"
#include "link/payloads.h"
#include "records/tgfdatas.h"
#include "users/core/rights.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    if (const auto list = alarmdesk::decodeEnterpriseList(body)) {
        if (list->size() > alarmdesk::EnterpriseList::MaxEntries)
            std::abort();
        for (int32_t index = -1; index <= std::min(list->size(), 64); ++index) {
            (void)list->cityName(index);
            (void)list->agencyName(index);
        }
    }
    const alarmdesk::CityMessage city = alarmdesk::decodeCityMessage(body);
    (void)city;

    records::TGFDataS card;
    card.Parse(body);
    (void)alarmdesk::enterpriseCardTexts(card);

    // An entry is at least a flag, an index, a date-time and a length byte.
    const auto agencies = alarmdesk::decodeAgencyList(body);
    if (agencies.size() * 14 > size)
        std::abort();

    const auto modules = users::decodeModuleSet(body);
    if (!std::is_sorted(modules.begin(), modules.end()) || modules.size() > 8 * std::min(size, users::ModuleSetBytes))
        std::abort();
    for (uint16_t module : modules) {
        if (module < 1 || module > users::MaxModule || !users::moduleAllowed(body, module))
            std::abort();
    }

    for (int32_t lengthField : {0, 8, 9, static_cast<int32_t>(size)}) {
        if (const auto head = serverlink::readStatusAnswerHead(lengthField, body)) {
            if (lengthField == 0 || size < serverlink::StatusAnswerTimeSize || head->firstEmbedded != 9)
                std::abort();
        }
    }
    (void)serverlink::parseFileVersion(body);
    return 0;
}
