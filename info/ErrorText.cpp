#include "info/ErrorText.h"

#include <iterator>

namespace {

constexpr int kFirstNamedError = 2000;
constexpr const char* kClientErrorNames[] = {
    "Unknown",
    "Socket Create",
    "Connection",
    "Can't connect to host",
    "Ip Socket",
    "Unknown Host",
    "Server Gone",
    "Version Number Conflict",
    "Out of Memory",
    "Wrong Host Information",
    "Local Host Connection",
    "TCP Connection",
    "Server Handshake",
    "Server Lost",
    "Commands out of sync",
    "Named Pipe Connection",
    "Named Pipe Wait",
    "Named Pipe Open",
    "Named Pipe State",
};
constexpr int kNamedErrorCount = static_cast<int>(std::size(kClientErrorNames));

CString ErrorName(int number) {
    if (number >= kFirstNamedError && number < kFirstNamedError + kNamedErrorCount) {
        return kClientErrorNames[number - kFirstNamedError];
    }
    CString name;
    name.Format("Unknown error %d (0x%X)", number, static_cast<unsigned int>(number));
    return name;
}

}  // namespace

CString MySqlErrorText(int number, const char* from, const char* when, const char* tryHint) {
    const CString nameText = ErrorName(number);
    const char* name = nameText;
    CString message;
    if (from != nullptr && when != nullptr && tryHint != nullptr) {
        message.Format("Error when %s from %s: %s, try %s", when, from, name, tryHint);
    } else if (from != nullptr && when != nullptr) {
        message.Format("Error when %s from %s: %s", when, from, name);
    } else if (from != nullptr && tryHint != nullptr) {
        message.Format("Error from %s: %s, try %s", from, name, tryHint);
    } else if (from != nullptr) {
        message.Format("Error %s: %s", from, name);
    } else if (when != nullptr && tryHint != nullptr) {
        // The blank before this colon, which its neighbours lack, is part of the known text.
        message.Format("Error when %s : %s, try %s", when, name, tryHint);
    } else if (when != nullptr) {
        message.Format("Error when %s: %s", when, name);
    } else if (tryHint != nullptr) {
        message.Format("Error: %s, try %s", name, tryHint);
    } else {
        message.Format("Error: %s", name);
    }
    return message;
}
