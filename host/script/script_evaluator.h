// Runs a script against an Environment: variables, `last`, and calls through
// the environment's function registry and argument matcher.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "host/environment.h"

class ScriptEvaluator {
public:
    // `script_name` prefixes every error: "<script_name>, line N: message".
    ScriptEvaluator(Environment& env, std::string script_name);

    // Parses and runs the text; returns the script's value, `last` (an
    // undefined value when no statement produced a clip). Throws ScriptError.
    AVSValue Run(std::string_view text);

    // A variable's value (`last` included); undefined when not set.
    AVSValue Variable(std::string_view name) const;

private:
    AVSValue Evaluate(const struct Expression& e);
    AVSValue Call(const struct Expression& e);
    [[noreturn]] void Fail(int line, const std::string& message) const;

    Environment& env_;
    std::string script_name_;
    std::map<std::string, AVSValue> variables_;  // by lower-case name
    AVSValue last_;
};
