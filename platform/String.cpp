#include "platform/String.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// An encoding error gives an empty result rather than a partial one.
std::string FormatArgs(const char* format, va_list args) {
    char* text = nullptr;
    const int length = format != nullptr ? vasprintf(&text, format, args) : -1;
    if (length < 0) {
        return {};
    }
    std::string result(text, static_cast<size_t>(length));  // a "%c" of NUL stays in
    std::free(text);
    return result;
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
