/*
 * Reads the text once from left to right and picks a reader by the first character of each token.
 * The readers share pos_ and line_: each one moves pos_ past what it consumed, and those that
 * cross a line break also advance line_, so tokens and errors carry the right line. Joined lines
 * produce no Newline token, which is how the parser sees them as one statement. The first
 * unreadable character or literal ends the work with a ScriptError.
 */
#include "host/script/script_lexer.h"

#include <cerrno>
#include <cstdlib>

#include "host/script_error.h"

namespace {

// Plain ASCII ranges keep the result independent of the locale. A byte above 0x7F is therefore
// refused outside strings and comments.
bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Holds a view of the text and a reference to the script name, so both must outlive it. Tokenize
// uses it as a temporary within one expression.
class Lexer {
public:
    Lexer(std::string_view text, const std::string& name) : text_(text), name_(name) {}

    std::vector<Token> Run() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t') {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
            } else if (c == '\r' || c == '\n') {
                EndLine();
            } else if (c == '\\') {
                Continuation();
            } else if (IsIdentifierStart(c)) {
                Identifier();
            } else if (IsDigit(c) || c == '.' || c == '-' || c == '+') {
                // A sign always starts a number, as there are no arithmetic operators: 1-2 gives
                // the integers 1 and -2. A dot starts one only before a digit, so .5 is a float
                // while the dot in a.Flip is a token of its own.
                if (c == '.' && !(pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
                    Push(TokenKind::Dot, ".");
                    ++pos_;
                } else {
                    Number();
                }
            } else if (c == '"') {
                String();
            } else if (c == '(') {
                Push(TokenKind::LeftParen, "(");
                ++pos_;
            } else if (c == ')') {
                Push(TokenKind::RightParen, ")");
                ++pos_;
            } else if (c == ',') {
                Push(TokenKind::Comma, ",");
                ++pos_;
            } else if (c == '=') {
                Push(TokenKind::Equals, "=");
                ++pos_;
            } else {
                Fail(std::string("unexpected character '") + Printable(c) + "'");
            }
        }
        // The last line may lack a line break, so a Newline is added to let the parser end every
        // statement the same way. End must stay the last token, because the parser stops on it.
        Push(TokenKind::Newline, "");
        Push(TokenKind::End, "");
        // Moving out the member avoids a copy but empties it, so Run is good for one call per
        // Lexer.
        return std::move(tokens_);
    }

