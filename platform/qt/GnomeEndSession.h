// What this program does with GNOME's end-of-session messages (org.gnome.SessionManager's
// ClientPrivate signals), apart from the bus that carries them (platform/qt/GnomeSession), so
// that the rules can be tried without a bus.
//
// GNOME's own end-session dialog asks the user, and a box of ours could not be reached behind
// it, so nothing here asks:
// - QueryEndSession is answered at once, whatever runs: agreed when the end of the session
//   would ask nothing, refused with a reason when it would ask (GNOME's dialog then lists the
//   reason and asks); a long command that allows it is ended, as a log-out ends it elsewhere.
// - CancelEndSession (the dialog's Cancel) changes nothing.
// - EndSession (the dialog's Log Out, its countdown, a forced end) is the answer OK: the
//   window closes once any command has ended, and the program's exit stops the server without
//   a second question. It is answered when the program ends, or at `endLimit` (the manager
//   waits no longer), when the wait at exit is left as Stop Waiting leaves it.
// - Stop ends the program as an agreed end of the session does.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class GnomeEndSession {
public:
    // Sends EndSessionResponse(isOk, reason) to the manager.
    using Respond = std::function<void(bool isOk, const std::string& reason)>;

    // GNOME's flag on QueryEndSession and EndSession: the end comes whatever the answer.
    static constexpr unsigned kForced = 1;
    // What GNOME's dialog shows beside the program's name while the server runs.
    static constexpr const char* kRefusalReason =
        "The MySQL server is running. Logging out stops it first.";

    GnomeEndSession(Respond respond, std::chrono::milliseconds endLimit);
    ~GnomeEndSession();
    GnomeEndSession(const GnomeEndSession&) = delete;
    GnomeEndSession& operator=(const GnomeEndSession&) = delete;

    void OnQueryEndSession(unsigned flags);
    void OnEndSession(unsigned flags);
    void OnCancelEndSession();
    void OnStop();
    // The program is ending: an EndSession not answered yet is answered now.
    void OnProgramEnd();

    bool EndUnderWay() const { return m_endUnderWay; }

private:
    void AnswerEnd();

    Respond m_respond;
    std::chrono::milliseconds m_endLimit;
    bool m_endUnderWay = false;
    bool m_endAnswered = false;
    // Tells the limit's timer that this object has gone.
    std::shared_ptr<GnomeEndSession*> m_self;
};
