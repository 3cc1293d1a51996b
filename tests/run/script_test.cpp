// The script language: statements, comments, line ends, named arguments,
// the rules of `last`, and errors that name their line.
#include <gtest/gtest.h>

#include <string>

#include "host/environment.h"
#include "host/frame_buffer.h"
#include "host/memory_clip.h"
#include "host/script/script_evaluator.h"
#include "host/script/script_lexer.h"
#include "host/script/script_parser.h"
#include "host/script_error.h"

namespace {

// Blank(w): a one-frame YUY2 clip of width w. Width(c): its width.
// Sub(a, b): a - b. Kind(v): the type letter of any value, as a string.
AVSValue VANTRICE_CC_CDECL ApplyBlank(AVSValue args, void*, IScriptEnvironment*) {
    VideoInfo vi;
    // The w parameter is optional, so Blank() without it gets the default of 2 here.
    vi.width = args[0].AsInt(2);
    vi.height = 2;
    vi.pixel_type = VideoInfo::CS_YUY2;
    MemoryClip* clip = new MemoryClip(vi);
    // YUY2 takes two bytes a pixel, so a row is twice the width: Blank(4) makes rows of 8 bytes.
    // The samples are not filled in, since the tests look at the width alone.
    clip->AddFrame(PVideoFrame(HostFrame::Create(2 * vi.width, 2)));
    return AVSValue(clip);
}

AVSValue VANTRICE_CC_CDECL ApplyWidth(AVSValue args, void*, IScriptEnvironment*) {
    // A call without a clip has last put in as args[0] before it gets here, which is what the
    // Width() cases test.
    return AVSValue(args[0].AsClip()->GetVideoInfo().width);
}

AVSValue VANTRICE_CC_CDECL ApplySub(AVSValue args, void*, IScriptEnvironment*) {
    // Subtraction shows the order of its arguments: Sub(10, 3) is 7, but -7 if a and b were
    // swapped. This is how the cases with named arguments tell that each value reached its own
    // parameter.
    return AVSValue(args[0].AsInt() - args[1].AsInt());
}

AVSValue VANTRICE_CC_CDECL ApplyFail(AVSValue, void*, IScriptEnvironment* env) {
    env->ThrowError("Fail: %s", "boom");
    return AVSValue();  // not reached
}

AVSValue VANTRICE_CC_CDECL ApplyText(AVSValue args, void*, IScriptEnvironment*) {
    // The argument goes back as it came, so a script can assign a string that has passed through a
    // function call.
    return args[0];
}

// GoogleTest builds a new fixture for each test and each parameter, so functions, strings and
// variables of one script cannot leak into the next.
class ScriptTest : public ::testing::Test {
protected:
    ScriptTest() {
        // In these parameter strings a letter gives the type (i int, c clip, s string), and a name
        // in brackets makes the parameter optional and lets a script pass it by name. Width's clip
        // has no name and is required.
        env.AddFunction("Blank", "[w]i", ApplyBlank, nullptr);
        env.AddFunction("Width", "c", ApplyWidth, nullptr);
        env.AddFunction("Sub", "[a]i[b]i", ApplySub, nullptr);
        env.AddFunction("Fail", "", ApplyFail, nullptr);
        env.AddFunction("Text", "s", ApplyText, nullptr);
    }
    Environment env;
};

struct IntCase {
    const char* script;
    int x;  // the value the script leaves in x
};

// Taking both bases gives every case its own environment with the functions above, and the script
// to run through GetParam().
class ScriptValueTest : public ScriptTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(ScriptValueTest, LeavesExpectedValueInX) {
    ScriptEvaluator evaluator(env, "t.avs");
    evaluator.Run(GetParam().script);
    const AVSValue x = evaluator.Variable("x");
    // The kind is checked first and ends the test if wrong, so AsInt below is not asked of a clip,
    // a string or an undefined value.
    ASSERT_TRUE(x.IsInt()) << GetParam().script;
    EXPECT_EQ(x.AsInt(), GetParam().x) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Statements, ScriptValueTest,
    ::testing::Values(
        IntCase{"x = 7", 7},
        IntCase{"x = -5", -5},
        IntCase{"x = +3", 3},
        IntCase{"x = Sub(10, 3)", 7},
        IntCase{"x = Sub(a=10, b=3)", 7},
        IntCase{"x = Sub(b=3, a=10)", 7},
        IntCase{"x = Sub(10, b=4)", 6},
        IntCase{"x = Sub(B=4, A=10)", 6},                      // names ignore case
        IntCase{"x = sub(10, 3)", 7},                          // so do functions
        IntCase{"Blank(w=8)\nx = Width()", 8},                 // a call without a clip gets last
        IntCase{"Blank(w=8)\nx = Width", 8},                   // even without parentheses
        IntCase{"Blank(w=8)\nx = last.Width()", 8},
        IntCase{"Blank(4)\nBlank(6)\nx = Width()", 6},         // every unassigned clip becomes last
        IntCase{"Blank(4)\nc = Blank(6)\nx = Width()", 4},     // an assigned one does not
        IntCase{"a = Blank(4)\nb = Blank(6)\nx = a.Width()", 4},
        IntCase{"a = Blank(4)\nx = Width(a)", 4},
        IntCase{"A = Blank(4)\nx = Width(a)", 4},              // variables ignore case
        IntCase{"last = Blank(5)\nx = Width()", 5},
        IntCase{"Blank(4)\nLAST = Blank(9)\nx = Width()", 9},
        IntCase{"x = 1\nx = 2", 2},
        IntCase{"y = 3\nx = y", 3},
        IntCase{"# comment\nx = 4 # trailing comment", 4}));

// LF, CR LF and a lone CR each end a statement, and blank lines do no harm. A statement goes on
// over a line end if a backslash closes the first line, even with a comment after it, or opens the
// second.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, ScriptValueTest,
    ::testing::Values(
        IntCase{"Blank(3)\r\nx = Width()\r\n", 3},
        IntCase{"Blank(3)\r\n\r\n\r\nx = Width()", 3},
        IntCase{"Blank(3)\rx = Width()", 3},
        IntCase{"x = Sub(10, \\\n 4)", 6},
        IntCase{"x = Sub(10, \\ # note\r\n 4)", 6},
        IntCase{"x = Sub(10,\n\\ 4)", 6},
        IntCase{"\n\n  \t\nx = 1\n\n", 1}));

