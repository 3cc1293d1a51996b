// The four refusals, when each is raised and what a refused request has done.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/pixel_type.h"
#include "host/script_error.h"
#include "tests/plugin/plugin_test_support.h"

namespace {

// The refusals are compared as whole strings, so any change of wording in the filter has to be
// made here as well.
const char* kYuy2Only = "vantrice: YUY2 data only (no RGB); use ConvertToYUY2";
const char* kTwoFrames = "vantrice: more than 2 frames are required";
const char* kWidth = "vantrice: width must be a multiple of 2; use Crop";
const char* kHeight = "vantrice: height must be a multiple of 2; use Crop";

// With every pixel alike no weave shows a difference, so an accepted request logs a score of 0.
const LumaFn kGrey = [](int, int) { return 100; };

class Messages : public PluginTest {
protected:
    // The message of the ScriptError `f` raises, or nothing.
    template <typename F>
    std::optional<std::string> ErrorOf(F f) {
        // Only a ScriptError is turned into a message; an exception of another type leaves the
        // function and fails the test.
        try {
            f();
        } catch (const ScriptError& e) {
            return std::string(e.what());
        }
        return std::nullopt;
    }
};

struct ConstructionCase {
    const char* label;
    int pixel_type;
    int frames;
    const char* message;  // null: accepted
};

TEST_F(Messages, ConstructionRefusals) {
    const std::vector<ConstructionCase> cases = {
        {"BGR32, 5 frames", VideoInfo::CS_BGR32, 5, kYuy2Only},
        {"the host's YV12, 3 frames", kPixelTypeYV12, 3, kYuy2Only},
        {"YUY2, 1 frame", VideoInfo::CS_YUY2, 1, kTwoFrames},
        {"YUY2, no frame", VideoInfo::CS_YUY2, 0, kTwoFrames},
        {"BGR24, 1 frame: both fail, pixel type first", VideoInfo::CS_BGR24, 1, kYuy2Only},
        {"YUY2, 2 frames", VideoInfo::CS_YUY2, 2, nullptr},
    };
    for (const ConstructionCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts from a sound YUY2 description and replaces only the pixel type, so size cannot be
        // the cause of a refusal.
        VideoInfo vi = Yuy2Info(8, 16);
        vi.pixel_type = static_cast<unsigned char>(c.pixel_type);
        MemoryClip* source = new MemoryClip(vi);
        PClip input(source);
        for (int i = 0; i < c.frames; ++i) source->AddFrame(HostFrame::Create(16, 16));
        PClip filter;
        // `filter` is captured by reference and assigned only if the call returns, so after a
        // refusal it is still empty.
        auto error = ErrorOf([&] { filter = Call(input); });
        if (c.message) {
            EXPECT_EQ(error, std::string(c.message));
            EXPECT_FALSE(filter);
            // Only `input` still holds the clip: a refused construction must give back the
            // reference it took.
            EXPECT_EQ(source->RefCount(), 1);
        } else {
            EXPECT_EQ(error, std::nullopt);
            ASSERT_TRUE(filter);
            // The last frame has no successor to be measured with, so two input frames leave one.
            EXPECT_EQ(filter->GetVideoInfo().num_frames, 1);
        }
        EXPECT_TRUE(source->FrameRequests().empty()) << "construction fetched a frame";
        EXPECT_EQ(ListCurrentDir(), std::vector<std::string>{}) << "construction touched the log";
    }
}

struct GeometryCase {
    int row_size;
    int height;
    const char* message;  // null: accepted
};

// Frame 1 has the geometry under test, frames 0 and 2 are sound.
TEST_F(Messages, RequestRefusalsComeAfterFrameNAndBeforeFrameNPlus1) {
    // YUY2 takes 2 bytes a pixel, so a row of 718 bytes is 359 pixels, an odd width, while 720 is
    // 360. A row of 721 is refused for its width as well. At 718x481 both checks would fail, and
    // the width is the one reported.
    const std::vector<GeometryCase> cases = {
        {718, 480, kWidth}, {720, 480, nullptr}, {720, 481, kHeight}, {718, 481, kWidth},
        {722, 480, kWidth}, {721, 480, kWidth},  {4, 16, nullptr},     {8, 17, kHeight},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.row_size) + "x" + std::to_string(c.height));
        MemoryClip* source = new MemoryClip(Yuy2Info(c.row_size / 2, c.height));
        PClip input(source);
        source->AddFrame(MakeFrame(c.row_size, c.height, kGrey));
        source->AddFrame(MakeFrame(c.row_size, c.height, kGrey));
        source->AddFrame(MakeFrame(c.row_size, c.height, kGrey));
        PClip filter = Call(input, {{"param1", AVSValue("log.txt")}});
        PVideoFrame frame;
        auto error = ErrorOf([&] { frame = filter->GetFrame(1, &env_); });
        if (c.message) {
            EXPECT_EQ(error, std::string(c.message));
            // Frame 1 was fetched, since its geometry is what gets checked, but the refusal came
            // before frame 2 was asked for.
            EXPECT_EQ(source->FrameRequests(), std::vector<int>{1});
            EXPECT_FALSE(FileExists("log.txt")) << "a refused request opened the log";
            // Fetched after the request list was compared, as this call would add to it. The
            // clip's reference and `held` make 2; a third would belong to the refused request.
            PVideoFrame held = source->GetFrame(1, &env_);
            EXPECT_EQ(held->RefCount(), 2) << "the refused request kept frame n";
        } else {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(source->FrameRequests(), (std::vector<int>{1, 2}));
            EXPECT_EQ(ReadFile("log.txt"), "     1        0\r\n");
            // The next accepted case would otherwise append to this log and its comparison would
            // fail.
            std::remove("log.txt");
        }
    }
}

