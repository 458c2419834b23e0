/*
 * Cuts resource script text into tokens, one for each call of Next, which skips blanks and
 * comments and then picks a reader by the first character. The readers share one position and one
 * line counter, and each leaves the position just behind what it took. A flag for the start of a
 * line decides whether a # opens a directive, which is handed on as raw text. Malformed input
 * throws an error naming the source and line, so no partial token comes back.
 */
#include "platform/ResourceLexer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// The cast is needed because the character functions are undefined for negative char values, such
// as bytes beyond ASCII.
bool IsWordStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsNumberSuffix(char c) {
    return c == 'L' || c == 'l' || c == 'U' || c == 'u';
}

// Returns 99 for anything that is no digit, above both bases in use, so one comparison with the
// base ends the digit loop. The letter a gives 10: a digit in base 16, not in base 10.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
}

// EndOfInput serves as the answer for no known punctuation, which Next turns into an error. Braces
// give the same kinds as BEGIN and END.
TokenKind PunctuationKind(char c) {
    switch (c) {
        case ',':
            return TokenKind::Comma;
        case '|':
            return TokenKind::Pipe;
        case '&':
            return TokenKind::Amp;
        case '+':
            return TokenKind::Plus;
        case '-':
            return TokenKind::Minus;
        case '~':
            return TokenKind::Tilde;
        case '(':
            return TokenKind::LParen;
        case ')':
            return TokenKind::RParen;
        case '{':
            return TokenKind::Begin;
        case '}':
            return TokenKind::End;
        default:
            return TokenKind::EndOfInput;
    }
}

}  // namespace

void ThrowScriptError(const std::string& source, int line, const std::string& message) {
    throw std::runtime_error(source + " line " + std::to_string(line) + ": " + message);
}

// Ignores case on the token's side only. Quoted text never counts as a keyword, nor do BEGIN and
// END, which carry kinds of their own.
bool IsKeyword(const Token& token, std::string_view upperCaseKeyword) {
    if (token.kind != TokenKind::Identifier || token.text.size() != upperCaseKeyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < token.text.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(token.text[i])) != upperCaseKeyword[i]) {
            return false;
        }
    }
    return true;
}

// A first line other than 1 lets a text taken from inside a larger file report that file's line
// numbers.
ResourceLexer::ResourceLexer(std::string_view text, std::string source, int firstLine)
    : m_text(text), m_source(std::move(source)), m_line(firstLine) {}

void ResourceLexer::Fail(const std::string& message) const {
    ThrowScriptError(m_source, m_line, message);
}

Token ResourceLexer::Next() {
    SkipSpaceAndComments();
    // Read after the skipping, which sets the flag at each newline, and cleared for the next
    // token. A # later in a line is therefore an unexpected character.
    bool lineStart = m_lineStart;
    m_lineStart = false;
    // The position does not move here, so further calls give the end token again.
    if (m_pos >= m_text.size()) {
        return Token{TokenKind::EndOfInput, "", 0, m_line};
    }
    char c = m_text[m_pos];
    if (c == '#' && lineStart) {
        return Directive();
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
        return Number();
    }
    if (IsWordStart(c)) {
        return Word();
    }
    if (c == '"') {
        return QuotedString();
    }
    TokenKind kind = PunctuationKind(c);
    if (kind == TokenKind::EndOfInput) {
        Fail(std::string("unexpected character '") + c + "'");
    }
    ++m_pos;
    return Token{kind, std::string(1, c), 0, m_line};
}

void ResourceLexer::SkipSpaceAndComments() {
    while (m_pos < m_text.size()) {
        char c = m_text[m_pos];
        if (c == '\n') {
            ++m_line;
            m_lineStart = true;
            ++m_pos;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++m_pos;
        } else if (m_text.substr(m_pos, 2) == "//") {
            // Stops at the newline rather than behind it, so that the branch above counts the
            // line. Without a newline, find gives npos and min turns that into the end of the
            // text.
            m_pos = std::min(m_text.find('\n', m_pos), m_text.size());
        } else if (m_text.substr(m_pos, 2) == "/*") {
            std::size_t end = m_text.find("*/", m_pos + 2);
            if (end == std::string_view::npos) {
                Fail("comment is not closed");
            }
            // Lines are counted only once the end is found, so an unclosed comment is reported at
            // the line where it opens.
            for (std::size_t i = m_pos; i < end; ++i) {
                m_line += m_text[i] == '\n';
            }
            m_pos = end + 2;
        } else {
            return;
        }
    }
}