TEST_F(ScriptTest, LiteralsKeepTheirKinds) {
    ScriptEvaluator evaluator(env, "t.avs");
    // The leading dot in .25 and the capitals in FALSE are part of the test, and so is the #
    // inside the quotes, which must stay text and not start a comment.
    evaluator.Run("f = 1.5\ng = .25\nb = true\nc = FALSE\ns = \"a # b\"\ne = \"\"");
    EXPECT_TRUE(evaluator.Variable("f").IsFloat());
    EXPECT_FALSE(evaluator.Variable("f").IsInt());
    EXPECT_DOUBLE_EQ(evaluator.Variable("f").AsFloat(), 1.5);
    EXPECT_DOUBLE_EQ(evaluator.Variable("g").AsFloat(), 0.25);
    EXPECT_TRUE(evaluator.Variable("b").IsBool());
    EXPECT_TRUE(evaluator.Variable("b").AsBool());
    // The default passed here is true, so a variable that was undefined would give true and fail;
    // a false result has to come from the script.
    EXPECT_FALSE(evaluator.Variable("c").AsBool(true));
    EXPECT_STREQ(evaluator.Variable("s").AsString(), "a # b");
    ASSERT_TRUE(evaluator.Variable("e").IsString());
    EXPECT_STREQ(evaluator.Variable("e").AsString(), "");
}

