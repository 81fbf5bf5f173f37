// maptool: map files, calibration fits and tile numbers for scripts and support staff.

#include "tools/common/command_line.h"

int main(int argc, char** argv)
{
    return cli::runCommandLine("maptool", "usage: maptool COMMAND [OPTIONS]  (JSON on stdout)",
                               "exit status: 0 success, 1 bad data ({\"error\": ...} on stdout), 2 usage error", argc, argv);
}
