// Reads a resource script into plain records: the preprocessor lines it relies on
// (#include of headers, #define, #ifdef/#ifndef/#else/#endif), expressions of numbers, names
// and '|', and the statements LANGUAGE, ICON, DIALOG/DIALOGEX and VERSIONINFO. Anything
// else is rejected with the line it stands on; nothing is guessed.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ResourceLexer.h"
#include "platform/Resources.h"

struct ParsedScript {
    std::vector<DialogTemplate> dialogs;
    std::map<int, std::string> icons;
    VersionInfo version;
    std::map<std::string, long> symbols;
};

class ResourceParser {
public:
    explicit ResourceParser(const std::vector<EmbeddedFile>& files) : m_files(files) {}

    ParsedScript Parse(std::string_view script);

private:
    // Bits a style expression sets, and bits it takes away from the statement's defaults
    // ("NOT WS_TABSTOP").
    struct StyleValue {
        long set = 0;
        long cleared = 0;
    };

    // The token stream, with preprocessor lines applied and inactive regions skipped.
    Token Next();
    const Token& Peek();
    bool Accept(TokenKind kind);
    Token Expect(TokenKind kind, const char* what);
    void ExpectComma() { Expect(TokenKind::Comma, "','"); }
    bool PeekKeyword(std::string_view keyword);
    [[noreturn]] void Fail(const Token& at, const std::string& message) const;

    // Preprocessor.
    void ApplyDirective(const Token& directive);
    void Include(std::string_view rest, const Token& at);
    void ReadHeader(std::string_view text, const std::string& name);
    void Define(ResourceLexer& lexer);
    bool Active() const;
    const EmbeddedFile* FindFile(std::string name) const;

    // Expressions.
    StyleValue Style();
    StyleValue AndExpression();
    StyleValue Additive();
    StyleValue Unary();
    long Plain(const StyleValue& value, const Token& at) const;
    long Number();
    int Int();
    std::string String();
    std::optional<long> Lookup(const std::string& name) const;

    // Statements.
    void Statement();
    int ResourceId(const Token& name);
    void SkipMemoryOptions();
    int Language();
    void Icon(int id, const Token& at);
    void Dialog(int id, bool extended);
    void DialogOption(DialogTemplate& dialog, bool& styleGiven, StyleValue& style);
    void Control(DialogTemplate& dialog, bool extended);
    void StandardControl(const Token& keyword, DialogControl& control, bool extended);
    void GenericControl(DialogControl& control, bool extended);
    void ControlRect(DialogControl& control);
    void ControlExStyle(DialogControl& control, bool extended);
    void Version();
    void VersionField(const Token& field);
    void VersionBlock();
    void StringTable(const Token& at);
    void Translations();

    const std::vector<EmbeddedFile>& m_files;
    ResourceLexer* m_lexer = nullptr;
    std::optional<Token> m_peeked;
    std::vector<bool> m_conditions;  // one entry per open #if..., true where its branch is on
    std::set<std::string> m_flags;   // names #define'd without a value
    int m_includeDepth = 0;
    int m_expressionDepth = 0;
    int m_language = 0;
    bool m_haveVersion = false;
    ParsedScript m_result;
};
