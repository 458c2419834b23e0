#include "info/StatusLines.h"

#include <inttypes.h>

#include "info/TreeBuilder.h"
#include "platform/String.h"

namespace {

int Low32(std::uint64_t bits) {
    return static_cast<int>(static_cast<std::uint32_t>(bits));
}

}  // namespace

void StatusLines::Text(const char* label, const char* value) {
    CString line;
    line.Format("%s %s", label, value != nullptr ? value : "(null)");
    Add(line, 0);
}

void StatusLines::Secret(const char* label, const char* password) {
    const bool hidden = password != nullptr && password[0] != '\0';
    Text(label, hidden ? kPasswordMask : password);
}

void StatusLines::IntAndHex(const char* label, std::uint64_t bits) {
    CString line;
    line.Format("%s %d (0x%X)", label, Low32(bits), static_cast<std::uint32_t>(bits));
    Add(line, 0);
}

void StatusLines::Decimal(const char* label, std::uint64_t bits) {
    CString line;
    line.Format("%s %d", label, Low32(bits));
    Add(line, 0);
}

void StatusLines::Byte(const char* label, signed char value) {
    IntAndHex(label, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

void StatusLines::Address(const char* label, const void* address) {
    CString line;
    line.Format("%s 0x%" PRIXPTR, label, reinterpret_cast<std::uintptr_t>(address));
    Add(line, 0);
}

void StatusLines::Parent(const char* label) {
    Add(label, 1);
}

void StatusLines::Add(const char* line, int hasChildren) {
    m_tree.Add(line, m_level, hasChildren);
}
