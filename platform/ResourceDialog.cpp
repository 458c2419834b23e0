// DIALOG and DIALOGEX statements: the dialog's options and its controls, with the styles the
// platform's resource compiler gives each control statement before the script's own.
#include <algorithm>
#include <cctype>
#include <iterator>

#include "platform/ResourceNames.h"
#include "platform/ResourceParser.h"

namespace {

// Both statement forms start from these bits, so a control is a visible child unless its style
// clears them again.
constexpr DWORD kChildVisible = 0x50000000;        // WS_CHILD | WS_VISIBLE
// Used only when the dialog has no STYLE option. A STYLE of 0 still replaces it.
constexpr DWORD kDefaultDialogStyle = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
// Covers two bits, one of them the border bit 0x00800000 that kBorder and the default dialog style
// also hold.
constexpr DWORD kCaption = 0x00C00000;
constexpr DWORD kSetFont = 0x00000040;

// One row per shorthand statement. The hasText field steers the parsing: it says whether a quoted
// text and a comma come before the id.
struct ControlKind {
    std::string_view keyword;
    const char* windowClass;
    DWORD style;  // beyond WS_CHILD | WS_VISIBLE
    bool hasText;
};

constexpr DWORD kTabStop = 0x00010000;
constexpr DWORD kGroup = 0x00020000;
constexpr DWORD kBorder = 0x00800000;

// Keywords must stand in upper case here, because IsKeyword raises only the token's letters before
// comparing.
constexpr ControlKind kControlKinds[] = {
    {"PUSHBUTTON", "Button", 0x0 | kTabStop, true},         // BS_PUSHBUTTON
    {"DEFPUSHBUTTON", "Button", 0x1 | kTabStop, true},      // BS_DEFPUSHBUTTON
    {"CHECKBOX", "Button", 0x2 | kTabStop, true},           // BS_CHECKBOX
    {"AUTOCHECKBOX", "Button", 0x3 | kTabStop, true},       // BS_AUTOCHECKBOX
    {"GROUPBOX", "Button", 0x7, true},                      // BS_GROUPBOX
    {"LTEXT", "Static", 0x0 | kGroup, true},                // SS_LEFT
    {"CTEXT", "Static", 0x1 | kGroup, true},                // SS_CENTER
    {"RTEXT", "Static", 0x2 | kGroup, true},                // SS_RIGHT
    {"EDITTEXT", "Edit", 0x0 | kBorder | kTabStop, false},  // ES_LEFT
};

// Window classes a CONTROL statement may name by keyword rather than in quotes.
constexpr std::string_view kClassKeywords[] = {"Button",  "Edit",      "Static",
                                               "ListBox", "ScrollBar", "ComboBox"};

// The result points into the constant table, so it stays valid. A token that is not an identifier
// matches no row and gives null, as an unknown word does.
const ControlKind* FindControlKind(const Token& keyword) {
    for (const ControlKind& kind : kControlKinds) {
        if (IsKeyword(keyword, kind.keyword)) {
            return &kind;
        }
    }
    return nullptr;
}

// Brings the mixed-case class names to the upper case IsKeyword needs. The unsigned char parameter
// matters: std::toupper is undefined for negative values.
std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

}  // namespace

// Reads position and size, then options up to BEGIN, then controls up to END. The dialog is built
// in a local and joins m_result only once its END has been read.
void ResourceParser::Dialog(int id, bool extended) {
    bool duplicate = std::any_of(m_result.dialogs.begin(), m_result.dialogs.end(),
                                 [id](const DialogTemplate& other) { return other.id == id; });
    if (duplicate) {
        Fail(Peek(), "dialog " + std::to_string(id) + " is defined twice");
    }
    DialogTemplate dialog;
    dialog.id = id;
    dialog.language = m_language;
    dialog.x = Int();
    ExpectComma();
    dialog.y = Int();
    ExpectComma();
    dialog.cx = Int();
    ExpectComma();
    dialog.cy = Int();
    // Only the extended form has a help id. In a plain DIALOG the comma stays unread and the BEGIN
    // check meets it.
    if (extended && Accept(TokenKind::Comma)) {
        dialog.helpId = static_cast<DWORD>(Number());
    }
    bool styleGiven = false;
    StyleValue style;
    // BEGIN has a token kind of its own, so it ends this loop although it is spelled like a word.
    // Options may come in any order, and a repeated one overwrites the earlier value.
    while (Peek().kind == TokenKind::Identifier) {
        DialogOption(dialog, styleGiven, style);
    }
    // Worked out after all options, since CAPTION or FONT may follow STYLE. Without STYLE but with
    // a caption and a font, 0x80880000, 0x00C00000 and 0x40 combine to 0x80C80040. An empty
    // caption or font name adds nothing.
    DWORD base = styleGiven ? 0 : kDefaultDialogStyle;
    base |= dialog.caption.empty() ? 0 : kCaption;
    base |= dialog.fontName.empty() ? 0 : kSetFont;
    // Cleared bits go last, so they also win over the defaults and over the caption and font bits.
    dialog.style = static_cast<DWORD>((base | style.set) & ~style.cleared);
    Expect(TokenKind::Begin, "BEGIN");
    // Input that ends before END does not loop forever: Control takes the end token, and
    // StandardControl reports it.
    while (!Accept(TokenKind::End)) {
        Control(dialog, extended);
    }
    m_result.dialogs.push_back(std::move(dialog));
}

