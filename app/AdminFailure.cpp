#include "app/AdminFailure.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "app/UntrustedProgram.h"
#include "platform/Isolate.h"
#include "platform/WinApp.h"

namespace {

constexpr int kErrorLinesShown = 5;

constexpr unsigned char kBell = 0x07;
constexpr unsigned char kEscape = 0x1b;
// The 8-bit forms of the introducers and of the string terminator.
constexpr unsigned char kCsi8 = 0x9b;
constexpr unsigned char kStringTerminator8 = 0x9c;
constexpr unsigned char kOsc8 = 0x9d;

unsigned char ByteAt(std::string_view text, size_t at) {
    return static_cast<unsigned char>(text[at]);
}

// The length of the well-formed UTF-8 character at `at`, 0 when there is none: its
// continuation bytes (0x80-0xBF) are letters, not C1 controls.
size_t Utf8Length(std::string_view text, size_t at) {
    const unsigned char lead = ByteAt(text, at);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : low;    // no overlong forms
        high = lead == 0xed ? 0x9f : high;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : low;
        high = lead == 0xf4 ? 0x8f : high;
    }
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    if (ByteAt(text, at + 1) < low || ByteAt(text, at + 1) > high) {
        return 0;
    }
    for (size_t i = at + 2; i < at + length; ++i) {
        if (ByteAt(text, i) < 0x80 || ByteAt(text, i) > 0xbf) {
            return 0;
        }
    }
    return length;
}

// One past the end of a control sequence: parameter and intermediate bytes, then a final byte.
// A byte that cannot belong to it (a line end, say) ends it without being taken.
size_t ControlSequenceEnd(std::string_view text, size_t at) {
    while (at < text.size() && ByteAt(text, at) >= 0x20 && ByteAt(text, at) <= 0x3f) {
        ++at;
    }
    return at < text.size() && ByteAt(text, at) >= 0x40 && ByteAt(text, at) <= 0x7e ? at + 1 : at;
}

// One past the end of an operating system command's text (a window title, a link), ended by
// a bell or a string terminator. One left open ends with its line, so the lines after it stay.
size_t CommandStringEnd(std::string_view text, size_t at) {
    while (at < text.size()) {
        const unsigned char byte = ByteAt(text, at);
        if (byte == kBell || byte == kStringTerminator8) {
            return at + 1;
        }
        if (byte == kEscape) {
            return at + 1 < text.size() && text[at + 1] == '\\' ? at + 2 : at;
        }
        if (byte == '\n') {
            return at;
        }
        const size_t character = Utf8Length(text, at);
        at += character != 0 ? character : 1;
    }
    return at;
}

// One past the end of the escape sequence that begins at `at` with ESC, CSI or OSC.
size_t EscapeSequenceEnd(std::string_view text, size_t at) {
    const unsigned char introducer = ByteAt(text, at++);
    if (introducer == kCsi8) {
        return ControlSequenceEnd(text, at);
    }
    if (introducer == kOsc8) {
        return CommandStringEnd(text, at);
    }
    if (at < text.size() && text[at] == '[') {
        return ControlSequenceEnd(text, at + 1);
    }
    if (at < text.size() && text[at] == ']') {
        return CommandStringEnd(text, at + 1);
    }
    // Any other escape (a character set, a keypad mode): intermediate bytes, then a final one.
    while (at < text.size() && ByteAt(text, at) >= 0x20 && ByteAt(text, at) <= 0x2f) {
        ++at;
    }
    return at < text.size() && ByteAt(text, at) >= 0x30 && ByteAt(text, at) <= 0x7e ? at + 1 : at;
}

// C1 controls written as UTF-8 (U+0080-U+009F), the line and paragraph separators (U+2028,
// U+2029), which would add lines the program never wrote, and the bidirectional embeddings,
// overrides and isolates (U+202A-U+202E, U+2066-U+2069), which turn the rest of a line around.
bool IsControlCharacter(std::string_view character) {
    const auto byte = [character](size_t at) { return ByteAt(character, at); };
    if (character.size() == 2) {
        return byte(0) == 0xc2 && byte(1) <= 0x9f;
    }
    if (character.size() != 3 || byte(0) != 0xe2) {
        return false;
    }
    return (byte(1) == 0x80 && byte(2) >= 0xa8 && byte(2) <= 0xae) ||
           (byte(1) == 0x81 && byte(2) >= 0xa6 && byte(2) <= 0xa9);
}

