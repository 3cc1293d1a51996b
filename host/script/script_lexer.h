// Splits script text into tokens. Lines end in LF or CR LF; '#' starts a
// comment; a backslash at the end of a line (or at the start of the next)
// joins two lines into one statement.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class TokenKind { Identifier, Integer, Float, String, LeftParen, RightParen, Comma, Dot, Equals, Newline, End };

struct Token {
    TokenKind kind;
    std::string text;   // identifier name, string contents, or the literal as written
    int integer = 0;
    double floating = 0;
    int line = 1;
};

// Throws ScriptError("<script_name>, line N: ...") on a character or literal
// it cannot read.
std::vector<Token> Tokenize(std::string_view text, const std::string& script_name);

const char* TokenKindName(TokenKind kind);
