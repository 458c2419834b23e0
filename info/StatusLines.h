// One "label value" line per call, inserted at a fixed level of the information tree. Numbers
// are shown as the 32-bit values the original records held; addresses in full.
#pragma once

#include <cstdint>

class TreeBuilder;

class StatusLines {
public:
    // What stands in for a password that is set, whatever its length.
    static constexpr const char* kPasswordMask = "********";

    StatusLines(TreeBuilder& tree, int level) : m_tree(tree), m_level(level) {}

    void Text(const char* label, const char* value);        // null shows "(null)"
    void Secret(const char* label, const char* password);   // never shows the characters
    void IntAndHex(const char* label, std::uint64_t bits);  // low 32 bits: "%d (0x%X)"
    void Decimal(const char* label, std::uint64_t bits);    // low 32 bits: "%d"
    void Byte(const char* label, signed char value);        // widened with its sign
    void Address(const char* label, const void* address);
    void Parent(const char* label);

private:
    void Add(const char* line, int hasChildren);

    TreeBuilder& m_tree;
    int m_level;
};