TEST_F(Messages, InputErrorsPassThroughUnchangedAndWriteNothing) {
    // Frame 1 is the requested frame itself, frame 2 its successor, so the error strikes before
    // and after the filter holds a frame.
    for (int failing : {1, 2}) {
        SCOPED_TRACE("failing frame " + std::to_string(failing));
        MemoryClip* source = new MemoryClip(Yuy2Info(4, 16));
        PClip input(source);
        std::vector<VideoFrame*> frames;
        for (int i = 0; i < 3; ++i) {
            PVideoFrame frame = MakeFrame(8, 16, kGrey);
            // A plain pointer adds no count. The move below hands the local reference to the clip,
            // so the clip is the only holder, and it keeps the pointers valid for the checks at
            // the end.
            frames.push_back(frame.get());
            source->AddFrame(std::move(frame));
        }
        source->FailOnFrame(failing, "source: frame lost");
        PClip filter = Call(input, {{"param3", AVSValue(10)}});
        auto error = ErrorOf([&] { filter->GetFrame(1, &env_); });
        EXPECT_EQ(error, std::string("source: frame lost"));
        // When frame 1 fails, frame 2 must not be asked for; when frame 2 fails, both requests
        // have been made.
        std::vector<int> expected_requests = failing == 1 ? std::vector<int>{1} : std::vector<int>{1, 2};
        EXPECT_EQ(source->FrameRequests(), expected_requests);
        EXPECT_FALSE(FileExists("vantrice.txt"));
        for (const VideoFrame* f : frames) {
            // Holds for the frame already fetched when its successor fails: unwinding must release
            // it.
            EXPECT_EQ(f->RefCount(), 1) << "a frame was kept past the error";
            EXPECT_EQ(f->GetFrameBuffer()->refcount, 1) << "a buffer was kept past the error";
        }
    }
}

TEST_F(Messages, RefusedRequestReleasesFrameN) {
    MemoryClip* source = new MemoryClip(Yuy2Info(359, 16));
    PClip input(source);
    PVideoFrame frame = MakeFrame(718, 16, kGrey);
    const VideoFrame* odd = frame.get();
    source->AddFrame(std::move(frame));
    source->AddFrame(MakeFrame(718, 16, kGrey));
    PClip filter = Call(input);
    // Row 718 is 359 pixels wide, so the request fetches frame 0 and then throws while it holds
    // it.
    EXPECT_THROW(filter->GetFrame(0, &env_), ScriptError);
    EXPECT_EQ(odd->RefCount(), 1);  // only the clip's
    EXPECT_EQ(odd->GetFrameBuffer()->refcount, 1);
}

}  // namespace
