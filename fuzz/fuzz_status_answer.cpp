// A status answer as the workstation receives it: the server time, a count and the embedded
// packets (record images, deletions, column updates, directory files, profiles, messages), fed
// through the workstation's own handler after a start-up's tables were loaded. The clock offset
// must follow the server time, the walk must stay inside the answer, and what the packets left
// must show: the display ticks run and every value of every table reads.

#include "fuzz/workstation_rig.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    fuzzrig::Rig rig;
    rig.receive(serverlink::Cmd_StatusPoll, body);
    if (size >= 8) {
        double serverTime;
        std::memcpy(&serverTime, data, sizeof serverTime);
        const double expected = fuzzrig::Now - serverTime;
        const double offset = rig.ws.clockOffset();
        if (!(offset == expected || (std::isnan(offset) && std::isnan(expected))))
            std::abort();
    } else if (rig.ws.clockOffset() != 0) {
        std::abort(); // a cut time changes nothing
    }
    rig.settle();
    return 0;
}
