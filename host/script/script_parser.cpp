/*
 * Turns the token list into statements by recursive descent. ParseStatement takes an optional
 * target and one expression; ParseExpression reads a primary value and wraps it in a call for each
 * dot after it; ParseArguments goes back to ParseExpression for each argument. All of them share
 * pos_, which only moves forward, and depth_, which bounds the nesting. The first error throws and
 * abandons the parse, so no partial list is returned.
 */
#include "host/script/script_parser.h"

#include <cctype>

#include "host/script_error.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Deeper nesting than any script needs; the limit keeps a malformed or
// hostile script from exhausting the stack of the recursive parser, the
// evaluator and the destructor.
constexpr int kMaxNesting = 200;

class Parser {
public:
    Parser(std::vector<Token> tokens, const std::string& name) : tokens_(std::move(tokens)), name_(name) {}

    std::vector<Statement> Run() {
        std::vector<Statement> statements;
        while (Peek().kind != TokenKind::End) {
            if (Peek().kind == TokenKind::Newline) {
                ++pos_;
                continue;
            }
            statements.push_back(ParseStatement());
        }
        return statements;
    }

private:
    // Looking past the end yields the last token, which is End. This relies on the list never
    // being empty, which Tokenize ensures by adding Newline and End even to an empty text.
    const Token& Peek(size_t ahead = 0) const {
        const size_t i = pos_ + ahead;
        return i < tokens_.size() ? tokens_[i] : tokens_.back();
    }

    [[noreturn]] void Fail(const Token& at, const std::string& message) const {
        throw ScriptError(name_ + ", line " + std::to_string(at.line) + ": " + message);
    }

    static std::string Describe(const Token& t) {
        switch (t.kind) {
            case TokenKind::Identifier: return "'" + t.text + "'";
            case TokenKind::Integer:
            case TokenKind::Float: return t.text;
            case TokenKind::String: return "\"" + t.text + "\"";
            default: return TokenKindName(t.kind);
        }
    }

    void Expect(TokenKind kind, const char* context) {
        if (Peek().kind != kind)
            Fail(Peek(), std::string("expected ") + TokenKindName(kind) + " " + context + ", found " + Describe(Peek()));
        ++pos_;
    }

    Statement ParseStatement() {
        Statement s;
        s.line = Peek().line;
        // Two tokens decide: a name followed by '=' is an assignment, and any other start is read
        // as an expression.
        if (Peek().kind == TokenKind::Identifier && Peek(1).kind == TokenKind::Equals) {
            s.target = Peek().text;
            const std::string lower = Lower(s.target);
            // ParsePrimary reads these words as literals in any case, so a variable with such a
            // name could never be read back.
            if (lower == "true" || lower == "false") Fail(Peek(), "cannot assign to " + s.target);
            pos_ += 2;
        }
        s.value = ParseExpression();
        if (Peek().kind != TokenKind::Newline)
            Fail(Peek(), "expected the end of the line after the statement, found " + Describe(Peek()));
        ++pos_;
        return s;
    }

    Expression ParseExpression() {
        const int depth_here = depth_;
        // Counted on entry, before recursing, so nested arguments hit the limit while the stack is
        // still shallow.
        if (++depth_ > kMaxNesting) Fail(Peek(), "calls are nested too deeply");
        Expression e = ParsePrimary();
        while (Peek().kind == TokenKind::Dot) {
            // A chain is read in a loop, yet each dot puts the expression so far inside a new
            // call, so the tree grows one level deeper. At the top level 199 dots reach the limit
            // of 200 and the next one fails.
            if (++depth_ > kMaxNesting) Fail(Peek(), "calls are nested too deeply");
            ++pos_;
            if (Peek().kind != TokenKind::Identifier)
                Fail(Peek(), "expected a function name after '.', found " + Describe(Peek()));
            Expression call;
            call.kind = Expression::Kind::Call;
            call.line = Peek().line;
            call.text = Peek().text;
            ++pos_;
            // The value before the dot becomes the first argument: a.F(1).G turns into G(F(a, 1)).
            // Parentheses are optional here, since a name after a dot is a call in any case.
            call.args.push_back(std::move(e));
            if (Peek().kind == TokenKind::LeftParen) ParseArguments(call);
            e = std::move(call);
        }
        // Gives back this expression's level and those of its dots together, so sibling arguments
        // and later statements do not add up.
        depth_ = depth_here;
        return e;
    }

    Expression ParsePrimary() {
        const Token& t = Peek();
        Expression e;
        e.line = t.line;
        switch (t.kind) {
            case TokenKind::Integer:
                e.kind = Expression::Kind::Integer;
                e.integer = t.integer;
                e.text = t.text;
                ++pos_;
                return e;
            case TokenKind::Float:
                e.kind = Expression::Kind::Float;
                e.floating = t.floating;
                e.text = t.text;
                ++pos_;
                return e;
            case TokenKind::String:
                e.kind = Expression::Kind::String;
                e.text = t.text;
                ++pos_;
                return e;
            case TokenKind::Identifier: {
                // Only the comparison uses lower case; the token's own spelling is kept for
                // messages and later lookups.
                const std::string lower = Lower(t.text);
                if (lower == "true" || lower == "false") {
                    e.kind = Expression::Kind::Bool;
                    e.boolean = lower == "true";
                    e.text = t.text;
                    ++pos_;
                    return e;
                }
                e.text = t.text;
                ++pos_;
                if (Peek().kind == TokenKind::LeftParen) {
                    e.kind = Expression::Kind::Call;
                    ParseArguments(e);
                } else {
                    e.kind = Expression::Kind::Name;  // a variable, or a call without parentheses
                }
                return e;
            }
            default:
                // Also stops a trailing comma, as in F(a,), and an argument list broken across
                // lines without a backslash, where the token found is a Newline.
                Fail(t, "expected a value, found " + Describe(t));
        }
    }

    void ParseArguments(Expression& call) {
        Expect(TokenKind::LeftParen, "to open the arguments");
        if (Peek().kind == TokenKind::RightParen) {
            ++pos_;
            return;
        }
        for (;;) {
            std::string arg_name;
            // The same two-token test as for an assignment, but here the name labels the argument
            // and sets no variable.
            if (Peek().kind == TokenKind::Identifier && Peek(1).kind == TokenKind::Equals) {
                arg_name = Peek().text;
                pos_ += 2;
            }
            Expression arg = ParseExpression();
            // Set after parsing, because ParseExpression returns a fresh expression that knows
            // nothing of the label.
            arg.arg_name = std::move(arg_name);
            call.args.push_back(std::move(arg));
            if (Peek().kind == TokenKind::Comma) {
                ++pos_;
                continue;
            }
            if (Peek().kind == TokenKind::RightParen) {
                ++pos_;
                return;
            }
            Fail(Peek(), "expected ',' or ')' in the arguments of " + call.text + ", found " + Describe(Peek()));
        }
    }

    std::vector<Token> tokens_;
    const std::string& name_;
    size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

// The text is split into tokens completely before parsing starts, so an unreadable character on a
// late line is reported ahead of a syntax error on an earlier one.
std::vector<Statement> ParseScript(std::string_view text, const std::string& script_name) {
    return Parser(Tokenize(text, script_name), script_name).Run();
}
