// Tokens of a resource script. Statements may span lines, so the lexer drops line breaks;
// only preprocessor lines are line-bound and come back whole as one Directive token.
#pragma once

#include <string>
#include <string_view>

enum class TokenKind {
    EndOfInput,
    Identifier,
    Number,
    String,
    Directive,  // text after '#', continuation lines joined, comments left in
    Comma,
    Pipe,
    Amp,
    Plus,
    Minus,
    Tilde,
    LParen,
    RParen,
    Begin,  // BEGIN or {
    End,    // END or }
};

struct Token {
    TokenKind kind = TokenKind::EndOfInput;
    std::string text;  // identifier name, decoded string, directive text
    long number = 0;
    int line = 0;
};

// Throws std::runtime_error as "<source> line <n>: <message>".
[[noreturn]] void ThrowScriptError(const std::string& source, int line, const std::string& message);

class ResourceLexer {
public:
    ResourceLexer(std::string_view text, std::string source, int firstLine = 1);

    Token Next();
    const std::string& Source() const { return m_source; }

private:
    void SkipSpaceAndComments();
    Token Directive();
    Token Number();
    Token Word();
    Token QuotedString();
    char Escape(char c);
    [[noreturn]] void Fail(const std::string& message) const;

    std::string_view m_text;
    std::string m_source;
    std::size_t m_pos = 0;
    int m_line;
    bool m_lineStart = true;
};

// Keywords of the script are matched without regard to case; symbols are not.
bool IsKeyword(const Token& token, std::string_view upperCaseKeyword);
