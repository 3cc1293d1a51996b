/*
 * Tests the environment's own methods: registering functions, finding and applying them,
 * formatting errors, saving strings and loading plugins. Apply looks a name up, matches the
 * arguments against the registered parameter string and then calls the function with the array and
 * its user_data. The small apply functions here report what they received through their result or
 * by throwing. Failures are compared as text through MessageOf, which expects a ScriptError.
 */
#include "host/environment.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/memory_clip.h"
#include "host/script_error.h"

namespace {

// Runs f and returns the text of its ScriptError, or "(no error)" if it finishes. Another
// exception type passes through and fails the test, so the checks cover the type as well as the
// text.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ScriptError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(Environment, ThrowErrorFormatsLikePrintf) {
    Environment env;
    EXPECT_EQ(MessageOf([&] { env.ThrowError("plain text"); }), "plain text");
    EXPECT_EQ(MessageOf([&] { env.ThrowError("%s: %d%% of %05.1f", "load", 42, 3.14159); }), "load: 42% of 003.1");
    EXPECT_EQ(MessageOf([&] { env.ThrowError(""); }), "");
    // Long enough to show that the message is not cut to a small fixed buffer.
    const std::string long_text(5000, 'x');
    EXPECT_EQ(MessageOf([&] { env.ThrowError("%s!", long_text.c_str()); }), long_text + "!");
}

// An apply function that reports what it was given through its result.
AVSValue Echo(AVSValue args, void* user_data, IScriptEnvironment*) {
    static std::string seen;  // the result points at it
    // Overwritten by the next call, so a result must be read before Echo runs again. The text is
    // the count, the type letters and the user data, such as "2:iv:data".
    seen = std::to_string(args.ArraySize()) + ":";
    for (int i = 0; i < args.ArraySize(); ++i) seen += args[i].Type();
    seen += user_data ? ":" + std::string(static_cast<const char*>(user_data)) : ":null";
    return AVSValue(seen.c_str());
}

AVSValue Other(AVSValue, void*, IScriptEnvironment*) {
    return AVSValue("other");
}

// Throws the interface's own exception class directly instead of going through ThrowError.
// MessageOf must still see a ScriptError, so Apply has to translate it.
AVSValue ThrowItself(AVSValue, void*, IScriptEnvironment*) {
    throw AvisynthError("thrown by the plugin");
}

AVSValue Refuse(AVSValue args, void*, IScriptEnvironment* env) {
    env->ThrowError("refused %d", args[0].AsInt());
    return AVSValue();  // not reached
}

TEST(Environment, RegistryIsCaseInsensitiveAndTheLatestWins) {
    Environment env;
    static char data[] = "data";
    env.AddFunction("Echo", "i[b]s", Echo, data);
    const RegisteredFunction* f = env.FindFunction("eCHO");
    ASSERT_NE(f, nullptr);
    // The lookup ignores case, but the name keeps the spelling it was registered with.
    EXPECT_EQ(f->name, "Echo");
    EXPECT_EQ(f->params_text, "i[b]s");
    EXPECT_EQ(f->params.size(), 2u);
    EXPECT_EQ(f->user_data, data);
    // A prefix of a registered name does not match.
    EXPECT_EQ(env.FindFunction("Ech"), nullptr);
    // One argument was given, yet the function sees two: the optional b arrives as an undefined
    // value.
    EXPECT_STREQ(env.Apply("echo", {AVSValue(1)}).AsString(), "2:iv:data");
    // Differs only in case, so it takes over the earlier name, with a new parameter string as
    // well.
    env.AddFunction("ECHO", "", Other, nullptr);
    EXPECT_STREQ(env.Apply("Echo", {}).AsString(), "other");
}

TEST(Environment, ApplyMatchesThenCalls) {
    Environment env;
    env.AddFunction("echo", "c[n]i[f]f", Echo, nullptr);
    PClip clip = new MemoryClip(VideoInfo{});
    // The skipped n arrives undefined, and the int given for the float f stays an int, hence
    // "cvi".
    EXPECT_STREQ(env.Apply("echo", {AVSValue(clip)}, {{"f", AVSValue(2)}}).AsString(), "3:cvi:null");
    EXPECT_EQ(MessageOf([&] { env.Apply("echo", {AVSValue(1)}); }), "echo: argument 1 must be a clip");
    EXPECT_EQ(MessageOf([&] { env.Apply("nothing", {}); }), "there is no function named 'nothing'");
    env.AddFunction("refuse", "i", Refuse, nullptr);
    EXPECT_EQ(MessageOf([&] { env.Apply("refuse", {AVSValue(7)}); }), "refused 7");
    env.AddFunction("throws", "c", ThrowItself, nullptr);
    EXPECT_EQ(MessageOf([&] { env.Apply("throws", {AVSValue(clip)}); }), "thrown by the plugin");
    // Covers the call that threw as well as the one that returned: both argument arrays must have
    // let go of the clip.
    EXPECT_EQ(clip->RefCount(), 1) << "a matched argument kept the clip";
}

TEST(Environment, AddFunctionRefusesMalformedRegistrations) {
    Environment env;
    EXPECT_THROW(env.AddFunction("bad", "c[x", Echo, nullptr), ScriptError);
    EXPECT_THROW(env.AddFunction("", "c", Echo, nullptr), ScriptError);
    EXPECT_THROW(env.AddFunction("none", "c", nullptr, nullptr), ScriptError);
    // A refused registration leaves nothing behind under its name.
    EXPECT_EQ(env.FindFunction("bad"), nullptr);
}

TEST(Environment, SavedStringsLiveAsLongAsTheEnvironment) {
    Environment env;
    const char* first = env.SaveString("first");
    std::vector<const char*> more;
    // Many later strings, so that storage which moves its contents as it grows would break the
    // first pointer.
    for (int i = 0; i < 1000; ++i) more.push_back(env.SaveString(std::to_string(i)));
    EXPECT_STREQ(first, "first");
    EXPECT_STREQ(more[999], "999");
    // The view ends before the literal does, so the copy must go by its length and not look for a
    // terminator.
    EXPECT_STREQ(env.SaveString(std::string_view("abcdef", 3)), "abc");
}

TEST(Environment, LoadPluginReportsWhatWentWrong) {
    Environment env;
    const std::string missing = MessageOf([&] { env.LoadPlugin("/nonexistent/libnothing.so"); });
    EXPECT_NE(missing.find("cannot load plugin \"/nonexistent/libnothing.so\""), std::string::npos) << missing;
    // This file does load, so the error has to come from the entry point lookup, and it must still
    // name the library.
    const std::string no_entry = MessageOf([&] { env.LoadPlugin(NO_ENTRY_POINT_LIBRARY); });
    EXPECT_NE(no_entry.find("has no entry point AvisynthPluginInit"), std::string::npos) << no_entry;
    EXPECT_NE(no_entry.find(NO_ENTRY_POINT_LIBRARY), std::string::npos) << no_entry;
}

TEST(Environment, LoadPluginRunsTheEntryPoint) {
    Environment env;
    env.LoadPlugin(VANTRICE_PLUGIN_PATH);
    // The plugin registers its function while LoadPlugin runs, so it can be found as soon as the
    // call returns.
    EXPECT_NE(env.FindFunction("vantrice"), nullptr);
}

}  // namespace
