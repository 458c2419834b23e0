// The preprocessor lines a resource script relies on. Headers give their #define'd numbers;
// everything else in them is left alone, as the platform's own compiler does.
#include <algorithm>
#include <cctype>

#include "platform/ResourceNames.h"
#include "platform/ResourceParser.h"

namespace {

// Stops a header that includes itself without a guard, which would otherwise recurse without end.
constexpr int kMaxIncludeDepth = 16;

// Swaps the parser's token source for the length of a preprocessor line, so that the
// expression reader serves #define values too.
class TokenSourceScope {
public:
    TokenSourceScope(ResourceLexer*& lexer, std::optional<Token>& peeked, ResourceLexer& inner)
        : m_lexer(lexer), m_peeked(peeked), m_savedLexer(lexer), m_savedPeek(peeked) {
        // The initializer list has already saved the old lexer and token, so both can be replaced
        // here. The inner lexer must outlive this object.
        m_lexer = &inner;
        m_peeked.reset();
    }
    // Runs when Define returns early or an exception passes through, so the script always resumes
    // with its own lexer.
    ~TokenSourceScope() {
        m_lexer = m_savedLexer;
        m_peeked = m_savedPeek;
    }
    TokenSourceScope(const TokenSourceScope&) = delete;
    TokenSourceScope& operator=(const TokenSourceScope&) = delete;

private:
    ResourceLexer*& m_lexer;
    std::optional<Token>& m_peeked;
    ResourceLexer* m_savedLexer;
    std::optional<Token> m_savedPeek;
};

std::string_view Trim(std::string_view text) {
    std::size_t begin = text.find_first_not_of(" \t\r");
    // Without this check, substr would throw for a blank text, as npos lies past its end.
    if (begin == std::string_view::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// Splits "define X 5" into the directive's name and the rest of the line.
std::pair<std::string, std::string_view> SplitDirective(std::string_view text) {
    text = Trim(text);
    std::size_t end = 0;
    // Stops at the first character that is not a letter or digit, so include<windows.h> splits
    // correctly without a space.
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])))) {
        ++end;
    }
    return {std::string(text.substr(0, end)), text.substr(end)};
}

bool IsHeaderName(std::string_view name) {
    return name.size() > 2 && name.substr(name.size() - 2) == ".h";
}

}  // namespace

// Every enclosing level must be on: a true #ifdef inside a switched-off one stays off. With no
// open condition the result is true.
bool ResourceParser::Active() const {
    return std::all_of(m_conditions.begin(), m_conditions.end(), [](bool on) { return on; });
}

// #ifdef, #ifndef, #else and #endif are handled before the test for an inactive region, so a
// nested #ifdef there gets its own entry and its #endif does not close the outer one.
void ResourceParser::ApplyDirective(const Token& directive) {
    auto [name, rest] = SplitDirective(directive.text);
    // The lexer reads a view into directive.text, so the directive must outlive it. It starts at
    // the directive's line to keep error positions right.
    ResourceLexer lexer(rest, m_lexer->Source(), directive.line);
    if (name == "ifdef" || name == "ifndef") {
        Token symbol = lexer.Next();
        if (symbol.kind != TokenKind::Identifier) {
            Fail(directive, "#" + name + " needs a name");
        }
        // Lookup returns an optional, so a symbol with the value 0 counts as defined, and so does
        // a standard name such as WS_CHILD.
        bool defined = Lookup(symbol.text) || m_flags.count(symbol.text);
        m_conditions.push_back(name == "ifdef" ? defined : !defined);
    } else if (name == "else" || name == "endif") {
        if (m_conditions.empty()) {
            Fail(directive, "#" + name + " without #if");
        }
        if (name == "else") {
            m_conditions.back() = !m_conditions.back();
        } else {
            m_conditions.pop_back();
        }
    } else if (!Active() || name == "pragma") {
        return;
    } else if (name == "include") {
        Include(rest, directive);
    } else if (name == "define") {
        Define(lexer);
    } else if (name == "undef") {
        Token symbol = lexer.Next();
        m_result.symbols.erase(symbol.text);
        m_flags.erase(symbol.text);
    } else {
        Fail(directive, "unsupported preprocessor line #" + name);
    }
}

