// maptool: map files, calibration fits and tile numbers for scripts and support staff.

#include "command.h"

#include <iostream>

namespace {

void printUsage(std::ostream& out)
{
    out << "usage: maptool COMMAND [OPTIONS]  (JSON on stdout)\n\ncommands:\n";
    for (const auto& command : maptool::commandTable())
        out << "  maptool " << command.synopsis << "\n      " << command.summary << "\n";
    out << "\nexit status: 0 success, 1 bad data ({\"error\": ...} on stdout), 2 usage error\n";
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        printUsage(std::cerr);
        return maptool::ExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(std::cout);
        return maptool::ExitOk;
    }
    for (const auto& command : maptool::commandTable()) {
        if (command.name != args[0])
            continue;
        try {
            return command.run(std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const maptool::UsageError& e) {
            std::cerr << "maptool " << command.name << ": " << e.message << "\nusage: maptool "
                      << command.synopsis << "\n";
            return maptool::ExitUsage;
        }
    }
    std::cerr << "maptool: unknown command '" << args[0] << "'\n";
    printUsage(std::cerr);
    return maptool::ExitUsage;
}
