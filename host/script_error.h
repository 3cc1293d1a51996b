// The error a script sees: raised by ThrowError (the host's or a plugin's),
// by argument matching, by the script parser and by sources.
#pragma once

#include <stdexcept>
#include <string>

class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

// A source read from a stream, whose length is known only at its end, asked
// for a frame past that end. The run of frames ends there; anyone else sees
// a script error.
class StreamEndError : public ScriptError {
public:
    using ScriptError::ScriptError;
};
