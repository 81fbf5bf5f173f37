#pragma once
// The control channel: one text command per line, one answer line per command that starts with
// "ok" or "error". Tests and demos use it to change the world while clients are connected.
//
//   status N S                 the "mes" record whose "n_abs" is N gets status S
//   fire N                     object N raises a fire now: status 3 and a fire event (class 2)
//   event N CLASS [TEXT]       an archived event of object N now, of that class (1..255) with
//                              that description (a known class without TEXT: its usual one)
//   add-object [key=value...]  a new object (keys: name, enterprise, status, tel, address,
//                              mesto, mesto_2, mesto_3); answers "ok <n_abs> <abs_abs>"
//   delete N                   the "mes" record N is deleted
//   set TABLE N FIELD VALUE    any table's record by "n_abs"; VALUE is the rest of the line
//   kick                       every client gets Cmd_Kick as its next answer
//   push-update FILE           every logged-in administration tool gets FILE as its new program
//                              (Cmd_ProgramUpdate) as its next answer; answers "ok <clients>"
//   disconnect                 every client gets Cmd_DisconnectRequest as its next answer
//   pause SECONDS              no answers for that long
//   drop                       every client connection is closed
//   info                       "ok clients=C objects=O changes=L"
//   help                       the list of commands
//
// Texts are UTF-8 on the channel and Windows-1251 in the world. A value may be written in double
// quotes to hold blanks.

#include "world.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace msgserver {

// What the control commands may do to a running server.
class ServerControl
{
public:
    virtual ~ServerControl() = default;
    // Runs f with the world locked; changes made there reach the clients in their next answers.
    virtual void withWorld(const std::function<void(World&)>& f) = 0;
    virtual std::size_t kickAll() = 0;
    virtual std::size_t disconnectAll() = 0;
    // The next answer to every logged-in administration tool is this program file.
    virtual std::size_t pushProgramUpdate(const std::string& program) = 0;
    virtual void pauseFor(std::chrono::milliseconds duration) = 0;
    virtual std::size_t dropAll() = 0;
    virtual std::size_t clientCount() const = 0;
    // The server's local date-time: events the commands raise are archived at it.
    virtual double localNow() const = 0;
};

class ControlCommands
{
public:
    explicit ControlCommands(ServerControl& server) : m_server(server) {}

    // One command line (without its line end) and its answer line (without a line end).
    std::string execute(std::string_view line);

private:
    ServerControl& m_server;
};

} // namespace msgserver
