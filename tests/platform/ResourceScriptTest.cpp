#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Resources.h"

namespace {

struct ExpectedControl {
    int id;
    const char* windowClass;
    const char* text;
    int x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
};

// The main dialog as the program's users know it: every id, text, place and style.
const ExpectedControl kPanelControls[] = {
    {1001, "Button", "Browse (server)", 383, 7, 72, 17, 0x50010000, 0x00020200},
    {1000, "Edit", "", 86, 8, 290, 14, 0x50810080, 0},
    {1004, "Button", "Browse (admin)", 384, 28, 71, 17, 0x50010000, 0x00020200},
    {1003, "Edit", "", 86, 29, 290, 14, 0x50810080, 0},
    {1006, "SysTreeView32", "Tree1", 7, 61, 448, 212, 0x50010017, 0x00000201},
    {1002, "Button", "Start Server", 7, 277, 71, 17, 0x50010001, 0x00020200},
    {1005, "Button", "Stop Server", 101, 277, 71, 17, 0x50010000, 0x00020200},
    {1007, "Button", "Show Info", 195, 277, 71, 17, 0x50010000, 0x00020200},
    {1008, "Button", "Minimize Dialog", 289, 277, 71, 17, 0x50010000, 0x00020200},
    {1, "Button", "Close Dialog", 383, 277, 71, 17, 0x50010000, 0x00020200},
    {-1, "Static", "Path of SQL Server:", 7, 10, 64, 8, 0x50020000, 0},
    {-1, "Static", "Path of admin program:", 7, 31, 74, 8, 0x50020000, 0},
    {1009, "Static", "Status", 7, 48, 448, 11, 0x50020000, 0},
};

TEST(ProgramResources, PanelDialogMatchesItsTemplate) {
    const DialogTemplate* dialog = ProgramResources().FindDialog(102);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->x, 0);
    EXPECT_EQ(dialog->y, 0);
    EXPECT_EQ(dialog->cx, 462);
    EXPECT_EQ(dialog->cy, 301);
    EXPECT_EQ(dialog->style, 0x90CA08C4u);
    EXPECT_EQ(dialog->exStyle, 0x00040000u);
    EXPECT_EQ(dialog->helpId, 0u);
    EXPECT_EQ(dialog->language, 1033);
    EXPECT_EQ(dialog->caption, "Korvander");
    EXPECT_EQ(dialog->fontPointSize, 8);
    EXPECT_EQ(dialog->fontName, "MS Sans Serif");
    EXPECT_EQ(dialog->fontWeight, 0);
    EXPECT_FALSE(dialog->fontItalic);
    EXPECT_EQ(dialog->fontCharset, 1);

    ASSERT_EQ(dialog->controls.size(), std::size(kPanelControls));
    for (std::size_t i = 0; i < dialog->controls.size(); ++i) {
        const DialogControl& got = dialog->controls[i];
        const ExpectedControl& want = kPanelControls[i];
        SCOPED_TRACE("control " + std::to_string(i + 1) + " \"" + want.text + "\"");
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.windowClass, want.windowClass);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.exStyle, want.exStyle);
    }
}

TEST(ProgramResources, IconAndIdsComeFromTheScript) {
    const ResourceScript& resources = ProgramResources();
    std::optional<std::string_view> icon = resources.FindIconFile(128);
    ASSERT_TRUE(icon.has_value());
    EXPECT_GT(icon->size(), 6u);
    EXPECT_FALSE(resources.FindIconFile(129).has_value());
    EXPECT_EQ(resources.FindDialog(103), nullptr);
    EXPECT_EQ(resources.Symbol("IDC_STATUS"), 1009);
    EXPECT_EQ(resources.Symbol("IDC_STATIC"), -1);
}

