/*
 * Splits the input into a parameter string and argument lines, runs the parser and the matcher on
 * them, and tests the outcome against rules worked out again here. The name and kind comparisons
 * are this code's own, not the matcher's, so a mistake in one does not hide in the other. Control
 * runs one way: parse, build the argument lists, match, apply the requested fault, then check
 * counts, positions, names and kinds. A ScriptError from either call ends the run without a
 * problem, though the matcher's must begin with the function's name.
 */
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "host/argument_matcher.h"
#include "host/frame_buffer.h"
#include "host/memory_clip.h"
#include "host/script_error.h"

namespace {

// Starts with one empty line, so lines[0] exists even for an empty input. A final newline leaves
// an empty last line, which the argument loop skips.
std::vector<std::string> Lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(static_cast<char>(data[i]));
    }
    return lines;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool Fits(char type, const AVSValue& v) {
    switch (type) {
        case 'c': return v.IsClip();
        case 's': return v.IsString();
        case 'i': return v.IsInt();
        case 'f': return v.IsFloat();
        case 'b': return v.IsBool();
        default: return false;
    }
}

// Same value: the same kind and contents (clips and strings by identity,
// as the matcher must pass them on, not copy them).
bool SameValue(const AVSValue& a, const AVSValue& b) {
    // The kinds are compared first, so an int that had been turned into an equal float on the way
    // would count as changed.
    if (a.Type() != b.Type()) return false;
    switch (a.Type()) {
        case 'c': return a.AsClip().get() == b.AsClip().get();
        case 's': return a.AsString() == b.AsString();
        case 'i': return a.AsInt() == b.AsInt();
        case 'f': return a.AsFloat() == b.AsFloat();
        case 'b': return a.AsBool() == b.AsBool();
        default: return true;
    }
}

}  // namespace

std::string FuzzParameters(const uint8_t* data, size_t size, InjectedFault fault) {
    const std::vector<std::string> lines = Lines(data, size);
    std::vector<Parameter> params;
    try {
        // The parser sees a C string and stops at the first zero byte. The text counted below is
        // cut at the same place, or the two counts could differ.
        params = ParseParameters(lines[0].c_str());
    } catch (const ScriptError&) {
        return "";
    }
    const std::string text = lines[0].substr(0, lines[0].find('\0'));
    // Every accepted string is letters, each optionally after a [name].
    size_t letters = 0;
    // For "[a]ic" the bracket moves i to the ']', the step moves it on to 'i', and the count ends
    // at 2. The jump relies on the parser having accepted the string, which means that each name
    // is closed.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') i = text.find(']', i);
        else ++letters;
    }
    if (letters != params.size()) return "parameter count differs from the type letters in the string";
    for (const Parameter& p : params) {
        if (std::string("csifb").find(p.type) == std::string::npos) return "a parameter of an unknown type";
        if (p.optional != !p.name.empty()) return "a parameter is optional exactly when it has a name";
    }

    VideoInfo vi;
    vi.width = 2;
    vi.height = 2;
    vi.pixel_type = VideoInfo::CS_YUY2;
    PClip clip(new MemoryClip(vi));
    std::vector<AVSValue> positional;
    std::vector<NamedArgument> named;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        std::string name;
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            name = line.substr(0, eq);
            line = line.substr(eq + 1);
        }
        // An empty line, or a name with nothing after the '=', adds no argument at all; a 'v' adds
        // an undefined one.
        if (line.empty()) continue;
        const std::string rest = line.substr(1);
        AVSValue value;
        switch (line[0]) {
            case 'c': value = AVSValue(clip); break;
            // The pointer goes into lines, which outlives the values, and not into rest, which
            // ends with this turn. For "n=sab" the offset is 5 - 2 = 3, the start of "ab".
            case 's': value = AVSValue(lines[i].c_str() + (lines[i].size() - rest.size())); break;
            case 'i': value = AVSValue(static_cast<int>(std::strtol(rest.c_str(), nullptr, 10))); break;
            case 'f': value = AVSValue(std::strtod(rest.c_str(), nullptr)); break;
            // Any text after the letter means true, so "b0" is true and only a bare "b" is false.
            case 'b': value = AVSValue(!rest.empty()); break;
            default: break;  // undefined
        }
        if (eq == std::string::npos)
            positional.push_back(value);
        else
            named.push_back({name, value});
    }

    std::vector<AVSValue> args;
    try {
        args = MatchArguments("Fuzzed", params, positional, named);
    } catch (const ScriptError& e) {
        if (std::string(e.what()).rfind("Fuzzed: ", 0) != 0) return "a match error that does not name the function";
        return "";
    }
    // Each fault needs enough values to act on; with fewer, the result stays as it was matched.
    if (fault == InjectedFault::kArgumentLost && !args.empty()) args.back() = AVSValue();
    if (fault == InjectedFault::kArgumentsExchanged && args.size() >= 2) std::swap(args[0], args[1]);
    if (fault == InjectedFault::kValueMissing && !args.empty()) args.pop_back();
    // The two size checks come first because the loops below index args by parameter and by
    // positional argument.
    if (args.size() != params.size()) return "not one value per parameter";
    if (positional.size() > params.size()) return "more positional arguments than parameters were accepted";
    // An undefined value counts as left out, so only defined ones must turn up in their place. The
    // last loop judges whether the gap was allowed.
    for (size_t i = 0; i < positional.size(); ++i)
        if (positional[i].Defined() && !SameValue(args[i], positional[i])) return "a positional argument moved";
    for (const NamedArgument& n : named) {
        size_t index = params.size();
        for (size_t i = 0; i < params.size(); ++i)
            if (!params[i].name.empty() && SameName(params[i].name, n.name)) index = i;
        if (index == params.size()) return "an unknown name was accepted";
        if (n.value.Defined() && !SameValue(args[index], n.value))
            return "a named argument did not land on its parameter";
    }
    for (size_t i = 0; i < params.size(); ++i) {
        if (!args[i].Defined()) {
            if (!params[i].optional) return "a required parameter was left out";
        } else if (!Fits(params[i].type, args[i])) {
            return "a value of the wrong kind was accepted";
        }
    }
    return "";
}
