/*
 * Turns the script's tokens into the records of ParsedScript by recursive descent. Parse sets up
 * the lexer and calls Statement until the input ends; Statement picks the reader for the resource
 * type. Tokens reach the readers through Peek and Next, which apply preprocessor lines on the way,
 * so statements and expressions see neither directives nor switched-off regions. Expressions run
 * from Style down to Unary, one method per level of precedence, and carry set and cleared bits
 * separately. Errors leave through Fail as exceptions, so no reader returns a failure code.
 */
#include "platform/ResourceParser.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "platform/ResourceNames.h"

namespace {

// Bounds the recursion of Unary, so that a long run of '(' or '~' ends in a script error instead
// of exhausting the stack.
constexpr int kMaxExpressionDepth = 200;

// Gives the level back on exceptions too. Define catches errors from an expression and parsing
// goes on, so a count left raised would shrink the limit for later expressions.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

}  // namespace

// Serves one script per parser: the result is moved out at the end, while the peeked end token and
// the #define'd flags stay behind.
ParsedScript ResourceParser::Parse(std::string_view script) {
    ResourceLexer lexer(script, "resource script");
    m_lexer = &lexer;
    while (Peek().kind != TokenKind::EndOfInput) {
        Statement();
    }
    if (!m_conditions.empty()) {
        Fail(Peek(), "#if without #endif");
    }
    m_lexer = nullptr;
    return std::move(m_result);
}

// ---- Token stream ---------------------------------------------------------------------

const Token& ResourceParser::Peek() {
    // Directives are applied even in a switched-off region, because the #else or #endif that ends
    // it is one of them. End of input also passes there; otherwise an unclosed #ifdef would keep
    // this loop running.
    while (!m_peeked) {
        Token token = m_lexer->Next();
        if (token.kind == TokenKind::Directive) {
            ApplyDirective(token);
        } else if (Active() || token.kind == TokenKind::EndOfInput) {
            m_peeked = std::move(token);
        }
    }
    return *m_peeked;
}

Token ResourceParser::Next() {
    Peek();
    Token token = std::move(*m_peeked);
    m_peeked.reset();
    return token;
}

bool ResourceParser::Accept(TokenKind kind) {
    if (Peek().kind != kind) {
        return false;
    }
    Next();
    return true;
}

Token ResourceParser::Expect(TokenKind kind, const char* what) {
    Token token = Next();
    if (token.kind != kind) {
        Fail(token, std::string("expected ") + what +
                        (token.text.empty() ? "" : " before '" + token.text + "'"));
    }
    return token;
}

bool ResourceParser::PeekKeyword(std::string_view keyword) {
    return IsKeyword(Peek(), keyword);
}

// m_lexer points at the header's lexer while a header is read, so the message names the header
// rather than the script.
void ResourceParser::Fail(const Token& at, const std::string& message) const {
    ThrowScriptError(m_lexer ? m_lexer->Source() : "resource script", at.line, message);
}

// ---- Expressions ----------------------------------------------------------------------

std::optional<long> ResourceParser::Lookup(const std::string& name) const {
    // The script's own value goes first. Names #define'd without a value live in m_flags and are
    // not numbers, so they are not found here.
    auto it = m_result.symbols.find(name);
    if (it != m_result.symbols.end()) {
        return it->second;
    }
    return StandardResourceName(name);
}

// '|' binds loosest, then '&', then '+' and '-', as in C: 1 | 2 & 3 + 1 is 1 | (2 & 4), which is
// 1. Only '|' can join NOT terms: WS_CHILD | NOT WS_TABSTOP gives set 0x40000000 and cleared
// 0x00010000.
ResourceParser::StyleValue ResourceParser::Style() {
    StyleValue value = AndExpression();
    while (Accept(TokenKind::Pipe)) {
        StyleValue right = AndExpression();
        value.set |= right.set;
        value.cleared |= right.cleared;
    }
    return value;
}

ResourceParser::StyleValue ResourceParser::AndExpression() {
    StyleValue value = Additive();
    while (Peek().kind == TokenKind::Amp) {
        Token op = Next();
        long left = Plain(value, op);
        value.set = left & Plain(Additive(), op);
    }
    return value;
}

ResourceParser::StyleValue ResourceParser::Additive() {
    StyleValue value = Unary();
    while (Peek().kind == TokenKind::Plus || Peek().kind == TokenKind::Minus) {
        Token op = Next();
        long left = Plain(value, op);
        long right = Plain(Unary(), op);
        value.set = op.kind == TokenKind::Plus ? left + right : left - right;
    }
    return value;
}

