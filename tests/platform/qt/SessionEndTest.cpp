// The end of the session in-process, on the offscreen platform: which routes start-up picks,
// and one question per end of the session, whichever routes report it (GNOME's messages, given
// to its rules as the bus would, and stop signals). An end of the session that was agreed to
// is for good, so each test runs in a process of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "LayerTestDialog.h"
#include "OneTestPerProcess.h"
#include "PendingEvents.h"
#include "platform/Command.h"
#include "platform/ScriptedAnswers.h"
#include "platform/WinApp.h"
#include "platform/qt/DesktopAnswer.h"
#include "platform/qt/DesktopEndDialog.h"
#include "platform/qt/GnomeEndSession.h"
#include "platform/qt/SessionEnd.h"
#include "platform/qt/SessionEndSources.h"
#include "platform/qt/StopSignals.h"

CWinApp testApp("session_end_tests");

namespace {

const bool g_oneTestPerProcess = (kvtest::RequireOneTestPerProcess("session_end_tests"), true);

struct RoutesCase {
    const char* name;
    SessionFacts facts;
    SessionEndRoutes routes;
};

void PrintTo(const RoutesCase& c, std::ostream* out) {
    *out << c.name;
}

class ChooseRoutes : public ::testing::TestWithParam<RoutesCase> {};

TEST_P(ChooseRoutes, TakesOneRouteOfTheDesktops) {
    const SessionEndRoutes got = ChooseSessionEndRoutes(GetParam().facts);
    const SessionEndRoutes& want = GetParam().routes;
    EXPECT_EQ(got.hideXsmpFromQt, want.hideXsmpFromQt);
    EXPECT_EQ(got.gnome, want.gnome);
    EXPECT_EQ(got.xsmp, want.xsmp);
    // Before the QApplication only what is known then may decide the hiding.
    SessionFacts early = GetParam().facts;
    early.gnomeJoined = false;
    early.qtSpeaksXsmp = false;
    EXPECT_EQ(ChooseSessionEndRoutes(early).hideXsmpFromQt, want.hideXsmpFromQt);
}

// Facts: GNOME on the bus, joined, SESSION_MANAGER set, Qt on xcb.
// Routes: SESSION_MANAGER hidden from Qt, GNOME asked, the XSMP route.
INSTANTIATE_TEST_SUITE_P(
    SessionEnd, ChooseRoutes,
    ::testing::Values(
        RoutesCase{"GnomeOnX11", {true, true, true, true}, {true, true, XsmpRoute::none}},
        RoutesCase{"GnomeOnWayland", {true, true, true, false}, {true, true, XsmpRoute::none}},
        RoutesCase{"GnomeWithoutXsmp", {true, true, false, true}, {false, true, XsmpRoute::none}},
        // Hidden from Qt already, so only a connection of our own can still reach it.
        RoutesCase{
            "GnomeRefusedOnX11", {true, false, true, true}, {true, true, XsmpRoute::ofOurOwn}},
        RoutesCase{
            "GnomeRefusedOnWayland", {true, false, true, false}, {true, true, XsmpRoute::ofOurOwn}},
        RoutesCase{"XsmpOnX11", {false, false, true, true}, {false, false, XsmpRoute::throughQt}},
        RoutesCase{
            "XsmpOnWayland", {false, false, true, false}, {false, false, XsmpRoute::ofOurOwn}},
        RoutesCase{"NoManagerOnX11", {false, false, false, true}, {false, false, XsmpRoute::none}},
        RoutesCase{
            "NoManagerOnWayland", {false, false, false, false}, {false, false, XsmpRoute::none}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the desktop tells, in order.
enum class Sent { query, forcedQuery, cancel, end, stop, stopSignal };
// What runs while it comes: nothing, a refresh (the end of the session leaves it), a stop's
// wait in the dialog (only the user leaves it), Stop Server's question (nothing leaves it).
enum class During { nothing, refresh, stopWait, question };

using Reply = std::pair<bool, std::string>;
const Reply kAgreed{true, ""};
const Reply kRefused{false, GnomeEndSession::kRefusalReason};

struct OneQuestionCase {
    const char* name;
    bool wouldAsk;  // the server counts as running
    During during;
    std::vector<Sent> sent;
    std::vector<Reply> repliesDuring;  // given before the command ended
    std::vector<Reply> replies;        // all of them, the program's end included
    bool left;                         // the command was asked to stop
    int questions;                     // the dialog's own question
    bool ended;                        // the dialog ended and the session with it
};

void PrintTo(const OneQuestionCase& c, std::ostream* out) {
    *out << c.name;
}

class OneQuestion : public OpenDialogTest, public ::testing::WithParamInterface<OneQuestionCase> {
protected:
    void SetUp() override {
        OpenDialogTest::SetUp();
        ASSERT_TRUE(WatchStopSignals(&AnswerStopSignal));
        testApp.m_endOfSessionWouldAsk = [wouldAsk = GetParam().wouldAsk] { return wouldAsk; };
        dialog.endSessionAnswer = FALSE;  // a question asked is answered Cancel
    }

    void Send(GnomeEndSession& gnome, Sent sent) {
        switch (sent) {
            case Sent::query:
                gnome.OnQueryEndSession(0);
                break;
            case Sent::forcedQuery:
                gnome.OnQueryEndSession(GnomeEndSession::kForced);
                break;
            case Sent::cancel:
                gnome.OnCancelEndSession();
                break;
            case Sent::end:
                gnome.OnEndSession(0);
                break;
            case Sent::stop:
                gnome.OnStop();
                break;
            case Sent::stopSignal:
                raise(SIGTERM);
                break;
        }
        ASSERT_TRUE(kvtest::RunPendingEvents());
    }

    std::vector<Reply> replies;
};

TEST_P(OneQuestion, IsAskedOnceAndAnsweredAtOnce) {
    const OneQuestionCase& c = GetParam();
    GnomeEndSession gnome(
        [this](bool isOk, const std::string& reason) { replies.emplace_back(isOk, reason); },
        std::chrono::seconds(60));
    bool left = false;
    std::vector<Reply> repliesDuring;
    {
        std::optional<BusyScope> busy;
        std::optional<NotLeavable> question;
        if (c.during != During::nothing) {
            busy.emplace(c.during == During::refresh ? Leaving::byUserOrEndOfSession
                                                     : Leaving::byUser);
        }
        if (c.during == During::question) {
            question.emplace();
        }
        for (Sent sent : c.sent) {
            Send(gnome, sent);
        }
        left = LeaveRequested();
        repliesDuring = replies;
        if (c.during != During::nothing) {
            EXPECT_EQ(dialog.endSessionQueries, 0) << "asked during the command";
        }
    }
    // What waited for the command's end, and what that posted in turn.
    ASSERT_TRUE(kvtest::RunPendingEvents());
    ASSERT_TRUE(kvtest::RunPendingEvents());
    gnome.OnProgramEnd();

    EXPECT_EQ(repliesDuring, c.repliesDuring) << "the answers that may not wait for the command";
    EXPECT_EQ(replies, c.replies);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(dialog.endSessionQueries, c.questions);
    EXPECT_EQ(DialogTestAccess::EndCode(dialog).has_value(), c.ended);
    EXPECT_EQ(SessionHasEnded(), c.ended);
}

using S = Sent;
using D = During;
INSTANTIATE_TEST_SUITE_P(
    SessionEnd, OneQuestion,
    ::testing::Values(
        // GNOME's dialog asks; nothing is asked here, and its Cancel changes nothing.
        OneQuestionCase{"RefusedWhileTheServerRuns",
                        true,
                        D::nothing,
                        {S::query, S::cancel},
                        {kRefused},
                        {kRefused},
                        false,
                        0,
                        false},
        OneQuestionCase{"AgreedWhenNothingWouldAsk",
                        false,
                        D::nothing,
                        {S::query},
                        {kAgreed},
                        {kAgreed},
                        false,
                        0,
                        false},
        OneQuestionCase{"ForcedIsAgreed",
                        true,
                        D::nothing,
                        {S::forcedQuery},
                        {kAgreed},
                        {kAgreed},
                        false,
                        0,
                        false},
        // The answer never waits for a command; a refresh is left, the others go on.
        OneQuestionCase{"DuringARefresh",
                        true,
                        D::refresh,
                        {S::query, S::cancel},
                        {kRefused},
                        {kRefused},
                        true,
                        0,
                        false},
        OneQuestionCase{"DuringAStopsWait",
                        true,
                        D::stopWait,
                        {S::query},
                        {kRefused},
                        {kRefused},
                        false,
                        0,
                        false},
        OneQuestionCase{"DuringStopServersQuestion",
                        true,
                        D::question,
                        {S::query},
                        {kRefused},
                        {kRefused},
                        false,
                        0,
                        false},
        // Its Log Out is the answer OK: the dialog ends once the command has, without a
        // question, and the end is answered as the program ends.
        OneQuestionCase{"LogOutAfterTheRefusal",
                        true,
                        D::nothing,
                        {S::query, S::end},
                        {kRefused},
                        {kRefused, kAgreed},
                        false,
                        0,
                        true},
        OneQuestionCase{"LogOutDuringAStopsWait",
                        true,
                        D::stopWait,
                        {S::query, S::end},
                        {kRefused},
                        {kRefused, kAgreed},
                        false,
                        0,
                        true},
        OneQuestionCase{
            "LogOutDuringARefresh", true, D::refresh, {S::end}, {}, {kAgreed}, true, 0, true},
        // The final signal after an agreed end, or after Stop, is not a new question.
        OneQuestionCase{"SignalAfterLogOut",
                        true,
                        D::nothing,
                        {S::query, S::end, S::stopSignal},
                        {kRefused},
                        {kRefused, kAgreed},
                        false,
                        0,
                        true},
        OneQuestionCase{
            "SignalAfterStop", true, D::nothing, {S::stop, S::stopSignal}, {}, {}, false, 0, true},
        OneQuestionCase{"StopDuringARefresh", true, D::refresh, {S::stop}, {}, {}, true, 0, true},
        // A signal of its own, with no end of the session agreed, is still asked once.
        OneQuestionCase{"SignalThenRefusal",
                        true,
                        D::nothing,
                        {S::stopSignal, S::query},
                        {kRefused},
                        {kRefused},
                        false,
                        1,
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

using GnomeEnd = OpenDialogTest;

// The manager waits only so long for the end's answer: it is given then, and the wait at exit
// is left as Stop Waiting leaves it; the program's end gives no second answer.
TEST_F(GnomeEnd, IsAnsweredWithinTheManagersLimit) {
    std::vector<Reply> replies;
    GnomeEndSession gnome(
        [&](bool isOk, const std::string& reason) { replies.emplace_back(isOk, reason); },
        std::chrono::milliseconds(50));
    gnome.OnEndSession(0);
    // The exit's stop then waits for the administration program (no event is handled before
    // it begins, so the limit comes during it).
    BusyScope atExit(Leaving::byUserOrEndOfSession);
    ASSERT_TRUE(SessionHasEnded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replies.empty(); }, 10000));
    EXPECT_EQ(replies, std::vector<Reply>{kAgreed});
    EXPECT_TRUE(LeaveRequested()) << "the wait at exit goes on after the answer";
    gnome.OnProgramEnd();
    EXPECT_EQ(replies, std::vector<Reply>{kAgreed});
}

// The desktop's Log Out stands for the exit's question: the first OK/Cancel box of the exit
// routine is answered OK unseen, and nothing else.
TEST_F(GnomeEnd, AnswersTheExitsQuestionAsTheDesktopsDialogDid) {
    std::vector<std::string> shown;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& request) {
        shown.push_back(request.text);
        return IDCANCEL;
    });
    AgreeToEndOfSession();
    ASSERT_TRUE(AgreedInTheDesktopsDialog());
    std::vector<int> answers;
    RunExitAnsweredByDesktop([&] {
        answers.push_back(AfxMessageBox("a report", MB_OK));
        answers.push_back(AfxMessageBox("the question", MB_OKCANCEL));
        answers.push_back(AfxMessageBox("another question", MB_OKCANCEL));
        return 0;
    });
    EXPECT_EQ(answers, (std::vector<int>{IDCANCEL, IDOK, IDCANCEL}));
    EXPECT_EQ(shown, (std::vector<std::string>{"a report", "another question"}));
    AfxMessageBox("after the exit", MB_OKCANCEL);
    EXPECT_EQ(shown.back(), "after the exit");
}

}  // namespace
