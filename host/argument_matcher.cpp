/*
 * Parses a parameter string into a list, and places the arguments of a call on such a list, first
 * by position and then by name. Environment parses when a function is registered and matches at
 * each call, so a malformed string shows early and a wrong argument only when the function is
 * used. Matching places all values before it looks for missing ones and wrong kinds, so an unknown
 * or repeated name is reported ahead of those.
 */
#include "host/argument_matcher.h"

#include <cctype>

#include "host/script_error.h"

namespace {

// A new letter must also go into KindName and Fits; without its case in Fits, every value given
// for it would be refused.
bool IsTypeLetter(char c) {
    return c == 'c' || c == 's' || c == 'i' || c == 'f' || c == 'b';
}

// The casts matter: tolower is undefined for a negative char, which a byte above 127 can be.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

const char* KindName(char type) {
    switch (type) {
        case 'c': return "a clip";
        case 's': return "a string";
        case 'i': return "an int";
        case 'f': return "a float";
        case 'b': return "a bool";
        default: return "a value";
    }
}

bool Fits(char type, const AVSValue& value) {
    switch (type) {
        case 'c': return value.IsClip();
        case 's': return value.IsString();
        case 'i': return value.IsInt();
        case 'f': return value.IsFloat();
        case 'b': return value.IsBool();
        default: return false;
    }
}

std::string Describe(const Parameter& p, size_t index) {
    // Positions count from 1 in messages, so index 0 reads as "argument 1".
    return p.name.empty() ? "argument " + std::to_string(index + 1) : "argument '" + p.name + "'";
}

}  // namespace

std::vector<Parameter> ParseParameters(const char* params) {
    std::vector<Parameter> result;
    // A null string means no parameters, just like an empty one.
    if (!params) return result;
    const std::string text = params;
    size_t i = 0;
    // Each turn takes one parameter. For "c[len]i" the first takes the c; the second reads the
    // name len, moves i from 1 to 6 and takes the type there.
    while (i < text.size()) {
        Parameter p{0, "", false};
        if (text[i] == '[') {
            size_t close = text.find(']', i + 1);
            if (close == std::string::npos)
                throw ScriptError("parameter string \"" + text + "\": '[' without ']'");
            p.name = text.substr(i + 1, close - i - 1);
            if (p.name.empty())
                throw ScriptError("parameter string \"" + text + "\": empty parameter name");
            p.optional = true;
            i = close + 1;
            // Without this test the type check would meet the closing zero of the text and
            // complain of an unknown type instead of a missing one.
            if (i == text.size())
                throw ScriptError("parameter string \"" + text + "\": name '" + p.name + "' has no type");
        }
        if (!IsTypeLetter(text[i]))
            throw ScriptError("parameter string \"" + text + "\": unknown type '" + std::string(1, text[i]) + "'");
        p.type = text[i];
        ++i;
        // Names that differ only in case count as the same, because MatchArguments could not tell
        // them apart. Unnamed parameters may repeat freely.
        for (const Parameter& q : result) {
            if (!p.name.empty() && SameName(q.name, p.name))
                throw ScriptError("parameter string \"" + text + "\": name '" + p.name + "' used twice");
        }
        result.push_back(p);
    }
    return result;
}

std::vector<AVSValue> MatchArguments(const char* function_name, const std::vector<Parameter>& params,
                                     const std::vector<AVSValue>& positional,
                                     const std::vector<NamedArgument>& named) {
    const std::string fn = function_name ? function_name : "";
    // Has to come before the placing loop, which writes to args at each positional index.
    if (positional.size() > params.size())
        throw ScriptError(fn + ": too many arguments (" + std::to_string(positional.size()) + " given, at most " +
                          std::to_string(params.size()) + ")");

    std::vector<AVSValue> args(params.size());
    std::vector<bool> given(params.size(), false);
    for (size_t i = 0; i < positional.size(); ++i) {
        args[i] = positional[i];
        // An undefined positional value takes up its place but counts as not given, so an optional
        // parameter is left out and a required one is reported missing.
        given[i] = positional[i].Defined();
    }
    for (const NamedArgument& arg : named) {
        size_t index = params.size();
        // The loop needs no early exit, since ParseParameters lets no name occur twice.
        for (size_t i = 0; i < params.size(); ++i) {
            if (!params[i].name.empty() && SameName(params[i].name, arg.name)) index = i;
        }
        if (index == params.size())
            throw ScriptError(fn + ": no parameter named '" + arg.name + "'");
        // A place taken by position is refused even if its value is undefined: with "c[a]i", a
        // clip and an undefined value, a=3 has index 1, below 2. Among named arguments only a
        // defined value blocks a repeat.
        if (given[index] || (index < positional.size()))
            throw ScriptError(fn + ": argument '" + params[index].name + "' given twice");
        args[index] = arg.value;
        given[index] = arg.value.Defined();
    }
    for (size_t i = 0; i < params.size(); ++i) {
        if (!given[i]) {
            if (!params[i].optional)
                throw ScriptError(fn + ": " + Describe(params[i], i) + " (" + KindName(params[i].type) +
                                  ") is missing");
            continue;
        }
        // Only given values get here, so an undefined value for an optional parameter is not held
        // against its kind.
        if (!Fits(params[i].type, args[i]))
            throw ScriptError(fn + ": " + Describe(params[i], i) + " must be " + KindName(params[i].type));
    }
    return args;
}
