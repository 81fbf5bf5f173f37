/*
 * Each function returns a SessionProfile filled field by field with one program's own values: its
 * module code, the version passed in, the queue size, addresses, timeouts, poll kind and interval,
 * error, watchdog and reconnection settings, and the command order. Nothing is computed here, so a
 * program's link behaviour changes by changing a value.
 */
#include "client/session_profiles.h"

namespace client {

using namespace serverlink;

SessionProfile alarmdeskProfile(const ProgramVersion& version)
{
    SessionProfile p;
    p.moduleCode = ModuleCode_Alarmdesk;
    p.version = version;
    p.queueSlots = 1000;
    p.startAddressDefault = "127.0.0.1";
    p.reconnectAddressDefault = "127.0.0.1";
    p.connectTimeoutMs = 3000;
    p.readTimeoutMs = 5000;
    p.frameTimeoutMs = 5000;
    p.pollKind = PollKind::StatusPoll;
    p.pollIntervalMs = 1000;
    p.pollRestartsOnSend = false;
    p.requeueUnanswered = true;
    p.closeOnWriteError = true;
    p.countReadErrors = true;
    p.maxLinkErrors = 0;
    p.validPacketResetsErrors = false;
    p.startMarks = StartMarks::PacketOnly;
    p.emptyPayloadWhenLengthZero = false;
    p.queueOperatorsAfterLogin = true;
    p.showNoServer = true;
    p.disconnectReply = DisconnectRequestReply::AckThenDisconnect;
    p.watchdogIdleMs = 10000;
    p.watchdogCountsSentPackets = false;
    p.watchdogWaitsForIdleSession = false;
    p.watchdogInSession = true;
    p.unansweredPollLosesLink = true;
    p.reconnectAfterLoss = true;
    p.freshQueuePerLink = true;
    p.activityMin = 1;
    // The workstation's dispatchOrder lists 19 command codes and the administration tool's lists
    // 14; Cmd_Operators, for example, appears only in this one.
    p.dispatchOrder = {Cmd_WriteAck,    Cmd_Operators,    Cmd_RecordPut,     Cmd_TableComplete,
                       Cmd_TableImages, Cmd_TextTable,    Cmd_DirectoryFile, Cmd_LoginAccepted,
                       Cmd_UserNotFound, Cmd_Updates,     Cmd_StatusPoll,    Cmd_TableColumns,
                       Cmd_TableImage,  Cmd_TableList,    Cmd_Kick,          Cmd_DisconnectRequest,
                       Cmd_Message,     Cmd_DirectoryChanged, Cmd_Profile};
    return p;
}

SessionProfile usersProfile(const ProgramVersion& version)
{
    SessionProfile p;
    p.moduleCode = ModuleCode_Users;
    p.version = version;
    p.queueSlots = 100;
    // The start default is written as a host name and the reconnect default as a numeric address;
    // both name the local machine.
    p.startAddressDefault = "localhost";
    p.reconnectAddressDefault = "127.0.0.1";
    p.connectTimeoutMs = 2500;
    p.readTimeoutMs = 23000;
    p.frameTimeoutMs = 1000;
    p.pollKind = PollKind::Updates;
    p.pollIntervalMs = 500;
    p.pollRestartsOnSend = true;
    p.requeueUnanswered = false;
    p.closeOnWriteError = false;
    p.countReadErrors = false;
    p.maxLinkErrors = 10;
    p.validPacketResetsErrors = true;
    p.startMarks = StartMarks::PacketOrCompressedKind;
    p.emptyPayloadWhenLengthZero = true;
    p.queueOperatorsAfterLogin = false;
    p.showNoServer = false;
    p.disconnectReply = DisconnectRequestReply::RebuildWithoutReply;
    p.watchdogIdleMs = 5000;
    p.watchdogCountsSentPackets = true;
    // Unlike the workstation profile, watchdogInSession, unansweredPollLosesLink,
    // reconnectAfterLoss and freshQueuePerLink are not assigned here, so they keep
    // SessionProfile's default values.
    p.watchdogWaitsForIdleSession = false;
    p.activityMin = 0;
    p.dispatchOrder = {Cmd_WriteAck,      Cmd_RecordPut,        Cmd_TableComplete, Cmd_LoginAccepted,
                       Cmd_UserNotFound,  Cmd_AccessDenied,     Cmd_Updates,       Cmd_TableColumns,
                       Cmd_Kick,          Cmd_DisconnectRequest, Cmd_ModuleSet,    Cmd_AdminTextTable,
                       Cmd_TableList,     Cmd_ProgramUpdate};
    return p;
}

} // namespace client
