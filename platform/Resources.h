// The program's resource script (dialog templates, icon groups, the version block), parsed
// from the .rc text that the build embeds together with the files it names.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

struct DialogControl {
    int id = -1;
    std::string text;
    std::string windowClass;  // "Button", "Edit", "Static", "SysTreeView32"
    DWORD style = 0;          // WS_CHILD | WS_VISIBLE included
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    int language = 0;  // 1033 for U.S. English
    std::string caption;
    int fontPointSize = 0;
    std::string fontName;
    int fontWeight = 0;
    bool fontItalic = false;
    int fontCharset = 0;
    std::vector<DialogControl> controls;  // template order, which is the tab order
};

struct VersionInfo {
    int fileVersion[4] = {};
    int productVersion[4] = {};
    DWORD fileFlagsMask = 0;
    DWORD fileFlags = 0;
    DWORD fileOs = 0;
    DWORD fileType = 0;
    DWORD fileSubtype = 0;
    std::string stringBlock;                                  // "040904B0"
    std::vector<std::pair<std::string, std::string>> strings;  // in script order
    std::vector<std::pair<int, int>> translations;            // language, code page
};

struct EmbeddedFile {
    const char* name;  // as the script names it, e.g. "res/Korvander.ico"
    const unsigned char* data;
    std::size_t size;
};

class ResourceScript {
public:
    // Parses an .rc script; #include and file references are resolved through `files`.
    // Throws std::runtime_error with the line number on a syntax it does not know.
    static ResourceScript Parse(std::string_view script, const std::vector<EmbeddedFile>& files);

    const DialogTemplate* FindDialog(int id) const;
    // The bytes of the .ico file of an icon group, or nullopt.
    std::optional<std::string_view> FindIconFile(int id) const;
    const VersionInfo& Version() const { return m_version; }
    // #define'd names from included headers, for tests and tools.
    std::optional<long> Symbol(const std::string& name) const;

private:
    std::vector<DialogTemplate> m_dialogs;
    std::map<int, std::string> m_icons;  // id -> file bytes
    VersionInfo m_version;
    std::map<std::string, long> m_symbols;
};

// The program's own resources: the script and files the build embedded (see
// korvander_embed_resources in platform/EmbedResources.cmake).
const ResourceScript& ProgramResources();

// Decoded icon images: 32-bit ARGB pixels, row by row from the top.
struct IconImage {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<std::uint32_t> argb;
};
// Reads every image of an .ico file (1, 4, 8, 24 and 32 bits, with the AND mask).
// Throws std::runtime_error on a malformed file.
std::vector<IconImage> DecodeIconFile(std::string_view bytes);

// Defined by the code that korvander_embed_resources generates: the script first, then the
// files it may name.
const std::vector<EmbeddedFile>& EmbeddedProgramFiles();
