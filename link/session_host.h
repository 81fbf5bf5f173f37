#pragma once
// What the session asks of the program around it. Every call is made inside a UI step, so it
// runs on the user-interface thread while the session thread waits.

#include "link/payloads.h"

#include <cstdint>
#include <optional>
#include <string>

namespace serverlink {

class SessionHost
{
public:
    virtual ~SessionHost() = default;
    // The link-activity counter advanced to `counter`; repaint the status bar.
    virtual void linkActivity(int counter) = 0;
    // A connection attempt failed. Returns true when the login dialog was visible and now shows
    // "Связь с сервером отсутствует" with OK enabled again; the session then stops connecting.
    virtual bool showNoServer() = 0;
    // The login was queued: the login dialog shows "Запрос доступа".
    virtual void requestingAccess() = 0;
    // The login dialog's password text as typed (Windows-1251).
    virtual std::string passwordText() = 0;
    // Frame reception before the session is established drives the splash progress bar.
    virtual void splashProgress(int32_t maximum, int32_t position) = 0;
    // The link went down while the session was established: close the main window because of
    // the link, show the login dialog, release the server tables and restart the load plan.
    virtual void sessionLost() = 0;
    // After Cmd_Kick and Cmd_DisconnectRequest.
    virtual void statusRepaint() = 0;
    // A valid packet arrived while the archive day buttons waited for one.
    virtual void enableArchiveButtons() = 0;
};

// Supplies the archive position that every status poll carries (the workstation's day archive).
class ArchiveRecordProvider
{
public:
    virtual ~ArchiveRecordProvider() = default;
    // The record of the archive day that is set, or nothing when no day is set.
    virtual std::optional<ArchiveRecord> archiveRecord() = 0;
    // The record returned last went out with a poll.
    virtual void archiveRecordSent() = 0;
};

} // namespace serverlink