TEST(ProgramResources, VersionBlock) {
    const VersionInfo& version = ProgramResources().Version();
    EXPECT_EQ(std::vector<int>(version.fileVersion, version.fileVersion + 4),
              (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<int>(version.productVersion, version.productVersion + 4),
              (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(version.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(version.fileFlags, 0u);
    EXPECT_EQ(version.fileOs, 4u);
    EXPECT_EQ(version.fileType, 1u);
    EXPECT_EQ(version.fileSubtype, 0u);
    EXPECT_EQ(version.stringBlock, "040904B0");
    EXPECT_EQ(version.translations, (std::vector<std::pair<int, int>>{{0x0409, 1200}}));

    std::vector<std::pair<std::string, std::string>> strings = version.strings;
    auto copyright = std::find_if(strings.begin(), strings.end(), [](const auto& entry) {
        return entry.first == "LegalCopyright";
    });
    ASSERT_NE(copyright, strings.end());
    EXPECT_FALSE(copyright->second.empty());
    strings.erase(copyright);
    EXPECT_EQ(strings, (std::vector<std::pair<std::string, std::string>>{
                           {"CompanyName", ""},
                           {"FileDescription", "Korvander MFC Application"},
                           {"FileVersion", "1, 0, 0, 1"},
                           {"InternalName", "Korvander"},
                           {"LegalTrademarks", ""},
                           {"OriginalFilename", "Korvander.EXE"},
                           {"ProductName", "Korvander Application"},
                           {"ProductVersion", "1, 0, 0, 1"},
                       }));
}

// Small scripts for the parser's own rules.
class ScriptParse : public ::testing::Test {
protected:
    static constexpr unsigned char kHeader[] =
        "// ids\n#pragma once\n#define IDC_NAME 7\n#define IDC_NEG (-3)\n"
        "#define NOT_A_NUMBER \"text\"\n#ifndef IDC_NAME\n#define IDC_NAME 8\n#endif\n";
    std::vector<EmbeddedFile> m_files = {{"ids.h", kHeader, sizeof kHeader - 1}};

    DialogControl OnlyControl(const std::string& controls) {
        std::string script =
            "#include \"ids.h\"\n1 DIALOGEX 0, 0, 10, 10\nBEGIN\n" + controls + "\nEND\n";
        ResourceScript parsed = ResourceScript::Parse(script, m_files);
        const DialogTemplate* dialog = parsed.FindDialog(1);
        EXPECT_NE(dialog, nullptr);
        EXPECT_EQ(dialog ? dialog->controls.size() : 0u, 1u);
        return dialog && !dialog->controls.empty() ? dialog->controls.front() : DialogControl{};
    }
};

TEST_F(ScriptParse, StyleExpressionsAndDefaults) {
    DialogControl box = OnlyControl(
        "CONTROL \"Box\", IDC_NAME, \"Button\", 0x10 | BS_AUTOCHECKBOX |\n"
        "        WS_TABSTOP, 1, 2, 3, 4, WS_EX_CLIENTEDGE");
    EXPECT_EQ(box.id, 7);
    EXPECT_EQ(box.style, 0x50010013u);
    EXPECT_EQ(box.exStyle, 0x200u);
    EXPECT_EQ(box.cy, 4);

    DialogControl button = OnlyControl("PUSHBUTTON \"Go\", IDC_NEG, 1, 2, 3, 4, NOT WS_TABSTOP");
    EXPECT_EQ(button.id, -3);
    EXPECT_EQ(button.style, 0x50000000u);

    DialogControl edit = OnlyControl("EDITTEXT 5, 1, 2, 3, 4, ES_READONLY | NOT WS_BORDER");
    EXPECT_EQ(edit.windowClass, "Edit");
    EXPECT_EQ(edit.style, 0x50010800u);
}

TEST_F(ScriptParse, StringsAndComments) {
    DialogControl label = OnlyControl(
        "/* a comment\n   over two lines */ LTEXT \"say \\\"hi\\\" \"\"now\"\" \\\\\", // "
        "trailing\n"
        "    -1, 1, 2, 3, 4");
    EXPECT_EQ(label.text, "say \"hi\" \"now\" \\");
    EXPECT_EQ(label.id, -1);
    EXPECT_EQ(label.style, 0x50020000u);
}

TEST_F(ScriptParse, BadScriptsNameTheLine) {
    struct Case {
        std::string script;
        const char* message;
    } cases[] = {
        {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n  SPINNER \"x\", 1, 0, 0, 1, 1\nEND\n", "line 3"},
        {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n  SPINNER \"x\", 1, 0, 0, 1, 1\nEND\n", "SPINNER"},
        {"\n1 DIALOGEX 0, 0, 1, 1\nBEGIN\n  LTEXT \"x\", IDC_NOPE, 0, 0, 1, 1\nEND\n",
         "line 4: undefined symbol IDC_NOPE"},
        {"1 DIALOGEX 0, 0, 1, 1\nMENU 5\nBEGIN\nEND\n", "line 2"},
        {"1 TOOLBAR 0\n", "line 1"},
        {"1 DIALOGEX 0, 0, 1, 1\nCAPTION \"open\nBEGIN\nEND\n", "line 2: string is not closed"},
        {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n/* never closed\nEND\n", "line 3: comment"},
        {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n", "line 3"},
        {"#include \"missing.h\"\n", "line 1: cannot find included file missing.h"},
        {"#ifdef IDC_NAME\n", "#if without #endif"},
        {"1 DIALOGEX 0, 0, 1, 1 STYLE 0x100000000 BEGIN END", "too large"},
        {"1 ICON \"res/none.ico\"\n", "none.ico"},
        {"2 VERSIONINFO\nFILEVERSION 1,2,3,4,5\nBEGIN\nEND\n", "line 2"},
        {"1 DIALOGEX 0,0,1,1 BEGIN END\n1 DIALOGEX 0,0,1,1 BEGIN END\n", "twice"},
        {"LANGUAGE 9, 0x7FFFFFFF\n", "line 1: language id out of range"},
        {"1 DIALOGEX 0, 0, 1, 1 STYLE " + std::string(100000, '(') + "1", "nests too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.substr(0, 80));
        try {
            ResourceScript::Parse(c.script, m_files);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST_F(ScriptParse, HeaderSymbolsAndConditions) {
    ResourceScript parsed = ResourceScript::Parse("#include \"ids.h\"\n", m_files);
    EXPECT_EQ(parsed.Symbol("IDC_NAME"), 7);
    EXPECT_EQ(parsed.Symbol("IDC_NEG"), -3);
    EXPECT_FALSE(parsed.Symbol("NOT_A_NUMBER").has_value());
    EXPECT_FALSE(parsed.Symbol("WS_TABSTOP").has_value());
}

}  // namespace
