// msgserver: the stand-in message server with its generated demo world.

#include "server/archive_history.h"
#include "server/clock.h"
#include "server/demo_sounds.h"
#include "server/demoworld.h"
#include "server/msgserver.h"

#include "records/cp1251.h"

#include <program_version.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <limits>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Printed to standard output for --help and to standard error after every usage error, so it must
// describe every option that parse accepts.
const char* const Usage =
    "usage: msgserver [--listen ADDRESS] [--port N] [--control-port N] [--seed N] [--objects N]\n"
    "                 [--history-days N] [--simulate SECONDS] [--quiet] [--list-users]\n"
    "                 [--max-clients N] [--idle-timeout SECONDS] [--write-sounds DIR] [--help]\n"
    "                 [--version]\n"
    "\n"
    "  --listen ADDRESS    IPv4 address to listen on (default 127.0.0.1)\n"
    "  --port N            port of the clients (default 12543; 0 takes a free one)\n"
    "  --control-port N    port of the line-based control channel (default: off)\n"
    "  --seed N            seed of the demo world (default 1)\n"
    "  --objects N         number of monitored objects, 0 to 1000000 (default 300)\n"
    "  --history-days N    days of generated events before today, 0 to 31 (default 3)\n"
    "  --simulate SECONDS  raise a fire or a warning about every SECONDS (1 to 86400); off by default\n"
    "  --max-clients N     clients served at once, 1 to 100000 (default 2000); further connections\n"
    "                      are closed at once\n"
    "  --idle-timeout SECONDS  a client that sends no complete request for this long is\n"
    "                      disconnected, 5 to 86400 (default 60)\n"
    "  --quiet             no log lines on standard error\n"
    "  --list-users        print the demo users (password, name, level, workplace level) and exit\n"
    "  --write-sounds DIR  write DIR/att.wav, DIR/pr.wav and DIR/sound/<object name>.wav for a few\n"
    "                      objects of the demo world of --seed and --objects, and exit\n"
    "  --version           print the version and exit\n";

// The parsed command line: server goes to MsgServer, world goes to generateWorld, and the other
// fields decide which of main's three paths runs.
struct Arguments
{
    msgserver::ServerOptions server;
    msgserver::WorldOptions world;
    bool listUsers = false;
    bool quiet = false;
    // Days of archive history to generate; parse keeps it within 0 to 31.
    int historyDays = 3;
    std::optional<std::string> soundFolder;
};

// Exits with status 2, so a bad command line is told apart from a failure to start (status 1) and
// from success (0).
[[noreturn]] void usageError(const std::string& message)
{
    std::cerr << "msgserver: " << message << "\n" << Usage;
    std::exit(2);
}

// The whole text must be one base-10 number within lo and hi; empty text, trailing characters such
// as "12x" and out-of-range values all end in usageError. For example "--port 70000" prints
// "--port needs a number from 0 to 65535" and exits.
long long number(std::string_view option, const char* text, long long lo, long long hi)
{
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || value < lo || value > hi)
        usageError(std::string(option) + " needs a number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return value;
}

// Options are read left to right, and a repeated option keeps its last value. --help and --version
// exit as soon as they are met, before any later argument is checked.
Arguments parse(int argc, char** argv)
{
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Consumes the next argument by advancing i, so "--port --quiet" takes "--quiet" as the
        // port's text and fails in number.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                usageError(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            std::exit(0);
        } else if (arg == "--version") {
            std::cout << "msgserver " << PROGRAM_VERSION << "\n";
            std::exit(0);
        } else if (arg == "--listen") {
            a.server.listenAddress = value();
        } else if (arg == "--port") {
            // The range 0 to 65535 fits uint16_t; 0 lets the system choose, and main prints the
            // port the server actually got.
            a.server.port = static_cast<uint16_t>(number(arg, value(), 0, 65535));
        } else if (arg == "--control-port") {
            a.server.controlPort = static_cast<uint16_t>(number(arg, value(), 0, 65535));
        } else if (arg == "--seed") {
            // Negative seeds are refused by the lower bound of 0.
            a.world.seed = static_cast<uint64_t>(number(arg, value(), 0, std::numeric_limits<long long>::max()));
        } else if (arg == "--objects") {
            a.world.objects = static_cast<uint32_t>(number(arg, value(), 0, msgserver::MaxDemoObjects));
        } else if (arg == "--history-days") {
            a.historyDays = static_cast<int>(number(arg, value(), 0, 31));
        } else if (arg == "--simulate") {
            // Stays 0 unless given; main and start treat a value above 0 as the simulator being
            // on.
            a.server.simulateSeconds = static_cast<double>(number(arg, value(), 1, 86400));
        } else if (arg == "--max-clients") {
            a.server.maxClients = static_cast<std::size_t>(number(arg, value(), 1, 100000));
        } else if (arg == "--idle-timeout") {
            a.server.idleTimeout = std::chrono::seconds(number(arg, value(), 5, 86400));
        } else if (arg == "--write-sounds") {
            a.soundFolder = value();
        } else if (arg == "--list-users") {
            a.listUsers = true;
        } else if (arg == "--quiet") {
            a.quiet = true;
        } else {
            usageError("unknown option " + std::string(arg));
        }
    }
    return a;
}

