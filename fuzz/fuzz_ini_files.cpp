// Settings files on arbitrary bytes, written to a file as the programs find them: setup.ini read
// for the server settings and the connected-users switch, and a grid's ".sgi" read for its
// columns. Every column keeps its texts within their lengths and its width parses; a file read
// twice gives the same settings.

#include "alarmdesk/core/controlled_users.h"
#include "client/grid_columns.h"
#include "link/settings.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& scratchFile()
{
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("fuzz-ini-" + std::to_string(::getpid()) + ".ini");
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& file = scratchFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const serverlink::ServerSettings settings = serverlink::readServerSettings(file.string(), "127.0.0.1");
    const serverlink::ServerSettings again = serverlink::readServerSettings(file.string(), "127.0.0.1");
    if (settings.address != again.address || settings.port != again.port ||
        settings.packetSize != again.packetSize || settings.compression != again.compression)
        std::abort();
    if (settings.address.find('\n') != std::string::npos)
        std::abort(); // a repeated key gives its first value only
    (void)alarmdesk::showConnectedUsersSetting(file);

    const std::vector<client::GridColumn> columns = client::readGridColumns(file);
    for (const client::GridColumn& column : columns) {
        if (column.title.size() > 20 || column.field.size() > 15 || column.format.size() > 50)
            std::abort();
        const int decimals = client::formatDecimals(column.format);
        if (decimals < -1 || decimals > 50)
            std::abort();
        (void)column.isRowNumber();
    }
    if (client::readGridColumns(file).size() != columns.size())
        std::abort();
    std::filesystem::remove(file);
    return 0;
}
