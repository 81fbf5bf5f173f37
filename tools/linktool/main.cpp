// linktool: an administrator's and developer's utility for the server link's data formats.

#include "command.h"

#include <cstdio>
#include <iostream>

namespace linktool {

std::vector<Command>& commandTable()
{
    static std::vector<Command> table;
    return table;
}

} // namespace linktool

namespace {

void printUsage(std::ostream& out)
{
    out << "usage: linktool COMMAND [OPTIONS]  (data on stdin, result on stdout)\n\ncommands:\n";
    for (const auto& command : linktool::commandTable())
        out << "  linktool " << command.synopsis << "\n      " << command.summary << "\n";
    out << "\nexit status: 0 success, 1 bad data, 2 usage error\n";
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        printUsage(std::cerr);
        return linktool::ExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(std::cout);
        return linktool::ExitOk;
    }
    for (const auto& command : linktool::commandTable()) {
        if (command.name != args[0])
            continue;
        try {
            return command.run(std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const linktool::UsageError& e) {
            std::cerr << "linktool " << command.name << ": " << e.message << "\nusage: linktool "
                      << command.synopsis << "\n";
            return linktool::ExitUsage;
        }
    }
    std::cerr << "linktool: unknown command '" << args[0] << "'\n";
    printUsage(std::cerr);
    return linktool::ExitUsage;
}
