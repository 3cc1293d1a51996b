/*
 * Table-driven tests for the two steps that turn a call into an argument array. ParseParameters
 * reads a parameter string into a list of Parameter, and MatchArguments lays positional and named
 * arguments over that list to give one value per parameter, in parameter order. Refusals from both
 * arrive as ScriptError. The matching tests also compare clip counts, because a matched array
 * holds references to the clips passed in.
 */
#include "host/argument_matcher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/frame_buffer.h"
#include "host/memory_clip.h"
#include "host/script_error.h"

namespace {

// Flattens a parsed list to one comparable string: type letter, "?" if optional, ":name" if named,
// joined by commas. For example "c[param1]s" parses to "c,s?:param1".
std::string Describe(const std::vector<Parameter>& params) {
    std::string out;
    for (const Parameter& p : params) {
        if (!out.empty()) out += ",";
        out += std::string(1, p.type) + (p.optional ? "?" : "") + (p.name.empty() ? "" : ":" + p.name);
    }
    return out;
}

struct ParseCase {
    const char* params;
    const char* parsed;  // null: must be refused
};

TEST(ParseParameters, Table) {
    const std::vector<ParseCase> cases = {
        {"", ""},
        {"c", "c"},
        {"c[param1]s[param2]i[param3]i", "c,s?:param1,i?:param2,i?:param3"},
        {"csifb", "c,s,i,f,b"},
        {"[x]f[Flag]b", "f?:x,b?:Flag"},
        {"cx", nullptr},          // unknown type letter
        {"c[name", nullptr},      // unclosed bracket
        {"c[]i", nullptr},        // empty name
        {"c[name]", nullptr},     // name without a type
        {"c[a]i[A]s", nullptr},   // the same name twice (names ignore case)
        {"c*", nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.params);
        // Only a null pointer selects the refusal branch. The empty string in the first row is a
        // real expectation: no parameters at all.
        if (c.parsed) {
            EXPECT_EQ(Describe(ParseParameters(c.params)), c.parsed);
        } else {
            EXPECT_THROW(ParseParameters(c.params), ScriptError);
        }
    }
}

// A clip to pass around; it is never asked for anything.
PClip SomeClip() {
    // Allocated with new because the PClip returned here takes the first reference, and the clip
    // goes away with the last one.
    return new MemoryClip(VideoInfo{});
}

// One row per call. Exactly one of types and error is set, and a null types is what selects the
// refusal branch.
struct MatchCase {
    const char* label;
    const char* params;
    std::vector<AVSValue> positional;
    std::vector<NamedArgument> named;
    const char* types;  // Type() of every resulting value, or null when refused
    const char* error;  // a piece of the message when refused
};

TEST(MatchArguments, Table) {
    // One required clip and three optional parameters, so a clip alone matches as "cvvv", where v
    // is the type letter of an undefined value.
    const char* vantrice = "c[param1]s[param2]i[param3]i";
    // Counted before the table exists, because the rows hold clips themselves. The inner block
    // destroys them before the count is compared.
    const int clips_before = MemoryClip::LiveCount();
    {
        const std::vector<MatchCase> cases = {
            {"clip only", vantrice, {SomeClip()}, {}, "cvvv", nullptr},
            {"all positional", vantrice, {SomeClip(), "a", 1, 2}, {}, "csii", nullptr},
            {"named", vantrice, {SomeClip()}, {{"param3", 5}}, "cvvi", nullptr},
            {"named, any case", vantrice, {SomeClip()}, {{"PaRaM1", "x"}}, "csvv", nullptr},
            {"positional then named", vantrice, {SomeClip(), "a"}, {{"param3", 5}, {"param2", 4}}, "csii", nullptr},
            {"int for a float", "[f]f", {}, {{"f", 3}}, "i", nullptr},
            {"float for a float", "f", {2.5f}, {}, "f", nullptr},
            {"bool", "b", {true}, {}, "b", nullptr},
            {"undefined optional", vantrice, {SomeClip(), AVSValue()}, {}, "cvvv", nullptr},
            {"too many", vantrice, {SomeClip(), "a", 1, 2, 3}, {}, nullptr, "too many arguments"},
            {"too few", vantrice, {}, {}, nullptr, "missing"},
            {"required undefined", "c", {AVSValue()}, {}, nullptr, "missing"},
            {"unknown name", vantrice, {SomeClip()}, {{"param4", 1}}, nullptr, "no parameter named 'param4'"},
            {"name of an unnamed parameter", "ci", {}, {{"", 1}}, nullptr, "no parameter named"},
            {"named twice", vantrice, {SomeClip()}, {{"param2", 1}, {"param2", 2}}, nullptr, "given twice"},
            {"named and positional", vantrice, {SomeClip(), "a"}, {{"param1", "b"}}, nullptr, "given twice"},
            {"string for an int", vantrice, {SomeClip()}, {{"param2", "3"}}, nullptr, "'param2' must be an int"},
            {"float for an int", vantrice, {SomeClip(), "a", 1.5f}, {}, nullptr, "'param2' must be an int"},
            {"int for a string", vantrice, {SomeClip(), 7}, {}, nullptr, "'param1' must be a string"},
            {"int for a clip", vantrice, {7}, {}, nullptr, "argument 1 must be a clip"},
            {"int for a bool", "b", {1}, {}, nullptr, "must be a bool"},
            {"string for a float", "f", {"1.0"}, {}, nullptr, "must be a float"},
        };
        for (const MatchCase& c : cases) {
            SCOPED_TRACE(c.label);
            const std::vector<Parameter> params = ParseParameters(c.params);
            if (c.types) {
                std::vector<AVSValue> args = MatchArguments("fn", params, c.positional, c.named);
                std::string types;
                for (const AVSValue& v : args) types += v.Type();
                // Types are those of the values passed, not of the parameters: an int given for a
                // float parameter stays "i".
                EXPECT_EQ(types, c.types);
            } else {
                try {
                    MatchArguments("fn", params, c.positional, c.named);
                    // Records the failure without leaving the test, so the remaining rows still
                    // run.
                    ADD_FAILURE() << "accepted";
                } catch (const ScriptError& e) {
                    const std::string message = e.what();
                    // rfind with position 0 can match only at the start, so this checks that the
                    // message begins with the function's name.
                    EXPECT_EQ(message.rfind("fn: ", 0), 0u) << message;
                    EXPECT_NE(message.find(c.error), std::string::npos) << message;
                }
            }
        }
    }
    EXPECT_EQ(MemoryClip::LiveCount(), clips_before) << "matching leaked a clip";
}

// The names are given in the order param3, param1, param2, so values copied in call order would
// land in the wrong places.
TEST(MatchArguments, ValuesArriveInParameterOrder) {
    PClip clip = SomeClip();
    std::vector<AVSValue> args = MatchArguments("fn", ParseParameters("c[param1]s[param2]i[param3]i"), {clip},
                                                {{"param3", 30}, {"param1", "path"}, {"param2", 20}});
    // Stops the test here on a wrong size, since the lines below index up to args[3].
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0].AsClip().get(), clip.get());
    EXPECT_STREQ(args[1].AsString(), "path");
    EXPECT_EQ(args[2].AsInt(), 20);
    EXPECT_EQ(args[3].AsInt(), 30);
    // The temporary list that carried the clip into the call is gone by now, so it adds no
    // reference.
    EXPECT_EQ(clip->RefCount(), 2);  // ours and the matched array's
}

}  // namespace
