// linktool: an administrator's and developer's utility for the server link's data formats.

#include "tools/common/command_line.h"

int main(int argc, char** argv)
{
    return cli::runCommandLine("linktool", "usage: linktool COMMAND [OPTIONS]  (data on stdin, result on stdout)",
                               "exit status: 0 success, 1 bad data, 2 usage error", argc, argv);
}