TEST_F(ScriptTest, ScriptValueIsLastClip) {
    ScriptEvaluator evaluator(env, "t.avs");
    // The first statement is not assigned, so its clip becomes last. The clip of width 6 goes to c
    // and the 3 to x, neither of which touches last, so Run returns the clip of width 4.
    const AVSValue v = evaluator.Run("Blank(4)\nc = Blank(6)\nx = 3");
    ASSERT_TRUE(v.IsClip());
    EXPECT_EQ(v.AsClip()->GetVideoInfo().width, 4);
}

TEST_F(ScriptTest, ScriptWithoutClipGivesUndefinedValue) {
    ScriptEvaluator evaluator(env, "t.avs");
    EXPECT_FALSE(evaluator.Run("x = 3\n# nothing else").Defined());
}

// Strings reach functions as pointers that must outlive the statement.
TEST_F(ScriptTest, StringsLiveAsLongAsTheEnvironment) {
    // The bare pointer is held while a second evaluator runs on the same environment. Had the
    // first string's memory been given back, the longer text could overwrite it, and the
    // comparison at the end would show that.
    ScriptEvaluator evaluator(env, "t.avs");
    evaluator.Run("s = Text(\"kept\")\nt = Text(\"other\")");
    const char* kept = evaluator.Variable("s").AsString();
    ScriptEvaluator second(env, "u.avs");
    second.Run("u = Text(\"more text to reuse memory\")");
    EXPECT_STREQ(kept, "kept");
}

struct ErrorCase {
    const char* script;
    // It begins with the script name given to the evaluator and the line, counted from 1.
    const char* message;  // the whole message the script's error carries
};

class ScriptErrorTest : public ScriptTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ScriptErrorTest, RaisesMessageWithLine) {
    ScriptEvaluator evaluator(env, "t.avs");
    try {
        evaluator.Run(GetParam().script);
        // FAIL records the failure and returns; it does not throw, so the handler below sees
        // errors of the script alone.
        FAIL() << "no error for: " << GetParam().script;
    } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ScriptErrorTest,
    ::testing::Values(
        ErrorCase{"Blank(4)\n\nFoo()", "t.avs, line 3: there is no function named 'Foo'"},
        ErrorCase{"a=1\r\nb=2\r\nFoo()", "t.avs, line 3: there is no function named 'Foo'"},
        ErrorCase{"x = Sub(1,\\\n2)\nFoo()", "t.avs, line 3: there is no function named 'Foo'"},
        ErrorCase{"x = (", "t.avs, line 1: expected a value, found '('"},
        ErrorCase{"x = Sub(1, 2", "t.avs, line 1: expected ',' or ')' in the arguments of Sub, found the end of the line"},
        ErrorCase{"x = \"abc", "t.avs, line 1: string has no closing quote"},
        ErrorCase{"x = \"abc\ndef\"", "t.avs, line 1: string has no closing quote"},
        ErrorCase{"x = Width()", "t.avs, line 1: Width: needs a clip, and there is no clip yet to work on (last is not defined)"},
        ErrorCase{"x = last", "t.avs, line 1: last is not defined yet: no statement before this one made a clip"},
        ErrorCase{"x = 99999999999", "t.avs, line 1: integer 99999999999 is out of range"},
        ErrorCase{"x = 12abc", "t.avs, line 1: '12a...' is not a number"},
        ErrorCase{"x = y", "t.avs, line 1: 'y' is neither a variable nor a function"},
        ErrorCase{"x = Sub(a=1, 2)", "t.avs, line 1: Sub: a positional argument cannot follow a named one"},
        ErrorCase{"x = Sub(c=1)", "t.avs, line 1: Sub: no parameter named 'c'"},
        ErrorCase{"x = Sub(1, 2, 3)", "t.avs, line 1: Sub: too many arguments (3 given, at most 2)"},
        ErrorCase{"x = Sub(1, \"2\")", "t.avs, line 1: Sub: argument 'b' must be an int"},
        ErrorCase{"Blank(4) Blank(5)", "t.avs, line 1: expected the end of the line after the statement, found 'Blank'"},
        ErrorCase{"x = 1 @", "t.avs, line 1: unexpected character '@'"},
        ErrorCase{"\n\nFail()", "t.avs, line 3: Fail: boom"},
        ErrorCase{"true = 3", "t.avs, line 1: cannot assign to true"},
        ErrorCase{"x = Blank(4).", "t.avs, line 1: expected a function name after '.', found the end of the line"},
        ErrorCase{"x = 1 \\ 2", "t.avs, line 1: a backslash may only end or start a line"},
        ErrorCase{"x = -", "t.avs, line 1: '-' is not a number"}));

