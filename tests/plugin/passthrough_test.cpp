// Frames, parity and audio pass through; only the frame count changes.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/plugin/plugin_test_support.h"

namespace {

LumaFn Level(int value) {
    return [value](int line, int x) { return (value + line * 3 + x) & 0xFF; };
}

class PassThrough : public PluginTest {};

TEST_F(PassThrough, EveryFrameIsTheInputsOwnObject) {
    MemoryClip* source = new MemoryClip(Yuy2Info(4, 16));
    PClip input(source);
    std::vector<VideoFrame*> frames;
    for (int i = 0; i < 5; ++i) {
        PVideoFrame frame = MakeFrame(8, 16, Level(i * 40));
        // The address is noted before the move hands the reference to the clip, which then keeps
        // the object alive. The test compares addresses, so a copy with equal bytes would fail.
        frames.push_back(frame.get());
        source->AddFrame(std::move(frame));
    }
    PClip filter = Call(input);
    // GetFrame(n) asks the source for n and then n + 1, so four calls make eight requests; 1, 2
    // and 3 come up twice because a neighbour is fetched afresh.
    for (int n = 0; n < 4; ++n) {
        PVideoFrame frame = filter->GetFrame(n, &env_);
        EXPECT_EQ(frame.get(), frames[n]) << "frame " << n;
    }
    // The last reported frame, 3, was measured against the input's last, 4.
    EXPECT_EQ(source->FrameRequests(), (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4}));
}

TEST_F(PassThrough, VideoInfoIsTheInputsWithOneFrameLess) {
    VideoInfo vi = Yuy2Info(4, 16);
    vi.fps_numerator = 25;
    vi.fps_denominator = 1;
    vi.field_based = true;
    vi.audio_samples_per_second = 48000;
    // A length cut in step with the frames, 7 to 6, would come to about 105820.
    vi.num_audio_samples = 123457;
    vi.stereo = true;
    vi.sixteen_bit = true;
    MemoryClip* source = new MemoryClip(vi);
    PClip input(source);
    for (int i = 0; i < 7; ++i) source->AddFrame(MakeFrame(8, 16, Level(i)));
    PClip filter = Call(input);
    const VideoInfo& in = source->GetVideoInfo();
    const VideoInfo& out = filter->GetVideoInfo();
    EXPECT_EQ(out.num_frames, 6);
    EXPECT_EQ(in.num_frames, 7);
    EXPECT_EQ(out.width, in.width);
    EXPECT_EQ(out.height, in.height);
    EXPECT_EQ(out.pixel_type, in.pixel_type);
    EXPECT_EQ(out.fps_numerator, 25u);
    EXPECT_EQ(out.fps_denominator, 1u);
    EXPECT_TRUE(out.field_based);
    EXPECT_EQ(out.audio_samples_per_second, 48000);
    EXPECT_EQ(out.num_audio_samples, 123457) << "the audio must keep its length";
    EXPECT_TRUE(out.stereo);
    EXPECT_TRUE(out.sixteen_bit);
    EXPECT_EQ(filter->GetVersion(), 1);
}

TEST_F(PassThrough, TwoFrameClipReportsOneFrameMeasuredFromBoth) {
    // Both patterns stay within 0..199, so the narrowing to a byte in MakeFrame changes nothing
    // and ExpectedColumns, which calls the functions directly, works on the same values as the
    // filter.
    const LumaFn a = [](int line, int x) { return (line * 17 + x * 5) % 200; };
    const LumaFn b = [](int line, int x) { return (line * line + x) % 180; };
    PClip input(MakeClip(8, 20, {a, b}));
    PClip filter = Call(input, {{"param3", AVSValue(10)}});
    EXPECT_EQ(filter->GetVideoInfo().num_frames, 1);
    filter->GetFrame(0, &env_);
    // The log is read while the filter is still alive, so the line has to be in the file by the
    // time GetFrame returns. param2 is left out of the call, and the expected scores use threshold
    // 0.
    EXPECT_EQ(ReadFile("vantrice.txt"), LogLine(0, ExpectedColumns(a, b, 8, 20, 0)));
}

TEST_F(PassThrough, ParityQuestionsReachTheInput) {
    MemoryClip* source = MakeClip(8, 16, {Level(0), Level(1), Level(2)});
    PClip input(source);
    source->SetParity([](int n) { return n % 3 == 1; });
    PClip filter = Call(input);
    // 4, -1 and 7 lie outside the three frames and must still arrive as asked, without clamping.
    // In C++ -1 % 3 is -1, so the answer expected there is false.
    const std::vector<int> asked = {0, 1, 2, 4, -1, 7};
    for (int n : asked) EXPECT_EQ(filter->GetParity(n), n % 3 == 1) << "frame " << n;
    EXPECT_EQ(source->ParityRequests(), asked);
    EXPECT_TRUE(source->FrameRequests().empty());
}

TEST_F(PassThrough, AudioRequestsReachTheInputUnchanged) {
    VideoInfo vi = Yuy2Info(4, 16);
    vi.audio_samples_per_second = 44100;
    vi.num_audio_samples = 88200;
    vi.stereo = true;
    vi.sixteen_bit = true;
    MemoryClip* source = new MemoryClip(vi);
    PClip input(source);
    source->AddFrame(MakeFrame(8, 16, Level(0)));
    source->AddFrame(MakeFrame(8, 16, Level(1)));
    // Stereo 16-bit audio has two values per sample, so count samples fill count * 2 entries. Each
    // is its running index cut to 16 bits: 88190 * 2 = 176380 becomes -20228.
    source->SetAudio([](void* buf, int start, int count) {
        auto* out = static_cast<int16_t*>(buf);
        for (int i = 0; i < count * 2; ++i) out[i] = int16_t(start * 2 + i);
    });
    PClip filter = Call(input);
    std::vector<int16_t> buffer(64, -1);
    // 30 samples from 88190 end at 88220, 20 past the clip's 88200, and the request must not be
    // shortened. It fills 60 of the 64 entries, so index 60 still holds -1.
    filter->GetAudio(buffer.data(), 88190, 30, &env_);
    ASSERT_EQ(source->AudioRequests().size(), 1u);
    const MemoryClip::AudioRequest& r = source->AudioRequests()[0];
    EXPECT_EQ(r.buf, buffer.data());
    EXPECT_EQ(r.start, 88190);
    EXPECT_EQ(r.count, 30);
    EXPECT_EQ(r.env, &env_);
    EXPECT_EQ(buffer[0], int16_t(88190 * 2));
    EXPECT_EQ(buffer[59], int16_t(88190 * 2 + 59));
    EXPECT_EQ(buffer[60], -1);
    EXPECT_TRUE(source->FrameRequests().empty());
}

}  // namespace