private:
    static std::string Printable(char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) return std::string(1, c);
        static const char* hex = "0123456789ABCDEF";
        // The high and low four bits become one digit each: byte 0xE9 is shown as \xE9.
        return std::string("\\x") + hex[u >> 4] + hex[u & 15];
    }

    [[noreturn]] void Fail(const std::string& message) const {
        throw ScriptError(name_ + ", line " + std::to_string(line_) + ": " + message);
    }

    void Push(TokenKind kind, std::string text) {
        Token t{kind, std::move(text)};
        t.line = line_;
        tokens_.push_back(std::move(t));
    }

    // CR LF, lone LF and lone CR each end one line.
    void EndLine() {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        // A line starting with a backslash continues the statement before it.
        size_t look = pos_;
        while (look < text_.size() && (text_[look] == ' ' || text_[look] == '\t')) ++look;
        if (look < text_.size() && text_[look] == '\\') {
            // No Newline is pushed here, so the statement goes on after the backslash. The line is
            // still counted, or later errors would name a line too low.
            pos_ = look + 1;
            ++line_;
            return;
        }
        // Pushed before line_ is raised, so the token belongs to the line it ends.
        Push(TokenKind::Newline, "");
        ++line_;
    }

    // A backslash ending a line (blanks and a comment may follow it) joins
    // the next line to this one.
    void Continuation() {
        size_t look = pos_ + 1;
        while (look < text_.size() && (text_[look] == ' ' || text_[look] == '\t')) ++look;
        if (look < text_.size() && text_[look] == '#')
            while (look < text_.size() && text_[look] != '\n' && text_[look] != '\r') ++look;
        if (look < text_.size() && text_[look] != '\n' && text_[look] != '\r')
            Fail("a backslash may only end or start a line");
        // At the end of the text there is no line to join, and the backslash is simply dropped.
        if (look < text_.size()) {
            if (text_[look] == '\r' && look + 1 < text_.size() && text_[look + 1] == '\n') ++look;
            ++look;
            ++line_;
        }
        pos_ = look;
    }

    void Identifier() {
        const size_t start = pos_;
        while (pos_ < text_.size() && IsIdentifierChar(text_[pos_])) ++pos_;
        Push(TokenKind::Identifier, std::string(text_.substr(start, pos_ - start)));
    }

    void Number() {
        const size_t start = pos_;
        if (text_[pos_] == '-' || text_[pos_] == '+') ++pos_;
        bool digits = false;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) { ++pos_; digits = true; }
        bool is_float = false;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            // "3." is a float; "c.Crop" after a number is not something a
            // script writes, so a dot right after digits belongs to them.
            is_float = true;
            ++pos_;
            while (pos_ < text_.size() && IsDigit(text_[pos_])) { ++pos_; digits = true; }
        }
        const std::string literal(text_.substr(start, pos_ - start));
        // Catches a sign or a sign and dot without digits, such as "-" or "+.", before conversion
        // could turn it into 0.
        if (!digits) Fail("'" + literal + "' is not a number");
        // A number must not run into a name: 12abc and 1e5 are errors instead of splitting into
        // two tokens. Exponents are thus not supported.
        if (pos_ < text_.size() && IsIdentifierChar(text_[pos_]))
            Fail("'" + literal + std::string(1, text_[pos_]) + "...' is not a number");
        Token t{is_float ? TokenKind::Float : TokenKind::Integer, literal};
        t.line = line_;
        // The conversion functions set errno on a range error but do not clear it on success, so a
        // stale ERANGE would reject a good number.
        errno = 0;
        if (is_float) {
            t.floating = std::strtod(literal.c_str(), nullptr);
            if (errno == ERANGE) Fail("number " + literal + " is out of range");
        } else {
            // Read in a wider type first so the int limits can be tested before the cast:
            // -2147483648 passes, 2147483648 fails.
            const long long v = std::strtoll(literal.c_str(), nullptr, 10);
            if (errno == ERANGE || v < -2147483648LL || v > 2147483647LL)
                Fail("integer " + literal + " is out of range");
            t.integer = static_cast<int>(v);
        }
        tokens_.push_back(std::move(t));
    }

    void String() {
        // There are no escapes: a backslash or # inside the quotes is ordinary text, and the next
        // quote ends the string. A string cannot run over a line break, so a forgotten quote is
        // reported on its own line.
        const size_t start = ++pos_;
        while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
        if (pos_ >= text_.size() || text_[pos_] != '"') Fail("string has no closing quote");
        Push(TokenKind::String, std::string(text_.substr(start, pos_ - start)));
        ++pos_;
    }

    std::string_view text_;
    const std::string& name_;
    size_t pos_ = 0;
    int line_ = 1;
    std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view text, const std::string& script_name) {
    return Lexer(text, script_name).Run();
}

// The phrases are worded to follow "expected" and "found" in the parser's messages.
const char* TokenKindName(TokenKind kind) {
    switch (kind) {
        case TokenKind::Identifier: return "a name";
        case TokenKind::Integer: return "an integer";
        case TokenKind::Float: return "a float";
        case TokenKind::String: return "a string";
        case TokenKind::LeftParen: return "'('";
        case TokenKind::RightParen: return "')'";
        case TokenKind::Comma: return "','";
        case TokenKind::Dot: return "'.'";
        case TokenKind::Equals: return "'='";
        case TokenKind::Newline: return "the end of the line";
        case TokenKind::End: return "the end of the script";
    }
    return "?";
}