// Nesting that would exhaust the stack is refused, not followed; a chain
// of a hundred calls is fine.
TEST_F(ScriptTest, DeepNestingIsRefused) {
    // None of the parentheses is closed, so the text is also wrong at its end. The expected
    // message shows that the depth is refused before the parser gets that far.
    std::string deep = "x = ";
    for (int i = 0; i < 100000; ++i) deep += "Sub(";
    ScriptEvaluator evaluator(env, "t.avs");
    try {
        evaluator.Run(deep);
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), "t.avs, line 1: calls are nested too deeply");
    }
    std::string chain = "Blank(4)";
    // A dot call makes the object the first argument of the call, so this chain is a tree as deep
    // as the nested text above, though it has just one pair of parentheses. Which ScriptError
    // comes is left open; the point is that one comes and the stack holds.
    for (int i = 0; i < 100000; ++i) chain += ".Blank";
    EXPECT_THROW(evaluator.Run(chain), ScriptError);

    // The text has 101 nested calls, each taking 0 from the one inside it: Sub(Sub(1, 0), 0) and
    // so on, which leaves 1. It runs on the evaluator that has just failed twice, so an error must
    // not make it unusable.
    std::string fine = "x = Sub(";
    for (int i = 0; i < 100; ++i) fine += "Sub(";
    fine += "1";
    for (int i = 0; i < 100; ++i) fine += ", 0)";
    fine += ", 0)";
    evaluator.Run(fine);
    EXPECT_EQ(evaluator.Variable("x").AsInt(), 1);
}

TEST(ScriptLexerTest, CountsLinesAcrossLineEnds) {
    const std::vector<Token> tokens = Tokenize("a\r\nb\nc\rd", "t.avs");
    std::vector<int> lines;
    // The check picks out the names, so it does not depend on what other tokens the lexer gives
    // for line ends.
    for (const Token& t : tokens)
        if (t.kind == TokenKind::Identifier) lines.push_back(t.line);
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4}));
}

TEST(ScriptParserTest, DotCallPutsTheObjectFirst) {
    const std::vector<Statement> s = ParseScript("v = a.F(1, k=2).G", "t.avs");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].target, "v");
    // The last call is the outermost: the text means G(F(a, 1, k=2)), so the tree is read from G
    // inwards.
    const Expression& g = s[0].value;
    ASSERT_EQ(g.kind, Expression::Kind::Call);
    EXPECT_EQ(g.text, "G");
    // G is written without parentheses, yet it is a call, and its one argument is the whole of
    // a.F(1, k=2).
    ASSERT_EQ(g.args.size(), 1u);
    const Expression& f = g.args[0];
    EXPECT_EQ(f.text, "F");
    // The object a comes before the two written arguments, so the 1 moves to index 1 and k=2 to
    // index 2. The named one keeps its name in arg_name.
    ASSERT_EQ(f.args.size(), 3u);
    EXPECT_EQ(f.args[0].kind, Expression::Kind::Name);
    EXPECT_EQ(f.args[0].text, "a");
    EXPECT_EQ(f.args[1].integer, 1);
    EXPECT_EQ(f.args[2].arg_name, "k");
    EXPECT_EQ(f.args[2].integer, 2);
}

}  // namespace
