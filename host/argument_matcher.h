// Turns a call's positional and named arguments into the argument array of a
// function, by its parameter string: c clip, s string, i int, f float, b bool;
// "[name]" before a letter makes that parameter optional and named.
#pragma once

#include <string>
#include <vector>

#include "interface/host_interface.h"

struct Parameter {
    char type;          // 'c', 's', 'i', 'f' or 'b'
    std::string name;   // empty for a positional-only parameter
    bool optional;
};

struct NamedArgument {
    std::string name;
    AVSValue value;
};

// Throws ScriptError on a malformed parameter string.
std::vector<Parameter> ParseParameters(const char* params);

// One value per parameter, in parameter order; an omitted optional is an
// undefined AVSValue and an int given for a float stays an int (AsFloat takes
// it). Throws ScriptError naming `function_name` for too many or too few
// arguments, an unknown or repeated name, or a value of the wrong kind.
std::vector<AVSValue> MatchArguments(const char* function_name, const std::vector<Parameter>& params,
                                     const std::vector<AVSValue>& positional,
                                     const std::vector<NamedArgument>& named);