// Handles one option. The styleGiven flag is kept beside the value because a style of zero must
// still switch the default off.
void ResourceParser::DialogOption(DialogTemplate& dialog, bool& styleGiven, StyleValue& style) {
    Token option = Next();
    if (IsKeyword(option, "STYLE")) {
        style = Style();
        styleGiven = true;
    } else if (IsKeyword(option, "EXSTYLE")) {
        dialog.exStyle = static_cast<DWORD>(Number());
    } else if (IsKeyword(option, "CAPTION")) {
        dialog.caption = String();
    } else if (IsKeyword(option, "LANGUAGE")) {
        // Replaces the language that Dialog filled in from m_language.
        dialog.language = Language();
    } else if (IsKeyword(option, "FONT")) {
        dialog.fontPointSize = Int();
        ExpectComma();
        dialog.fontName = String();
        // The tail comes in steps: weight and italic must appear together, and the charset may
        // follow only after both.
        if (Accept(TokenKind::Comma)) {
            dialog.fontWeight = Int();
            ExpectComma();
            dialog.fontItalic = Int() != 0;
            if (Accept(TokenKind::Comma)) {
                dialog.fontCharset = Int();
            }
        }
    } else {
        Fail(option, "unknown dialog option " + option.text);
    }
}

// Reads one statement and appends it, so the controls keep the order of the script.
void ResourceParser::Control(DialogTemplate& dialog, bool extended) {
    Token keyword = Next();
    DialogControl control;
    if (IsKeyword(keyword, "CONTROL")) {
        GenericControl(control, extended);
    } else {
        StandardControl(keyword, control, extended);
    }
    dialog.controls.push_back(std::move(control));
}

// KEYWORD ["text",] id, x, y, cx, cy [, style [, exstyle [, helpid]]]
void ResourceParser::StandardControl(const Token& keyword, DialogControl& control, bool extended) {
    // The null kind is used right after the check, so this relies on Fail not returning. An empty
    // token text, as at the end of input, gets the message that asks for a control or END.
    const ControlKind* kind = FindControlKind(keyword);
    if (!kind) {
        Fail(keyword, keyword.text.empty() ? "expected a control or END"
                                           : "unknown control statement " + keyword.text);
    }
    control.windowClass = kind->windowClass;
    // EDITTEXT is the one row without text; its id follows the keyword directly.
    if (kind->hasText) {
        control.text = String();
        ExpectComma();
    }
    control.id = Int();
    ExpectComma();
    ControlRect(control);
    StyleValue style;
    // The extended style can only follow a style, so the second comma is looked for inside the
    // first.
    if (Accept(TokenKind::Comma)) {
        style = Style();
        if (Accept(TokenKind::Comma)) {
            ControlExStyle(control, extended);
        }
    }
    // An EDITTEXT without a style gets 0x50810000. A PUSHBUTTON starts at 0x50010000, and clearing
    // 0x00010000 leaves 0x50000000, a button without a tab stop.
    control.style = static_cast<DWORD>((kChildVisible | kind->style | style.set) & ~style.cleared);
}

// CONTROL "text", id, class, style, x, y, cx, cy [, exstyle [, helpid]]
void ResourceParser::GenericControl(DialogControl& control, bool extended) {
    control.text = String();
    ExpectComma();
    control.id = Int();
    ExpectComma();
    Token cls = Next();
    // Matching ignores case but the table's spelling is stored: BUTTON becomes "Button". A quoted
    // class never matches here and is taken as written below.
    auto named =
        std::find_if(std::begin(kClassKeywords), std::end(kClassKeywords),
                     [&cls](std::string_view name) { return IsKeyword(cls, Upper(name)); });
    if (cls.kind == TokenKind::String) {
        control.windowClass = cls.text;
    } else if (named != std::end(kClassKeywords)) {
        control.windowClass = std::string(*named);
    } else {
        Fail(cls, "expected a window class");
    }
    ExpectComma();
    // Here the style is required and comes before the rectangle, unlike in the shorthand
    // statements. No tab stop, group or border is added for the class.
    StyleValue style = Style();
    control.style = static_cast<DWORD>((kChildVisible | style.set) & ~style.cleared);
    ExpectComma();
    ControlRect(control);
    if (Accept(TokenKind::Comma)) {
        ControlExStyle(control, extended);
    }
}

// Stops after the height and leaves a following comma unread, so that each caller can decide which
// optional part comes next.
void ResourceParser::ControlRect(DialogControl& control) {
    control.x = Int();
    ExpectComma();
    control.y = Int();
    ExpectComma();
    control.cx = Int();
    ExpectComma();
    control.cy = Int();
}

// Expects the comma before the extended style to be consumed already.
void ResourceParser::ControlExStyle(DialogControl& control, bool extended) {
    control.exStyle = static_cast<DWORD>(Number());
    if (extended && Accept(TokenKind::Comma)) {
        Number();  // help id: nothing here shows context help
    }
}
