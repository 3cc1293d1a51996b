// The error a script sees: raised by ThrowError (the host's or a plugin's),
// by argument matching, by the script parser and by sources.
#pragma once

#include <stdexcept>
#include <string>

class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};
