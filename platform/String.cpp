#include "platform/String.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Most texts are short lines: one pass into a stack buffer, and a second, exactly sized pass
// only for longer ones. An encoding error gives an empty result rather than a partial one.
std::string FormatArgs(const char* format, va_list args) {
    if (format == nullptr) {
        return {};
    }
    char buffer[512];
    va_list firstArgs;
    va_copy(firstArgs, args);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, firstArgs);
    va_end(firstArgs);
    if (length <= 0) {
        return {};
    }
    if (static_cast<size_t>(length) < sizeof(buffer)) {
        return std::string(buffer, static_cast<size_t>(length));
    }
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

}  // namespace

CString::CString(const char* text) : m_text(text != nullptr ? text : "") {}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Built aside first: an argument may be this very string.
    std::string text = FormatArgs(format, args);
    va_end(args);
    m_text = std::move(text);
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatArgs(format, args);
    va_end(args);
    return text;
}

CString& CString::operator+=(const CString& other) {
    m_text += other.m_text;
    return *this;
}

CString& CString::operator+=(const char* text) {
    if (text != nullptr) {
        m_text += text;
    }
    return *this;
}

CString& CString::operator+=(char c) {
    m_text += c;
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, const char* b) {
    CString result(a);
    result += b;
    return result;
}

CString operator+(const char* a, const CString& b) {
    CString result(a);
    result += b;
    return result;
}

bool operator==(const CString& a, const char* b) {
    return a.m_text == (b != nullptr ? b : "");
}
