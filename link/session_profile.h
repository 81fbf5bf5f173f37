#pragma once
// The constants that make the one session design behave as one program or another (each program
// has its own profile). Tests start from a program's profile and shorten its time-outs.

#include "link/commands.h"
#include "link/packet.h"
#include "link/payloads.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace serverlink {

enum class PollKind : uint8_t {
    StatusPoll, // Cmd_StatusPoll with the payload the program supplies
    Updates,    // Cmd_Updates with an empty payload
};

enum class DisconnectRequestReply : uint8_t {
    AckThenDisconnect,  // write Cmd_DisconnectAck raw, disconnect
    RebuildWithoutReply // no answer; the client is rebuilt and the next attempt waits the pause
};

struct SessionProfile
{
    int16_t moduleCode = 0;
    ProgramVersion version;    // the program's file version, sent with the login
    std::size_t queueSlots = 0;

    std::string startAddressDefault;     // "Address" default when the thread starts
    std::string reconnectAddressDefault; // "Address" default at every connection attempt
    int connectTimeoutMs = 3000;
    int readTimeoutMs = 5000;    // the client's read time-out (frame body pieces)
    int frameTimeoutMs = 5000;   // time-out of every frame header read
    int maxPieceTimeouts = 6;    // body pieces timed out in a row before the link counts as lost
    int reconnectPauseMs = 5000; // between connection attempts

    PollKind pollKind = PollKind::StatusPoll;
    int pollIntervalMs = 1000;
    bool pollRestartsOnSend = false; // sending a queued packet restarts the poll interval

    bool requeueUnanswered = true;
    bool closeOnWriteError = true;
    bool countReadErrors = true;
    int maxLinkErrors = 0; // above this count the link counts as lost; 0: errors are only counted
    bool validPacketResetsErrors = false;

    StartMarks startMarks = StartMarks::PacketOnly;
    bool emptyPayloadWhenLengthZero = false;

    bool queueOperatorsAfterLogin = false;
    bool showNoServer = false;
    DisconnectRequestReply disconnectReply = DisconnectRequestReply::AckThenDisconnect;

    int watchdogIdleMs = 10000;
    bool watchdogCountsSentPackets = false; // a packet sent from the queue also counts as activity
    bool watchdogWaitsForIdleSession = true; // no closing while a frame is being sent or read
    // The session thread itself watches the link: nothing received for watchdogIdleMs, whatever
    // the session is doing (loading, waiting for an answer), counts as a lost link.
    bool watchdogInSession = false;
    // A status poll whose answer has not begun within the frame time-out counts as a lost link:
    // the server is silent, and what the windows show would go stale behind a green indicator.
    bool unansweredPollLosesLink = false;
    // After a link that had logged in is lost, attempts go on every reconnectPauseMs even while
    // the login dialog shows, until the operator cancels or the server kicks the client.
    bool reconnectAfterLoss = false;
    // Every new connection starts with an empty send queue: what waited was meant for the
    // connection that is gone (its login, the requests of a start-up that starts over).
    bool freshQueuePerLink = false;

    int activityMin = 1; // the link-activity counter runs activityMin..16, then back
    int activityMax = 16;

    // The commands the program's handlers receive, in the program's order. Cmd_Kick and
    // Cmd_DisconnectRequest among them are handled by the session itself.
    std::vector<CommandCode> dispatchOrder;
};

} // namespace serverlink