// Takes the rest of the line without its #. The newline stays unread, so that SkipSpaceAndComments
// counts it and marks the next line start.
Token ResourceLexer::Directive() {
    Token token{TokenKind::Directive, "", 0, m_line};
    ++m_pos;  // '#'
    while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
        // A backslash before a newline joins the lines with a space. The counter moves on, while
        // the token keeps the line it began on.
        if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n') {
            token.text += ' ';
            m_pos += 2;
            ++m_line;
            continue;
        }
        token.text += m_text[m_pos++];
    }
    return token;
}

Token ResourceLexer::Number() {
    Token token{TokenKind::Number, "", 0, m_line};
    std::size_t literal = m_pos;
    int base = 10;
    // Only hexadecimal has a prefix; a leading zero means nothing, so 010 is ten.
    if (m_text.substr(m_pos, 2) == "0x" || m_text.substr(m_pos, 2) == "0X") {
        base = 16;
        m_pos += 2;
    }
    std::size_t start = m_pos;
    unsigned long long value = 0;
    while (m_pos < m_text.size() && DigitValue(m_text[m_pos]) < base) {
        value = value * base + DigitValue(m_text[m_pos++]);
        // Checked at every digit, so the 64-bit value cannot overflow first: 0xFFFFFFFF passes,
        // 0x100000000 fails.
        if (value > 0xFFFFFFFFull) {
            Fail("number is too large");
        }
    }
    while (m_pos < m_text.size() && IsNumberSuffix(m_text[m_pos])) {
        ++m_pos;
    }
    // Rejects a bare 0x, and digits that run into a word: 12ab stops at the a, which is a word
    // character.
    if (m_pos == start || (m_pos < m_text.size() && IsWordChar(m_text[m_pos]))) {
        Fail("malformed number");
    }
    token.number = static_cast<long>(value);
    // Keeps the spelling with prefix and suffix, while the number holds only the value.
    token.text = std::string(m_text.substr(literal, m_pos - literal));
    return token;
}

Token ResourceLexer::Word() {
    Token token{TokenKind::Identifier, "", 0, m_line};
    std::size_t start = m_pos;
    while (m_pos < m_text.size() && IsWordChar(m_text[m_pos])) {
        ++m_pos;
    }
    token.text = std::string(m_text.substr(start, m_pos - start));
    // The position is on the quote, where QuotedString expects to start. With a space between, L
    // stays an ordinary word.
    if (token.text == "L" && m_pos < m_text.size() && m_text[m_pos] == '"') {
        return QuotedString();  // wide strings carry the same text here
    }
    if (IsKeyword(token, "BEGIN")) {
        token.kind = TokenKind::Begin;
    } else if (IsKeyword(token, "END")) {
        token.kind = TokenKind::End;
    }
    return token;
}

Token ResourceLexer::QuotedString() {
    Token token{TokenKind::String, "", 0, m_line};
    ++m_pos;  // opening quote
    for (;;) {
        // A string must end on its own line; a raw newline inside it is an error.
        if (m_pos >= m_text.size() || m_text[m_pos] == '\n') {
            Fail("string is not closed");
        }
        char c = m_text[m_pos++];
        if (c == '"') {
            // Looks one character ahead before ending: "a""b" gives one string, a"b.
            if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                token.text += '"';  // "" stands for one quote
                ++m_pos;
                continue;
            }
            return token;
        }
        // A backslash before a newline is no escape. It is added as it is, and the next round
        // reports the unclosed string.
        if (c == '\\' && m_pos < m_text.size() && m_text[m_pos] != '\n') {
            token.text += Escape(m_text[m_pos++]);
            continue;
        }
        token.text += c;
    }
}

// Gets the character behind the backslash. The zero escape puts a real NUL into the text, so its
// length counts more than a C string would show. Unknown escapes throw, so no path lacks a result.
char ResourceLexer::Escape(char c) {
    switch (c) {
        case '0':
            return '\0';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'a':
            return '\a';
        case '"':
            return '"';
        case '\\':
            return '\\';
        default:
            Fail(std::string("unknown escape \\") + c + " in string");
    }
}
