// The environment's interface slots, called as a plugin calls them: through
// an IScriptEnvironment pointer.
#include <cstdarg>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/environment.h"
#include "host/frame_buffer.h"
#include "host/memory_clip.h"
#include "host/pixel_type.h"
#include "host/script_error.h"

namespace {

// Reports its arguments as "kinds:values" through its result.
AVSValue Describe(AVSValue args, void*, IScriptEnvironment* env) {
    // Type letters come first, then the first three values, so this must be registered with three
    // parameters. Undefined values print as the defaults -1 and "-": a lone 7 gives "ivv:7,-1,-".
    std::string text;
    for (int i = 0; i < args.ArraySize(); ++i) text += args[i].Type();
    text += ":" + std::to_string(args[0].AsInt(-1)) + "," + std::to_string(args[1].AsInt(-1)) + "," +
            (args[2].AsString("-"));
    // text dies on return, so the result has to point at a copy that the environment keeps.
    return AVSValue(env->SaveString(text.c_str()));
}

// Wraps the variadic arguments in a va_list, because VSprintf takes the address of one. The list
// has to stay open until VSprintf returns.
char* Formatted(IScriptEnvironment* env, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    char* text = env->VSprintf(fmt, &args);
    va_end(args);
    return text;
}

TEST(EnvironmentSlots, StringsAreSavedAndFormatted) {
    Environment host;
    IScriptEnvironment* env = &host;
    EXPECT_STREQ(env->SaveString("abcdef"), "abcdef");
    EXPECT_STREQ(env->SaveString("abcdef", 3), "abc");
    EXPECT_STREQ(env->SaveString("ab", 10), "ab") << "a length past the end stops at the end";
    // A null pointer is saved as an empty string, so the caller still gets something readable.
    EXPECT_STREQ(env->SaveString(nullptr), "");
    const char* kept = env->Sprintf("%s %d%%", "frame", 42);
    EXPECT_STREQ(kept, "frame 42%");
    EXPECT_STREQ(Formatted(env, "%05.1f|%c", 3.14159, 'x'), "003.1|x");
    EXPECT_STREQ(kept, "frame 42%") << "a later string moved an earlier one";
    EXPECT_EQ(env->GetCPUFlags(), 0);
}

TEST(EnvironmentSlots, InvokeTakesPositionalThenNamedArguments) {
    Environment host;
    IScriptEnvironment* env = &host;
    // One required int, then an optional int b and an optional string c.
    env->AddFunction("Describe", "i[b]i[c]s", Describe, nullptr);
    EXPECT_TRUE(env->FunctionExists("describe"));
    EXPECT_FALSE(env->FunctionExists("nothing"));
    EXPECT_FALSE(env->FunctionExists(nullptr));

    // A value that is not an array counts as a list of one argument.
    EXPECT_STREQ(env->Invoke("describe", AVSValue(7)).AsString(), "ivv:7,-1,-");
    const AVSValue values[3] = {AVSValue(1), AVSValue("text"), AVSValue(2)};
    // Runs parallel to values, with null marking a positional argument. So 1 fills the first
    // parameter, "text" goes to c and 2 to b, which Describe reports as "iis:1,2,text".
    const char* names[3] = {nullptr, "c", "b"};
    EXPECT_STREQ(env->Invoke("Describe", AVSValue(values, 3), names).AsString(), "iis:1,2,text");
    EXPECT_THROW(env->Invoke("nothing", AVSValue(values, 0)), ScriptError);
    const char* mixed[2] = {"b", nullptr};
    EXPECT_THROW(env->Invoke("describe", AVSValue(values, 2), mixed), ScriptError);
}

TEST(EnvironmentSlots, VariablesLiveInContextsAndGlobally) {
    Environment host;
    IScriptEnvironment* env = &host;
    // Reading a variable that was never set gives an undefined value, not an error.
    EXPECT_FALSE(env->GetVar("x").Defined());
    // SetVar returns true when it creates the variable and false when it overwrites one.
    EXPECT_TRUE(env->SetVar("x", AVSValue(1)));
    EXPECT_FALSE(env->SetVar("X", AVSValue(2))) << "names are case-insensitive";
    EXPECT_EQ(env->GetVar("x").AsInt(), 2);
    env->PushContext();
    // True again: the pushed context has no x of its own yet, so this creates one and leaves the
    // outer 2 alone.
    EXPECT_TRUE(env->SetVar("x", AVSValue(3)));
    EXPECT_TRUE(env->SetGlobalVar("g", AVSValue(4)));
    EXPECT_EQ(env->GetVar("x").AsInt(), 3);
    EXPECT_EQ(env->GetVar("g").AsInt(), 4);
    env->PopContext();
    EXPECT_EQ(env->GetVar("x").AsInt(), 2);
    // Set while the inner context was open, the global outlives it.
    EXPECT_EQ(env->GetVar("g").AsInt(), 4);
    // The one pushed context is already gone, and the outermost one cannot be popped.
    EXPECT_THROW(env->PopContext(), ScriptError);

    PClip clip = new MemoryClip(VideoInfo{});
    env->SetVar("clip", AVSValue(clip));
    // One reference is ours and one the variable's. Overwriting the variable below must give the
    // second one back.
    EXPECT_EQ(clip->RefCount(), 2);
    env->SetVar("clip", AVSValue(0));
    EXPECT_EQ(clip->RefCount(), 1);
}

// The clip's format and requested alignment, then the row size and pitch expected in bytes. YUY2
// takes two bytes a pixel, so width 359 gives a row of 718, and alignment 16 rounds that up to a
// pitch of 720. An alignment of 12 acts as 8, so a row of 6 gets pitch 8.
struct NewFrameCase {
    const char* label;
    unsigned char pixel_type;
    int width, height, align;
    int row_size, pitch;
};

TEST(EnvironmentSlots, NewVideoFrameHasTheClipsLayout) {
    Environment host;
    IScriptEnvironment* env = &host;
    const std::vector<NewFrameCase> cases = {
        {"YUY2", VideoInfo::CS_YUY2, 359, 4, 16, 718, 720},
        {"RGB32", VideoInfo::CS_BGR32, 3, 2, 8, 12, 16},
        {"RGB24", VideoInfo::CS_BGR24, 5, 2, 8, 15, 16},
        {"YV12", kPixelTypeYV12, 10, 6, 8, 10, 16},
        {"alignment not a power of two: 8", VideoInfo::CS_YUY2, 3, 1, 12, 6, 8},
    };
    for (const NewFrameCase& c : cases) {
        SCOPED_TRACE(c.label);
        VideoInfo vi;
        vi.width = c.width;
        vi.height = c.height;
        vi.pixel_type = c.pixel_type;
        PVideoFrame frame = env->NewVideoFrame(vi, c.align);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetRowSize(), c.row_size);
        EXPECT_EQ(frame->GetPitch(), c.pitch);
        EXPECT_EQ(frame->GetHeight(), c.height);
        EXPECT_EQ(frame->RefCount(), 1);
        // Only YV12 has separate chroma planes, with rows half as wide. The packed formats report
        // 0 for them.
        EXPECT_EQ(HostFrame::Of(frame).GetRowSize(HostFrame::PLANAR_U), IsYV12(vi) ? c.width / 2 : 0);
    }
    VideoInfo unknown;
    unknown.width = 4;
    unknown.height = 4;
    // The pixel type was left at its default, which gives no layout to build a frame from.
    EXPECT_THROW(env->NewVideoFrame(unknown), ScriptError);
    VideoInfo huge = unknown;
    huge.pixel_type = VideoInfo::CS_BGR32;
    // At four bytes a pixel the row size alone no longer fits in an int, so the call must refuse
    // before allocating.
    huge.width = 0x7fffffff;
    EXPECT_THROW(env->NewVideoFrame(huge), ScriptError);
}