bool IsShownControl(unsigned char byte) {
    return byte == '\n' || byte == '\t';
}

// The text without what a terminal would act on rather than show: escape sequences whole, C0
// controls but line ends and tabs, DEL, C1 controls (as bytes or as UTF-8 characters), the
// Unicode line and paragraph separators and the bidirectional controls.
// Other bytes above ASCII stay: the locale's encoding shows them.
std::string WithoutTerminalControls(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const unsigned char byte = ByteAt(text, at);
        if (byte == kEscape || byte == kCsi8 || byte == kOsc8) {
            at = EscapeSequenceEnd(text, at);
        } else if (const size_t length = byte >= 0x80 ? Utf8Length(text, at) : 0) {
            const std::string_view character = text.substr(at, length);
            if (!IsControlCharacter(character)) {
                shown.append(character);
            }
            at += length;
        } else {
            const bool control = byte < 0x20 || byte == 0x7f || (byte >= 0x80 && byte <= 0x9f);
            if (!control || IsShownControl(byte)) {
                shown += static_cast<char>(byte);
            }
            ++at;
        }
    }
    return shown;
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The last bytes of a line, from a character's start, with "..." for what was left out: no
// more than `limit` bytes in all.
std::string LineEnd(std::string_view line, size_t limit) {
    size_t start = line.size() - limit + 3;
    while (start < line.size() && (ByteAt(line, start) & 0xc0) == 0x80) {
        ++start;  // not inside a UTF-8 character
    }
    return "..." + std::string(line.substr(start));
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

CString FirstErrorLines(const std::string& errorOutput, int count) {
    const std::string clean = WithoutTerminalControls(errorOutput);
    const std::string_view text = clean;
    std::string shown;
    int lines = 0;
    for (size_t start = 0; start < text.size() && lines < count;) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (lines == 0 && IsBlank(line)) {
            continue;
        }
        shown += lines == 0 ? "" : "\n";
        shown += line;
        ++lines;
    }
    shown.erase(shown.find_last_not_of(" \t\n") + 1);
    return CString(std::move(shown));
}

CString LastOutputLines(const std::string& output, bool fromItsStart, int count, size_t limit) {
    const std::string clean = WithoutTerminalControls(output);
    const std::vector<std::string_view> lines = Lines(clean);
    std::vector<std::string> kept;  // newest first
    size_t length = 0;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (static_cast<int>(kept.size()) == count) {
            break;
        }
        if (IsBlank(*line)) {
            continue;
        }
        // What was read may have begun inside the first line: it shows as the end of a line.
        const bool part = !fromItsStart && std::next(line) == lines.rend();
        if (length + line->size() + (part ? 3 : 0) > limit) {
            if (kept.empty()) {
                kept.push_back(LineEnd(*line, limit));  // the end, where the reason usually is
            }
            break;
        }
        length += line->size() + 1;
        kept.push_back(part ? "..." + std::string(*line) : std::string(*line));
    }
    std::string shown;
    for (auto line = kept.rbegin(); line != kept.rend(); ++line) {
        shown += shown.empty() ? "" : "\n";
        shown += *line;
    }
    return CString(std::move(shown));
}

bool StoppedWell(const RunResult& run) {
    return run.started && run.exited && run.exitStatus == 0;
}

void ReportAdminFailure(const CString& program, const RunResult& run) {
    if (!run.started) {
        ReportNotStarted(program, kAdminProgram, run.trust, run.osError);
        return;
    }
    CString message;
    if (!run.exited) {
        message.Format("The administration program %s was ended by signal %d.",
                       Isolated(program).c_str(), run.exitStatus);
    } else {
        message.Format("The administration program %s failed with exit status %d.",
                       Isolated(program).c_str(), run.exitStatus);
    }
    const CString errorLines = FirstErrorLines(run.errorOutput, kErrorLinesShown);
    if (!errorLines.IsEmpty()) {
        message += "\n\n";
        message += errorLines;
    }
    AfxMessageBox(message);
}