// The value is worked out here, not at each use: after #define B 1 + 1, the expression 10 - B is
// 8, where pasting the text would give 10.
void ResourceParser::Define(ResourceLexer& lexer) {
    Token name = lexer.Next();
    if (name.kind != TokenKind::Identifier) {
        Fail(name, "#define needs a name");
    }
    // From here Peek and Style read the rest of this line; without the swap they would consume the
    // script's next tokens.
    TokenSourceScope scope(m_lexer, m_peeked, lexer);
    if (Peek().kind == TokenKind::EndOfInput) {
        m_flags.insert(name.text);
        return;
    }
    // Only numeric values matter to a script; other macros a header may hold are left out.
    try {
        StyleValue value = Style();
        // Tokens left over mean the text was not one expression, so #define X 5 6 records nothing.
        // A value with NOT is left out too, as a symbol holds a single number.
        if (value.cleared == 0 && Peek().kind == TokenKind::EndOfInput) {
            m_result.symbols[name.text] = value.set;
        }
    } catch (const std::runtime_error&) {
    }
}

// Turns ".\res\app.ico" into "res/app.ico" before comparing, so stored names need forward slashes
// and no leading "./". Case matters and "../" is not resolved. The result points into the caller's
// vector, and is null if nothing matches.
const EmbeddedFile* ResourceParser::FindFile(std::string name) const {
    std::replace(name.begin(), name.end(), '\\', '/');
    while (name.rfind("./", 0) == 0) {
        name.erase(0, 2);
    }
    for (const EmbeddedFile& file : m_files) {
        if (file.name == name) {
            return &file;
        }
    }
    return nullptr;
}

void ResourceParser::Include(std::string_view rest, const Token& at) {
    rest = Trim(rest);
    char close = rest.empty() ? 0 : (rest[0] == '<' ? '>' : rest[0] == '"' ? '"' : 0);
    // The search starts at 1 because an opening quote would otherwise be found as its own closing
    // one.
    std::size_t end = close ? rest.find(close, 1) : std::string_view::npos;
    if (end == std::string_view::npos) {
        Fail(at, "#include needs a file name in quotes or <>");
    }
    std::string name(rest.substr(1, end - 1));
    const EmbeddedFile* file = FindFile(name);
    if (!file) {
        // Reached only when the program has no such file, so a file of its own named windows.h is
        // read instead. For a name without a directory, npos + 1 wraps to 0 and keeps it whole.
        if (IsStandardResourceHeader(name.substr(name.find_last_of("/\\") + 1))) {
            return;
        }
        Fail(at, "cannot find included file " + name);
    }
    if (!IsHeaderName(name)) {
        Fail(at, "only headers (.h) can be included: " + name);
    }
    if (m_includeDepth >= kMaxIncludeDepth) {
        Fail(at, "includes nest too deeply at " + name);
    }
    ++m_includeDepth;
    ReadHeader(std::string_view(reinterpret_cast<const char*>(file->data), file->size), name);
    --m_includeDepth;
}

// Takes tokens straight from the header's lexer, not through Peek, so none of them can end up as
// the script's next token.
void ResourceParser::ReadHeader(std::string_view text, const std::string& name) {
    ResourceLexer lexer(text, name);
    ResourceLexer* outer = m_lexer;
    std::size_t openConditions = m_conditions.size();
    m_lexer = &lexer;
    Token token = lexer.Next();
    for (; token.kind != TokenKind::EndOfInput; token = lexer.Next()) {
        if (token.kind == TokenKind::Directive) {
            ApplyDirective(token);
        }
    }
    // Checked while m_lexer still points at the header, so that the message names it. The pointer
    // must go back afterwards because the lexer is a local.
    if (m_conditions.size() != openConditions) {
        Fail(token, "#if without #endif");
    }
    m_lexer = outer;
}
