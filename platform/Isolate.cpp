#include "platform/Isolate.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kFirstStrongIsolate = "\xe2\x81\xa8";
constexpr std::string_view kPopIsolate = "\xe2\x81\xa9";

// U+2066 LEFT-TO-RIGHT, U+2067 RIGHT-TO-LEFT and U+2068 FIRST STRONG ISOLATE.
bool OpensIsolate(std::string_view text, size_t at) {
    return text.substr(at, 2) == "\xe2\x81" && at + 2 < text.size() &&
           static_cast<unsigned char>(text[at + 2]) >= 0xa6 &&
           static_cast<unsigned char>(text[at + 2]) <= 0xa8;
}

// The length of the line or paragraph end at `at` (LF, VT, FF, CR, the information separators
// that end a paragraph, U+0085, U+2028, U+2029), and its code point; 0 when there is none.
size_t BreakAt(std::string_view text, size_t at, unsigned& codePoint) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte >= 0x0a && byte <= 0x0d) || (byte >= 0x1c && byte <= 0x1e)) {
        codePoint = byte;
        return 1;
    }
    if (text.substr(at, 2) == "\xc2\x85") {
        codePoint = 0x85;
        return 2;
    }
    if (text.substr(at, 3) == "\xe2\x80\xa8" || text.substr(at, 3) == "\xe2\x80\xa9") {
        codePoint = 0x2000 + (static_cast<unsigned char>(text[at + 2]) & 0x3f);
        return 3;
    }
    return 0;
}

std::string Escape(unsigned codePoint) {
    if (codePoint == '\n') {
        return "\\n";
    }
    if (codePoint == '\r') {
        return "\\r";
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", codePoint);
    return escape;
}

}  // namespace

CString Isolated(const CString& text) {
    const std::string_view bytes = text.str();
    std::string isolated(kFirstStrongIsolate);
    isolated.reserve(bytes.size() + 2 * kPopIsolate.size());
    int open = 0;
    for (size_t at = 0; at < bytes.size();) {
        unsigned codePoint = 0;
        if (const size_t length = BreakAt(bytes, at, codePoint)) {
            isolated += Escape(codePoint);
            at += length;
        } else if (bytes.substr(at, kPopIsolate.size()) == kPopIsolate) {
            if (open > 0) {
                --open;
                isolated += kPopIsolate;
            }
            at += kPopIsolate.size();
        } else {
            open += OpensIsolate(bytes, at) ? 1 : 0;
            isolated += bytes[at++];
        }
    }
    for (; open > 0; --open) {
        isolated += kPopIsolate;
    }
    isolated += kPopIsolate;
    return CString(std::move(isolated));
}