ResourceParser::StyleValue ResourceParser::Unary() {
    Token token = Next();
    DepthGuard guard(m_expressionDepth);
    if (m_expressionDepth > kMaxExpressionDepth) {
        Fail(token, "expression nests too deeply");
    }
    switch (token.kind) {
        case TokenKind::Number:
            return {token.number, 0};
        case TokenKind::Minus:
            return {-Plain(Unary(), token), 0};
        case TokenKind::Tilde:
            return {~Plain(Unary(), token), 0};
        case TokenKind::LParen: {
            StyleValue inner = Style();
            Expect(TokenKind::RParen, "')'");
            return inner;
        }
        case TokenKind::Identifier: {
            // NOT takes just the next operand, so in NOT WS_TABSTOP | WS_GROUP it clears
            // WS_TABSTOP alone. Parentheses widen it to a whole group.
            if (IsKeyword(token, "NOT")) {
                return {0, Plain(Unary(), token)};
            }
            std::optional<long> value = Lookup(token.text);
            if (!value) {
                Fail(token, "undefined symbol " + token.text);
            }
            return {*value, 0};
        }
        default:
            Fail(token, token.text.empty() ? "expected a number"
                                           : "expected a number before '" + token.text + "'");
    }
}

long ResourceParser::Plain(const StyleValue& value, const Token& at) const {
    if (value.cleared != 0) {
        Fail(at, "NOT can only be joined to a style with '|'");
    }
    return value.set;
}

long ResourceParser::Number() {
    // A copy, since the token Peek refers to is gone once Style has consumed it.
    Token at = Peek();
    return Plain(Style(), at);
}

int ResourceParser::Int() {
    Token at = Peek();
    long value = Number();
    if (value < INT_MIN || value > INT_MAX) {
        Fail(at, "number out of range");
    }
    return static_cast<int>(value);
}

std::string ResourceParser::String() {
    return Expect(TokenKind::String, "a string in quotes").text;
}

// ---- Statements -----------------------------------------------------------------------

void ResourceParser::Statement() {
    Token first = Next();
    // LANGUAGE comes before the id check because it is the one statement that starts with its
    // keyword; the others start with an id or name.
    if (IsKeyword(first, "LANGUAGE")) {
        m_language = Language();
        return;
    }
    if (first.kind != TokenKind::Identifier && first.kind != TokenKind::Number) {
        Fail(first, "expected a statement, found '" + first.text + "'");
    }
    Token type = Next();
    if (IsKeyword(type, "ICON")) {
        Icon(ResourceId(first), type);
    } else if (IsKeyword(type, "DIALOG") || IsKeyword(type, "DIALOGEX")) {
        Dialog(ResourceId(first), IsKeyword(type, "DIALOGEX"));
    } else if (IsKeyword(type, "VERSIONINFO")) {
        // The id itself is dropped; the call still checks it and skips the memory options in front
        // of the version fields.
        ResourceId(first);
        Version();
    } else {
        Fail(first, "unknown statement " + first.text + (type.text.empty() ? "" : " " + type.text));
    }
}

// Call this only after the type keyword has been read, as the memory options it skips follow that
// keyword: 101 ICON DISCARDABLE "app.ico".
int ResourceParser::ResourceId(const Token& name) {
    long id = name.number;
    if (name.kind == TokenKind::Identifier) {
        std::optional<long> value = Lookup(name.text);
        if (!value) {
            Fail(name, "undefined symbol " + name.text);
        }
        id = *value;
    }
    if (id < 0 || id > 0xFFFF) {
        Fail(name, "resource id out of range");
    }
    SkipMemoryOptions();
    return static_cast<int>(id);
}

// Load and memory flags of 16-bit days: accepted and without meaning here.
void ResourceParser::SkipMemoryOptions() {
    static constexpr std::string_view kOptions[] = {"DISCARDABLE", "PRELOAD", "LOADONCALL",
                                                    "MOVEABLE",    "FIXED",   "PURE",
                                                    "IMPURE",      "SHARED",  "NONSHARED"};
    while (std::any_of(std::begin(kOptions), std::end(kOptions),
                       [this](std::string_view option) { return PeekKeyword(option); })) {
        Next();
    }
}

int ResourceParser::Language() {
    Token at = Peek();
    int primary = Int();
    ExpectComma();
    int sub = Int();
    // The limits are 10 and 6 bits, so the halves cannot overlap and the id fits 16 bits.
    // LANG_ENGLISH 9 with SUBLANG_ENGLISH_US 1 gives 0x0409.
    if (primary < 0 || primary > 0x3FF || sub < 0 || sub > 0x3F) {
        Fail(at, "language id out of range");
    }
    return (sub << 10) | primary;
}

void ResourceParser::Icon(int id, const Token& at) {
    std::string name = String();
    const EmbeddedFile* file = FindFile(name);
    if (!file) {
        Fail(at, "icon file " + name + " is not among the program's files");
    }
    if (m_result.icons.count(id)) {
        Fail(at, "icon " + std::to_string(id) + " is defined twice");
    }
    // The size is passed along because icon data contains zero bytes, at which a plain C string
    // would end.
    m_result.icons[id] = std::string(reinterpret_cast<const char*>(file->data), file->size);
}
