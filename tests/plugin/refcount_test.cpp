// Counted references around the apply function.
#include <string>

#include <gtest/gtest.h>

#include "host/script_error.h"
#include "tests/plugin/plugin_test_support.h"

namespace {

// Equal luma everywhere makes both sides of each comparison equal, so the scores are 0 in any
// weave.
const LumaFn kGrey = [](int, int) { return 128; };

class References : public PluginTest {};

TEST_F(References, AcceptedClipGainsOneReferenceAndTheFilterHasOne) {
    MemoryClip* source = MakeClip(8, 16, {kGrey, kGrey});
    PClip input(source);
    std::vector<AVSValue> args = {AVSValue(input)};
    // Taken once args holds its own reference, so the rise by 1 after the call is the filter's
    // alone.
    const int before = source->RefCount();
    // The function is called directly, past the matcher, with the arguments as an array value and
    // a null user data pointer, as registered.
    AVSValue result = Apply()(AVSValue(args.data(), 1), nullptr, &env_);
    ASSERT_TRUE(result.IsClip());
    EXPECT_EQ(source->RefCount(), before + 1);
    EXPECT_EQ(result.AsClip()->RefCount(), 2);  // the value's and the temporary PClip's
    // The temporary PClip is gone at the end of this statement; the bare pointer stays valid only
    // as long as result holds the filter.
    IClip* filter = result.AsClip().get();
    EXPECT_EQ(filter->RefCount(), 1);
    EXPECT_NE(filter, static_cast<IClip*>(source));
    result = AVSValue();
    EXPECT_EQ(source->RefCount(), before);  // the filter is gone and let go of its input
}

TEST_F(References, RefusedClipKeepsItsCountAndNoFilterRemains) {
    VideoInfo vi = Yuy2Info(4, 16);
    vi.pixel_type = VideoInfo::CS_BGR32;
    MemoryClip* source = new MemoryClip(vi);
    PClip input(source);
    // Four pixels of 4 bytes make the row of 16 bytes.
    source->AddFrame(HostFrame::Create(16, 16));
    source->AddFrame(HostFrame::Create(16, 16));
    std::vector<AVSValue> args = {AVSValue(input)};
    const int before = source->RefCount();
    // The message is checked as well as the throw, hence the try block; FAIL is reached only if
    // the call returns.
    try {
        Apply()(AVSValue(args.data(), 1), nullptr, &env_);
        FAIL() << "a BGR32 clip was accepted";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "vantrice: YUY2 data only (no RGB); use ConvertToYUY2");
    }
    EXPECT_EQ(source->RefCount(), before);
}

TEST_F(References, TwoCallsOverOneClipMakeTwoIndependentFilters) {
    MemoryClip* source = MakeClip(8, 16, {kGrey, kGrey, kGrey});
    PClip input(source);
    const int before = source->RefCount();
    PClip first = Call(input, {{"param1", AVSValue("one.txt")}, {"param3", AVSValue(0)}});
    PClip second = Call(input, {{"param1", AVSValue("two.txt")}, {"param3", AVSValue(10)}});
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(source->RefCount(), before + 2);
    EXPECT_EQ(first->RefCount(), 1);
    EXPECT_EQ(second->RefCount(), 1);

    // param3=0 logs a single column and 10 logs all ten, and separate file names keep the two logs
    // apart. Frame 1 is the first one asked of this filter, so its log starts at that number.
    first->GetFrame(1, &env_);
    second->GetFrame(0, &env_);
    EXPECT_EQ(ReadFile("one.txt"), "     1        0\r\n");
    EXPECT_EQ(ReadFile("two.txt"), LogLine(0, std::vector<int>(10, 0)));

    first = PClip();
    EXPECT_EQ(source->RefCount(), before + 1);
    EXPECT_EQ(second->GetVideoInfo().num_frames, 2);  // the survivor still works
    second = PClip();
    EXPECT_EQ(source->RefCount(), before);
}

TEST_F(References, RequestsKeepNoFrames) {
    MemoryClip* source = MakeClip(8, 16, {kGrey, kGrey, kGrey});
    PClip input(source);
    PClip filter = Call(input);
    // Counted once the clip and the filter exist, so the comparison at the end shows whether the
    // requests left new frames behind.
    const int frames = HostFrame::LiveCount();
    {
        PVideoFrame frame = filter->GetFrame(1, &env_);
        EXPECT_EQ(frame->RefCount(), 2);  // the clip's and ours; frame 2 was let go
        EXPECT_EQ(frame->GetFrameBuffer()->refcount, 1);
    }
    // The filter fetched frame 2 just as the neighbour of 1. A count of 2, for the clip and again,
    // shows that it was let go.
    PVideoFrame again = source->GetFrame(2, &env_);
    EXPECT_EQ(again->RefCount(), 2);
    EXPECT_EQ(again->GetFrameBuffer()->refcount, 1);
    EXPECT_EQ(HostFrame::LiveCount(), frames);
}

}  // namespace
