#include "app/UntrustedProgram.h"

#include "platform/ProgramCheck.h"
#include "platform/WinApp.h"

namespace {

// The entry that decided, or "it" when that is the program as named.
CString Subject(const CString& program, const ProgramTrust& trust) {
    return trust.entry == program ? CString("it") : trust.entry;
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
                          trust.entry.c_str());
            break;
        case ProgramTrust::trusted:
            break;
    }
    return reason;
}

}  // namespace

bool MayRunProgram(const CString& program, const char* kind, const char* action) {
    const ProgramTrust trust = CheckProgram(program);
    if (trust.verdict == ProgramTrust::trusted) {
        return true;
    }
    CString message;
    message.Format("The %s %s was not %s: %s.", kind, program.c_str(), action,
                   Reason(program, trust).c_str());
    AfxMessageBox(message);
    return false;
}
