#include "app/UntrustedProgram.h"

#include <cstring>

#include "platform/Isolate.h"
#include "platform/WinApp.h"

namespace {

// The entry that decided, or "it" when that is the program as named.
CString Subject(const CString& program, const ProgramTrust& trust) {
    return trust.entry == program ? CString("it") : Isolated(trust.entry);
}

CString Reason(const CString& program, const ProgramTrust& trust) {
    CString reason;
    const CString subject = Subject(program, trust);
    switch (trust.verdict) {
        case ProgramTrust::ownedByAnother:
            reason.Format("%s belongs to another user, in a folder that every user may write",
                          subject.c_str());
            break;
        case ProgramTrust::writableByOthers:
            reason.Format("other users may change %s, in a folder that every user may write",
                          subject.c_str());
            break;
        case ProgramTrust::replaceableFolder:
            reason.Format("other users may replace the files in the folder %s",
                          Isolated(trust.entry).c_str());
            break;
        case ProgramTrust::trusted:
        case ProgramTrust::unreachable:
            break;
    }
    return reason;
}

}  // namespace

bool MayRunProgram(const CString& program, const ProgramKind& kind) {
    const ProgramTrust trust = CheckProgram(program);
    if (!trust.Refused()) {
        return true;
    }
    ReportNotStarted(program, kind, trust, 0);
    return false;
}

void ReportNotStarted(const CString& program, const ProgramKind& kind, const ProgramTrust& trust,
                      int osError) {
    CString message;
    if (trust.Refused()) {
        message.Format("The %s %s was not %s: %s.", kind.name, Isolated(program).c_str(),
                       kind.action, Reason(program, trust).c_str());
    } else {
        message.Format("The %s %s could not be %s: %s.", kind.name, Isolated(program).c_str(),
                       kind.action, std::strerror(osError));
    }
    AfxMessageBox(message);
}