TEST(EnvironmentSlots, MakeWritableCopiesASharedFrameOnly) {
    Environment host;
    IScriptEnvironment* env = &host;
    VideoInfo vi;
    vi.width = 4;
    vi.height = 2;
    vi.pixel_type = VideoInfo::CS_YUY2;
    PVideoFrame only = env->NewVideoFrame(vi);
    HostFrame::Of(only).GetWritePtr()[3] = 9;
    const VideoFrame* before = only.get();
    // The frame and its buffer have a single holder, so nothing is copied and the pointer stays
    // the same.
    EXPECT_FALSE(env->MakeWritable(&only));
    EXPECT_EQ(only.get(), before);

    PVideoFrame shared = only;
    // Now two references share one frame. The copy replaces only the handle passed in, so the
    // other drops back to one reference.
    EXPECT_TRUE(env->MakeWritable(&shared));
    EXPECT_NE(shared.get(), before);
    EXPECT_EQ(shared->GetReadPtr()[3], 9);
    EXPECT_EQ(only->RefCount(), 1);

    // Starts two bytes into the first row, so the 9 at byte 3 of the parent is byte 1 of the
    // window.
    PVideoFrame window = env->Subframe(only, 2, only->GetPitch(), 4, 1);
    EXPECT_EQ(only->GetFrameBuffer()->refcount, 2);
    EXPECT_TRUE(env->MakeWritable(&window)) << "a window shares its buffer";
    EXPECT_EQ(window->GetReadPtr()[1], 9);
    // The window moved to a buffer of its own and let go of the parent's.
    EXPECT_EQ(only->GetFrameBuffer()->refcount, 1);
}

