// TGFDataS::Parse on arbitrary bytes. Whatever Parse keeps must itself be a sound container:
// serialising it and parsing that must succeed and serialise to the same bytes.

#include "records/tgfdatas.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto clock = [] { return 45000.5; };
    records::TGFDataS first(clock);
    first.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string bytes = first.Serialize();

    records::TGFDataS second(clock);
    if (!second.Parse(bytes) || second.Serialize() != bytes)
        std::abort();

    // The accessors on whatever was read must not fault either.
    for (int t = 0; t < static_cast<int>(second.TableCount()); ++t) {
        const int fields = static_cast<int>(second.Tables()[static_cast<std::size_t>(t)].Fields.size());
        for (int r = 0; r < second.RecordCount(t); ++r) {
            for (int f = 0; f < fields; ++f) {
                std::string block;
                second.GetText(t, f, r);
                second.GetInteger(t, f, r);
                second.GetInt64(t, f, r);
                second.GetBlock(t, f, r, block);
            }
        }
    }
    return 0;
}
