/*
 * Turns an agency-list ring item into entries by reading each entry's fields in order until the
 * body runs out.
 */
#include "agency_list.h"

#include "records/byteio.h"

namespace alarmdesk {

std::vector<stru_oa> decodeAgencyList(std::string_view body)
{
    std::vector<stru_oa> list;
    records::ByteReader reader(body);
    while (!reader.atEnd()) {
        stru_oa entry;
        entry.linked = reader.u8() != 0;
        entry.enterprise = reader.i32();
        entry.time = reader.f64();
        entry.name = reader.countedText();
        // A read past the body leaves the reader failed, so a partial last entry is never added.
        if (!reader.ok())
            break;
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace alarmdesk