TEST(EnvironmentSlots, BitBltCopiesRowsAndSubframeStaysInside) {
    Environment host;
    IScriptEnvironment* env = &host;
    // Rows of three bytes at pitch 4. The zeros are padding and must not reach the destination,
    // whose pitch is 3.
    const unsigned char src[12] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    unsigned char dst[9] = {};
    env->BitBlt(dst, 3, src, 4, 3, 3);
    EXPECT_EQ(std::vector<unsigned char>(dst, dst + 9), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    env->BitBlt(dst, 3, src, 4, 0, 3);  // nothing to copy
    // A null destination is ignored even with a real size.
    env->BitBlt(nullptr, 3, src, 4, 3, 3);

    PVideoFrame frame = HostFrame::Create(8, 4, 8);
    // The buffer holds 32 bytes. Three rows from offset 8 end exactly at 32, while the four rows
    // tried below would end at 40.
    PVideoFrame inside = env->Subframe(frame, 8, 8, 4, 3);
    EXPECT_EQ(inside->GetReadPtr(), frame->GetReadPtr() + 8);
    EXPECT_THROW(env->Subframe(frame, 8, 8, 8, 4), ScriptError);
    EXPECT_THROW(env->Subframe(PVideoFrame(), 0, 8, 8, 1), ScriptError);
    EXPECT_EQ(frame->GetFrameBuffer()->refcount, 2);  // frame and inside
}

// Global because the callback is a plain function. The test clears it first so that a repeated run
// starts empty.
std::vector<std::string> exits;

void NoteExit(void* user_data, IScriptEnvironment* env) {
    exits.push_back(static_cast<const char*>(user_data));
    EXPECT_NE(env, nullptr);
}

TEST(EnvironmentSlots, AtExitRunsLastFirstAndCheckVersionRefusesLaterVersions) {
    exits.clear();
    {
        Environment host;
        IScriptEnvironment* env = &host;
        // Static, so the text is still there when the environment's destructor hands it to
        // NoteExit, and not const because user_data is a plain void pointer.
        static char first[] = "first", second[] = "second";
        env->AtExit(NoteExit, first);
        env->AtExit(NoteExit, second);
        // A null callback is accepted and leaves no trace in the exit order.
        env->AtExit(nullptr, nullptr);
        EXPECT_NO_THROW(env->CheckVersion());
        EXPECT_NO_THROW(env->CheckVersion(1));
        EXPECT_THROW(env->CheckVersion(2), ScriptError);
        // Nothing runs at registration. The callbacks wait for the environment to be destroyed at
        // the end of this block.
        EXPECT_TRUE(exits.empty());
    }
    EXPECT_EQ(exits, (std::vector<std::string>{"second", "first"}));
}

}  // namespace
