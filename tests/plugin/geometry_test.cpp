// Frames of unusual geometry: empty frames, and a frame n+1 laid out
// differently from frame n.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/plugin/plugin_test_support.h"

namespace {

const LumaFn kStripes = [](int line, int) { return line % 2 ? 255 : 0; };

class Geometry : public PluginTest {};

TEST_F(Geometry, EmptyFramesScoreZero) {
    struct Case {
        int row_size;
        int height;
    };
    for (const Case c : {Case{0, 16}, Case{8, 0}, Case{0, 0}}) {
        SCOPED_TRACE(std::to_string(c.row_size) + "x" + std::to_string(c.height));
        MemoryClip* source = new MemoryClip(Yuy2Info(c.row_size / 2, c.height));
        PClip input(source);
        source->AddFrame(HostFrame::Create(c.row_size, c.height));
        source->AddFrame(HostFrame::Create(c.row_size, c.height));
        PClip filter = Call(input, {{"param3", AVSValue(10)}});
        EXPECT_TRUE(filter->GetFrame(0, &env_));
        EXPECT_EQ(ReadFile("vantrice.txt"), LogLine(0, std::vector<int>(10, 0)));
        std::remove("vantrice.txt");
    }
}

struct NextFrameCase {
    const char* label;
    int row_size;
    int height;
    int alignment;
};

// Frame 0 is 64 bytes by 32 lines at pitch 64. Each frame 1 below differs
// in one respect; reading it with frame 0's geometry would read outside it
// or at the wrong places, so the pair gets no line, and no error.
TEST_F(Geometry, NextFrameOfOtherGeometryIsNotMeasured) {
    const std::vector<NextFrameCase> cases = {
        {"fewer lines", 64, 16, 64},
        {"odd height", 64, 31, 64},
        {"narrower row", 32, 32, 32},
        {"row not a multiple of 4", 62, 32, 2},
        {"wider pitch", 64, 32, 128},
        {"empty", 0, 0, 64},
    };
    for (const NextFrameCase& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryClip* source = new MemoryClip(Yuy2Info(32, 32));
        PClip input(source);
        PVideoFrame made = MakeFrame(64, 32, kStripes);
        const VideoFrame* first = made.get();
        source->AddFrame(std::move(made));
        source->AddFrame(MakeFrame(c.row_size, c.height, kStripes, c.alignment));
        ASSERT_EQ(first->GetPitch(), 64);
        PClip filter = Call(input, {{"param3", AVSValue(10)}});
        PVideoFrame frame;
        EXPECT_NO_THROW(frame = filter->GetFrame(0, &env_));
        EXPECT_EQ(frame.get(), first);
        EXPECT_EQ(source->FrameRequests(), (std::vector<int>{0, 1}));
        EXPECT_FALSE(FileExists("vantrice.txt"));
    }
}

TEST_F(Geometry, MatchingPairsAroundAMismatchAreStillMeasured) {
    MemoryClip* source = new MemoryClip(Yuy2Info(4, 32));
    PClip input(source);
    source->AddFrame(MakeFrame(8, 32, kStripes));
    source->AddFrame(MakeFrame(8, 16, kStripes));
    source->AddFrame(MakeFrame(8, 16, kStripes));
    PClip filter = Call(input, {{"param3", AVSValue(0)}});
    filter->GetFrame(0, &env_);
    filter->GetFrame(1, &env_);
    // Alternating 0/255 lines woven in their own order: every reduced
    // difference 255, one scored line, 4 luma positions: 255*2*4*1000/128.
    EXPECT_EQ(ReadFile("vantrice.txt"), "     1    15937\r\n");
}

}  // namespace
