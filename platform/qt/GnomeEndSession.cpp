#include "platform/qt/GnomeEndSession.h"

#include <QTimer>
#include <memory>
#include <utility>

#include "platform/Command.h"
#include "platform/qt/DesktopEndDialog.h"

GnomeEndSession::GnomeEndSession(Respond respond, std::chrono::milliseconds endLimit)
    : m_respond(std::move(respond)),
      m_endLimit(endLimit),
      m_self(std::make_shared<GnomeEndSession*>(this)) {}

GnomeEndSession::~GnomeEndSession() {
    *m_self = nullptr;
}

void GnomeEndSession::OnQueryEndSession(unsigned flags) {
    // The manager gives about a second: the answer never waits for a command, it only ends
    // one that allows it.
    if (CommandUnderWay()) {
        LeaveForEndOfSession();
    }
    if ((flags & kForced) != 0 || !EndOfSessionWouldAsk()) {
        m_respond(true, "");
        return;
    }
    m_respond(false, kRefusalReason);
}

void GnomeEndSession::OnEndSession(unsigned /*flags*/) {
    if (m_endUnderWay) {
        return;
    }
    m_endUnderWay = true;
    if (CommandUnderWay()) {
        LeaveForEndOfSession();
    }
    AgreeToEndOfSession();
    // The manager waits a limited time for the answer; the administration program is then
    // left to finish on its own.
    QTimer::singleShot(m_endLimit, [self = m_self] {
        if (*self != nullptr && !(*self)->m_endAnswered) {
            (*self)->AnswerEnd();
            LeaveForEndOfSession();
        }
    });
}

void GnomeEndSession::OnCancelEndSession() {}

void GnomeEndSession::OnStop() {
    EndProgramWithSession();
}

void GnomeEndSession::OnProgramEnd() {
    if (m_endUnderWay && !m_endAnswered) {
        AnswerEnd();
    }
}

void GnomeEndSession::AnswerEnd() {
    m_endAnswered = true;
    m_respond(true, "");
}