// One tab-separated line per demo user; the name is converted from CP1251 to UTF-8 for the
// terminal.
void printUsers(const msgserver::World& world)
{
    for (const msgserver::DemoUser& user : world.demoUsers()) {
        std::cout << user.password << '\t' << records::cp1251::toUtf8(user.name) << '\t' << user.level << '\t'
                  << user.workplaceLevel << '\n';
    }
}

// Local wall-clock time as HH:MM:SS; localtime_r is used because log lines come from several
// server threads at once.
std::string timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // The world is generated before the early exits, because --list-users and --write-sounds both
    // read it.
    Arguments args = parse(argc, argv);
    const auto started = std::chrono::steady_clock::now();
    msgserver::World world = msgserver::generateWorld(args.world);
    if (args.listUsers) {
        printUsers(world);
        return 0;
    }
    // Each written file's path goes to standard output; any exception while writing ends the
    // program with status 1.
    if (args.soundFolder) {
        try {
            for (const auto& path : msgserver::writeDemoSounds(world, *args.soundFolder))
                std::cout << path.string() << '\n';
        } catch (const std::exception& e) {
            std::cerr << "msgserver: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    // Archive history is generated only when the server will run, not for the two listing modes.
    msgserver::generateArchiveHistory(world, {args.world.seed, args.historyDays, 300}, msgserver::oleNow());
    // The simulator uses the same seed as the world.
    args.server.simulateSeed = args.world.seed;
    const auto generated = std::chrono::steady_clock::now();
    // Counted here because the world is moved into the server below.
    const std::size_t objects = world.table(msgserver::Table_Objects)->rowCount();
    const std::size_t enterprises = world.enterprises().size();
    // With --quiet the log function stays empty, and MsgServer::log then writes nothing.
    if (!args.quiet)
        args.server.log = [](std::string_view line) { std::cerr << timestamp() << ' ' << line << std::endl; };

    // The signals are taken by sigwait below; every thread started from here on inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Without the block, SIGINT would end the process by its default action and server.stop would
    // never run.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // The world is moved in; from here on only the server uses it.
    msgserver::MsgServer server(std::move(world), args.server);
    try {
        // A start that throws, for example when the port cannot be bound, ends the program with
        // status 1.
        server.start();
    } catch (const std::exception& e) {
        std::cerr << "msgserver: " << e.what() << "\n";
        return 1;
    }
    // Covers world and history generation only, from started to generated, not the server's start.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(generated - started).count();
    std::cout << "msgserver: demo world of " << objects << " objects and " << enterprises
              << " monitoring stations (seed " << args.world.seed << ", generated in " << ms << " ms)\n"
              << "msgserver: listening on " << args.server.listenAddress << ":" << server.port() << "\n";
    if (args.server.simulateSeconds > 0)
        std::cout << "msgserver: alarm simulator on, an alarm about every " << args.server.simulateSeconds
                  << " s\n";
    // server.controlPort() is printed instead of the option, since an option of 0 lets the system
    // pick the port.
    if (args.server.controlPort)
        std::cout << "msgserver: control channel on " << args.server.listenAddress << ":" << server.controlPort()
                  << " (one command per line; try: help)\n";
    std::cout << "msgserver: clients connect with setup.ini [ServerHost] Address=" << args.server.listenAddress
              << " Port=" << server.port() << "; demo passwords: msgserver --list-users\n"
              << "msgserver: Ctrl+C stops the server" << std::endl;

    int received = 0;
    // The main thread sleeps here until SIGINT or SIGTERM; stop then joins every server thread
    // before main returns.
    sigwait(&signals, &received);
    std::cout << "msgserver: stopping" << std::endl;
    server.stop();
    return 0;
}
