// What follows a stop whose wait the user left in the dialog. Its program runs on and finishes
// the confirmed stop; each decision about it is taken from the state that the thread which
// collects the program keeps (running, or how it ended), so that the program's end and a
// probe of ours may come in either order.
#include <algorithm>
#include <utility>
#include <vector>

#include "app/AdminFailure.h"
#include "app/PanelApp.h"
#include "app/StopWaits.h"
#include "platform/Command.h"

// The program has ended, its shutdown done or not: the server is asked again, once the window
// is idle. Not after the exit has settled the left stops: it measured the server itself. What
// is left of an ended program is only that it ended, which needs none of its descriptors.
void CPanelApp::LeftStopEnded(unsigned serial) {
    for (LeftStop& stop : m_leftStops) {
        if (stop.child != nullptr && stop.child->Outcome()) {
            stop.child.reset();
        }
    }
    RunWhenIdle([this, serial] {
        if (!IsLeftStop(serial)) {
            return;
        }
        m_nServerRunning = ProbedCount();
        UpdateStatusLine();
    });
}

bool CPanelApp::IsLeftStop(unsigned serial) const {
    return std::any_of(m_leftStops.begin(), m_leftStops.end(),
                       [serial](const LeftStop& stop) { return stop.serial == serial; });
}

// On the way out: a program still running asks nothing, its stop was confirmed; it is waited
// for in the exit's window, as the exit's own stop is, and a failure is reported as a failed
// stop is. Once every one has ended the counter is measured again, so that the exit asks its
// question only when the server still runs. False when the user stopped waiting once more:
// what still runs is then nobody's business.
bool CPanelApp::SettleLeftStops() {
    if (m_leftStops.empty()) {
        return true;
    }
    const std::vector<LeftStop> stops = std::move(m_leftStops);
    m_leftStops.clear();
    BusyScope busy(Leaving::byUserOrEndOfSession);
    for (const LeftStop& stop : stops) {
        if (stop.child == nullptr || stop.child->Outcome()) {
            continue;  // it has ended already: the server is measured below
        }
        {
            const ExitWaitWindow window(m_pszAppName, stop.program);
            if (!stop.child->WaitUntilEnded()) {
                return false;
            }
        }
        const RunResult outcome = *stop.child->Outcome();
        if (!StoppedWell(outcome)) {
            ReportAdminFailure(stop.program, outcome);
        }
    }
    m_nServerRunning = ProbedCount();
    return true;
}
