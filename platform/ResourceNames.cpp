/*
 * Resolves the names a resource script may use without a #define, and tells which header names
 * count as built in. Constant tables, each built on first use and shared afterwards, hold the
 * values; StandardResourceName searches them in a fixed order. The parser's Lookup asks here only
 * after the script's own symbols, so a #define in the script overrides a value from these tables.
 * The preprocessor calls IsStandardResourceHeader for an #include that matches none of the
 * program's files, and then accepts the line without reading anything.
 */
#include "platform/ResourceNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <unordered_map>

namespace {

using NameTable = std::unordered_map<std::string_view, long>;

// Lookup goes from name to value only, so names may share a number: WS_GROUP and WS_MINIMIZEBOX
// are both 0x00020000, and the window they are applied to decides the meaning. Combined names hold
// the finished sum, as WS_POPUPWINDOW does for WS_POPUP, WS_BORDER and WS_SYSMENU, and have to be
// kept in step by hand.
const NameTable& WindowStyles() {
    // The keys are views that own no text; they stay valid because they point at string literals.
    // A key made from a temporary std::string would dangle.
    static const NameTable table = {
        {"WS_OVERLAPPED", 0x00000000},
        {"WS_TILED", 0x00000000},
        {"WS_POPUP", 0x80000000},
        {"WS_CHILD", 0x40000000},
        {"WS_CHILDWINDOW", 0x40000000},
        {"WS_MINIMIZE", 0x20000000},
        {"WS_ICONIC", 0x20000000},
        {"WS_VISIBLE", 0x10000000},
        {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000},
        {"WS_CLIPCHILDREN", 0x02000000},
        {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000},
        {"WS_BORDER", 0x00800000},
        {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000},
        {"WS_HSCROLL", 0x00100000},
        {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000},
        {"WS_SIZEBOX", 0x00040000},
        {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000},
        {"WS_MINIMIZEBOX", 0x00020000},
        {"WS_MAXIMIZEBOX", 0x00010000},
        {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
        {"WS_TILEDWINDOW", 0x00CF0000},
        {"WS_POPUPWINDOW", 0x80880000},
        {"WS_EX_DLGMODALFRAME", 0x00000001},
        {"WS_EX_NOPARENTNOTIFY", 0x00000004},
        {"WS_EX_TOPMOST", 0x00000008},
        {"WS_EX_ACCEPTFILES", 0x00000010},
        {"WS_EX_TRANSPARENT", 0x00000020},
        {"WS_EX_MDICHILD", 0x00000040},
        {"WS_EX_TOOLWINDOW", 0x00000080},
        {"WS_EX_WINDOWEDGE", 0x00000100},
        {"WS_EX_CLIENTEDGE", 0x00000200},
        {"WS_EX_CONTEXTHELP", 0x00000400},
        {"WS_EX_RIGHT", 0x00001000},
        {"WS_EX_LEFT", 0x00000000},
        {"WS_EX_RTLREADING", 0x00002000},
        {"WS_EX_LTRREADING", 0x00000000},
        {"WS_EX_LEFTSCROLLBAR", 0x00004000},
        {"WS_EX_RIGHTSCROLLBAR", 0x00000000},
        {"WS_EX_CONTROLPARENT", 0x00010000},
        {"WS_EX_STATICEDGE", 0x00020000},
        {"WS_EX_APPWINDOW", 0x00040000},
        {"WS_EX_OVERLAPPEDWINDOW", 0x00000300},
        {"WS_EX_PALETTEWINDOW", 0x00000188},
        {"WS_EX_LAYERED", 0x00080000},
        {"WS_EX_NOINHERITLAYOUT", 0x00100000},
        {"WS_EX_LAYOUTRTL", 0x00400000},
        {"WS_EX_COMPOSITED", 0x02000000},
        {"WS_EX_NOACTIVATE", 0x08000000},
    };
    return table;
}

// The same number means different things per prefix: 0x0001 is BS_DEFPUSHBUTTON, ES_CENTER and
// TVS_HASBUTTONS. The low BS_ and SS_ values are kinds to choose one from, not bits to join:
// BS_DEFPUSHBUTTON | BS_CHECKBOX gives 3, which is BS_AUTOCHECKBOX.
const NameTable& DialogAndControlStyles() {
    static const NameTable table = {
        {"DS_ABSALIGN", 0x0001},
        {"DS_SYSMODAL", 0x0002},
        {"DS_3DLOOK", 0x0004},
        {"DS_FIXEDSYS", 0x0008},
        {"DS_NOFAILCREATE", 0x0010},
        {"DS_LOCALEDIT", 0x0020},
        {"DS_SETFONT", 0x0040},
        {"DS_MODALFRAME", 0x0080},
        {"DS_NOIDLEMSG", 0x0100},
        {"DS_SETFOREGROUND", 0x0200},
        {"DS_CONTROL", 0x0400},
        {"DS_CENTER", 0x0800},
        {"DS_CENTERMOUSE", 0x1000},
        {"DS_CONTEXTHELP", 0x2000},
        {"DS_SHELLFONT", 0x0048},
        {"BS_PUSHBUTTON", 0x0000},
        {"BS_DEFPUSHBUTTON", 0x0001},
        {"BS_CHECKBOX", 0x0002},
        {"BS_AUTOCHECKBOX", 0x0003},
        {"BS_RADIOBUTTON", 0x0004},
        {"BS_3STATE", 0x0005},
        {"BS_AUTO3STATE", 0x0006},
        {"BS_GROUPBOX", 0x0007},
        {"BS_USERBUTTON", 0x0008},
        {"BS_AUTORADIOBUTTON", 0x0009},
        {"BS_PUSHBOX", 0x000A},
        {"BS_OWNERDRAW", 0x000B},
        {"BS_TYPEMASK", 0x000F},
        {"BS_LEFTTEXT", 0x0020},
        {"BS_RIGHTBUTTON", 0x0020},
        {"BS_TEXT", 0x0000},
        {"BS_ICON", 0x0040},
        {"BS_BITMAP", 0x0080},
        {"BS_LEFT", 0x0100},
        {"BS_RIGHT", 0x0200},
        {"BS_CENTER", 0x0300},
        {"BS_TOP", 0x0400},
        {"BS_BOTTOM", 0x0800},
        {"BS_VCENTER", 0x0C00},
        {"BS_PUSHLIKE", 0x1000},
        {"BS_MULTILINE", 0x2000},
        {"BS_NOTIFY", 0x4000},
        {"BS_FLAT", 0x8000},
        {"ES_LEFT", 0x0000},
        {"ES_CENTER", 0x0001},
        {"ES_RIGHT", 0x0002},
        {"ES_MULTILINE", 0x0004},
        {"ES_UPPERCASE", 0x0008},
        {"ES_LOWERCASE", 0x0010},
        {"ES_PASSWORD", 0x0020},
        {"ES_AUTOVSCROLL", 0x0040},
        {"ES_AUTOHSCROLL", 0x0080},
        {"ES_NOHIDESEL", 0x0100},
        {"ES_OEMCONVERT", 0x0400},
        {"ES_READONLY", 0x0800},
        {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},
        {"SS_LEFT", 0x0000},
        {"SS_CENTER", 0x0001},
        {"SS_RIGHT", 0x0002},
        {"SS_ICON", 0x0003},
        {"SS_BLACKRECT", 0x0004},
        {"SS_GRAYRECT", 0x0005},
        {"SS_WHITERECT", 0x0006},
        {"SS_BLACKFRAME", 0x0007},
        {"SS_GRAYFRAME", 0x0008},
        {"SS_WHITEFRAME", 0x0009},
        {"SS_USERITEM", 0x000A},
        {"SS_SIMPLE", 0x000B},
        {"SS_LEFTNOWORDWRAP", 0x000C},
        {"SS_OWNERDRAW", 0x000D},
        {"SS_BITMAP", 0x000E},
        {"SS_ENHMETAFILE", 0x000F},
        {"SS_ETCHEDHORZ", 0x0010},
        {"SS_ETCHEDVERT", 0x0011},
        {"SS_ETCHEDFRAME", 0x0012},
        {"SS_TYPEMASK", 0x001F},
        {"SS_REALSIZECONTROL", 0x0040},
        {"SS_NOPREFIX", 0x0080},
        {"SS_NOTIFY", 0x0100},
        {"SS_CENTERIMAGE", 0x0200},
        {"SS_RIGHTJUST", 0x0400},
        {"SS_REALSIZEIMAGE", 0x0800},
        {"SS_SUNKEN", 0x1000},
        {"SS_EDITCONTROL", 0x2000},
        {"SS_ENDELLIPSIS", 0x4000},
        {"SS_PATHELLIPSIS", 0x8000},
        {"SS_WORDELLIPSIS", 0xC000},
        {"TVS_HASBUTTONS", 0x0001},
        {"TVS_HASLINES", 0x0002},
        {"TVS_LINESATROOT", 0x0004},
        {"TVS_EDITLABELS", 0x0008},
        {"TVS_DISABLEDRAGDROP", 0x0010},
        {"TVS_SHOWSELALWAYS", 0x0020},
        {"TVS_RTLREADING", 0x0040},
        {"TVS_NOTOOLTIPS", 0x0080},
        {"TVS_CHECKBOXES", 0x0100},
        {"TVS_TRACKSELECT", 0x0200},
        {"TVS_SINGLEEXPAND", 0x0400},
        {"TVS_INFOTIP", 0x0800},
        {"TVS_FULLROWSELECT", 0x1000},
        {"TVS_NOSCROLL", 0x2000},
        {"TVS_NONEVENHEIGHT", 0x4000},
        {"TVS_NOHSCROLL", 0x8000},
    };
    return table;
}

// Languages are listed in halves, which the parser's Language method joins. A language without an
// entry has to be written as a number or #define'd by the script, or parsing stops with an
// undefined symbol.
const NameTable& OtherNames() {
    static const NameTable table = {
        {"LANG_NEUTRAL", 0x00},
        {"LANG_ENGLISH", 0x09},
        {"SUBLANG_NEUTRAL", 0x00},
        {"SUBLANG_DEFAULT", 0x01},
        {"SUBLANG_ENGLISH_US", 0x01},
        {"SUBLANG_ENGLISH_UK", 0x02},
        {"VS_VERSION_INFO", 1},
        {"VS_FFI_FILEFLAGSMASK", 0x3F},
        {"VS_FF_DEBUG", 0x01},
        {"VS_FF_PRERELEASE", 0x02},
        {"VS_FF_PATCHED", 0x04},
        {"VS_FF_PRIVATEBUILD", 0x08},
        {"VS_FF_INFOINFERRED", 0x10},
        {"VS_FF_SPECIALBUILD", 0x20},
        {"VOS_UNKNOWN", 0x00000000},
        {"VOS__WINDOWS32", 0x00000004},
        {"VOS_NT", 0x00040000},
        {"VOS_NT_WINDOWS32", 0x00040004},
        {"VFT_UNKNOWN", 0},
        {"VFT_APP", 1},
        {"VFT_DLL", 2},
        {"VFT2_UNKNOWN", 0},
        {"IDOK", 1},
        {"IDCANCEL", 2},
        {"IDABORT", 3},
        {"IDRETRY", 4},
        {"IDIGNORE", 5},
        {"IDYES", 6},
        {"IDNO", 7},
        {"IDHELP", 9},
    };
    return table;
}

}  // namespace

// An unknown name gives an empty optional, which callers must tell apart from a value of zero:
// WS_OVERLAPPED is found and is 0. The match is exact, including case.
std::optional<long> StandardResourceName(std::string_view name) {
    // The first table that holds the name wins. Building the list of pointers calls all three
    // functions, so the first lookup fills every table even if WindowStyles has the answer.
    for (const NameTable* table : {&WindowStyles(), &DialogAndControlStyles(), &OtherNames()}) {
        auto it = table->find(name);
        if (it != table->end()) {
            return it->second;
        }
    }
    return std::nullopt;
}

// Expects a bare file name, since a directory in front would defeat the comparison; the caller
// cuts it off.
bool IsStandardResourceHeader(std::string_view fileName) {
    // The size is spelled out and has to follow the entries: a spare slot would be an empty view
    // and match an empty file name.
    static constexpr std::array<std::string_view, 7> kHeaders = {
        "windows.h", "winres.h", "winresrc.h", "afxres.h", "commctrl.h", "winver.h", "winuser.h",
    };
    std::string lower(fileName);
    // Entries of kHeaders must be in lower case, as only the argument is converted: "Windows.H"
    // becomes "windows.h" and matches. std::tolower is undefined for negative values, hence the
    // unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kHeaders.begin(), kHeaders.end(), lower) != kHeaders.end();
}
