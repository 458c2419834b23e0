#include "platform/qt/SessionEndSources.h"

#include <QCoreApplication>

#include "platform/qt/CommitDataRequest.h"
#include "platform/qt/SessionEnd.h"
#include "platform/qt/SessionManagerHold.h"
#include "platform/qt/StopSignals.h"

void InstallSessionEndHandling() {
    static bool installed = false;
    if (installed || QCoreApplication::instance() == nullptr) {
        return;
    }
    installed = WatchStopSignals(&AnswerStopSignal);
    HoldSessionManagerDuringCommands();
    WatchCommitDataRequests();
}
