// The VERSIONINFO statement: the fixed fields, one string table and the translations.
#include "platform/ResourceParser.h"

namespace {

// Stored values end in an explicit "\0" in scripts; the terminator is not part of the text.
std::string WithoutTerminator(std::string text) {
    // Removes one terminator at most. back() needs a non-empty string, so that test comes first.
    if (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

}  // namespace

void ResourceParser::Version() {
    Token at = Peek();
    if (m_haveVersion) {
        Fail(at, "the version block is defined twice");
    }
    m_haveVersion = true;
    // BEGIN and '{' have a token kind of their own, so they end the list of fields.
    while (Peek().kind == TokenKind::Identifier) {
        VersionField(Next());
    }
    Expect(TokenKind::Begin, "BEGIN");
    // Input that ends early does not loop forever: VersionBlock finds no BLOCK keyword and fails.
    while (!Accept(TokenKind::End)) {
        VersionBlock();
    }
}

void ResourceParser::VersionField(const Token& field) {
    VersionInfo& version = m_result.version;
    if (IsKeyword(field, "FILEVERSION") || IsKeyword(field, "PRODUCTVERSION")) {
        int* parts = IsKeyword(field, "FILEVERSION") ? version.fileVersion : version.productVersion;
        // Clears first, because a version may have fewer than four numbers: FILEVERSION 1,2 leaves
        // 1, 2, 0, 0.
        for (int i = 0; i < 4; ++i) {
            parts[i] = 0;
        }
        for (int i = 0; i < 4; ++i) {
            Token at = Peek();
            parts[i] = Int();
            if (parts[i] < 0 || parts[i] > 0xFFFF) {
                Fail(at, "version numbers run from 0 to 65535");
            }
            // A number without a comma after it ends the version, even the fourth. If a comma
            // follows the fourth, the loop runs out and the error below is raised, so 1,2,3,4,5 is
            // rejected at its last comma.
            if (!Accept(TokenKind::Comma)) {
                return;
            }
        }
        Fail(field, "a version has at most four numbers");
    }
    // The other fields take one expression each, such as VS_FF_DEBUG | VS_FF_PRERELEASE for 3, so
    // picking the target lets them share one read.
    DWORD* target = IsKeyword(field, "FILEFLAGSMASK") ? &version.fileFlagsMask
                    : IsKeyword(field, "FILEFLAGS")   ? &version.fileFlags
                    : IsKeyword(field, "FILEOS")      ? &version.fileOs
                    : IsKeyword(field, "FILETYPE")    ? &version.fileType
                    : IsKeyword(field, "FILESUBTYPE") ? &version.fileSubtype
                                                      : nullptr;
    if (!target) {
        Fail(field, "unknown version field " + field.text);
    }
    *target = static_cast<DWORD>(Number());
}

// BLOCK "StringFileInfo" { BLOCK "040904B0" { VALUE ... } }  or  BLOCK "VarFileInfo" { ... }
void ResourceParser::VersionBlock() {
    Token keyword = Next();
    if (!IsKeyword(keyword, "BLOCK")) {
        Fail(keyword, "expected BLOCK or END in the version block");
    }
    std::string name = String();
    Expect(TokenKind::Begin, "BEGIN");
    // Block names are compared exactly, unlike the keywords around them, which match in either
    // case.
    if (name == "StringFileInfo") {
        while (!Accept(TokenKind::End)) {
            StringTable(Peek());
        }
    } else if (name == "VarFileInfo") {
        while (!Accept(TokenKind::End)) {
            Translations();
        }
    } else {
        Fail(keyword, "unknown version block \"" + name + "\"");
    }
}

void ResourceParser::StringTable(const Token& at) {
    VersionInfo& version = m_result.version;
    if (!IsKeyword(Next(), "BLOCK")) {
        Fail(at, "expected BLOCK or END in StringFileInfo");
    }
    // A name already stored here shows that a table has been read; a second one would mix its
    // strings into the first.
    if (!version.stringBlock.empty()) {
        Fail(at, "only one string table is supported");
    }
    version.stringBlock = String();
    Expect(TokenKind::Begin, "BEGIN");
    while (!Accept(TokenKind::End)) {
        Token value = Next();
        if (!IsKeyword(value, "VALUE")) {
            Fail(value, "expected VALUE or END in the string table");
        }
        std::string key = String();
        ExpectComma();
        // Strings keep the order of the script, and a repeated key is kept as a second entry. Each
        // value is a single string, so a further one after it fails as a missing VALUE or END.
        version.strings.emplace_back(std::move(key), WithoutTerminator(String()));
    }
}

void ResourceParser::Translations() {
    Token value = Next();
    if (!IsKeyword(value, "VALUE")) {
        Fail(value, "expected VALUE or END in VarFileInfo");
    }
    if (String() != "Translation") {
        Fail(value, "VarFileInfo holds only Translation");
    }
    // Each round starts with its own comma, so the loop condition only peeks and leaves it for
    // ExpectComma. "Translation", 0x409, 1200, 0x409, 1252 gives two pairs; a number without a
    // partner is an error.
    do {
        ExpectComma();
        // Read into a variable first: the order in which arguments are evaluated is not fixed, so
        // two Int() calls inside emplace_back could swap the pair.
        int language = Int();
        ExpectComma();
        m_result.version.translations.emplace_back(language, Int());
    } while (Peek().kind == TokenKind::Comma);
}
