// Turns tokens into statements: `Name(args)`, `var = expression`, and
// `clip.Name(args)` chains, with positional and `name=value` arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/script/script_lexer.h"

struct Expression {
    enum class Kind { Integer, Float, String, Bool, Name, Call };
    Kind kind = Kind::Integer;
    int line = 1;
    std::string text;          // string value, or the name of a variable or function
    int integer = 0;
    double floating = 0;
    bool boolean = false;
    // Calls: arguments in the order written. For `a.F(b)` the first is `a`.
    std::vector<Expression> args;
    std::string arg_name;      // set when this expression is a `name=value` argument
};

struct Statement {
    int line = 1;
    std::string target;        // assigned variable; empty when the value is not assigned
    Expression value;
};

// Throws ScriptError("<script_name>, line N: ...").
std::vector<Statement> ParseScript(std::string_view text, const std::string& script_name);
