/*
 * Tests the in-memory clip that serves frames, parity and audio to other tests and logs what it
 * was asked for. Frames are added one by one and handed out by index, parity and audio can be
 * replaced with callbacks, and a chosen frame can be made to fail. The clip is reference counted,
 * so a PClip has to hold it while a plain MemoryClip pointer reaches the methods the clip
 * interface lacks.
 */
#include "host/memory_clip.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "host/frame_buffer.h"
#include "host/script_error.h"

namespace {

// Stereo at sixteen bits makes one audio sample 4 bytes, which the audio test relies on.
VideoInfo Audio16Stereo() {
    VideoInfo vi;
    vi.width = 2;
    vi.height = 2;
    vi.pixel_type = VideoInfo::CS_YUY2;
    vi.audio_samples_per_second = 48000;
    vi.num_audio_samples = 1000;
    vi.stereo = true;
    vi.sixteen_bit = true;
    vi.num_frames = 99;  // replaced by the frames added
    return vi;
}

TEST(MemoryClip, DeliversItsOwnFramesOfAnyGeometryAndRecordsRequests) {
    const int clips = MemoryClip::LiveCount();
    MemoryClip* clip = new MemoryClip(Audio16Stereo());
    // Owns the clip from here on. The plain pointer stays usable only until held is reset.
    PClip held(clip);
    EXPECT_EQ(MemoryClip::LiveCount(), clips + 1);
    EXPECT_EQ(clip->GetVideoInfo().num_frames, 0);
    PVideoFrame made_big = HostFrame::Create(64, 32);
    PVideoFrame made_small = HostFrame::Create(8, 4, 8);
    // Taken before the moves below, which leave the two handles empty.
    const VideoFrame* big = made_big.get();
    const VideoFrame* small = made_small.get();
    EXPECT_EQ(clip->AddFrame(std::move(made_big)), 0);
    EXPECT_EQ(clip->AddFrame(std::move(made_small)), 1);
    EXPECT_EQ(clip->GetVideoInfo().num_frames, 2);
    EXPECT_TRUE(clip->GetVideoInfo().stereo);
    // The very frame that was added comes back, not a copy.
    EXPECT_EQ(clip->GetFrame(1, nullptr).get(), small);
    EXPECT_EQ(clip->GetFrame(0, nullptr)->GetRowSize(), 64);
    EXPECT_EQ(clip->GetFrame(1, nullptr)->GetPitch(), 8);
    EXPECT_THROW(clip->GetFrame(2, nullptr), ScriptError);
    EXPECT_THROW(clip->GetFrame(-1, nullptr), ScriptError);
    // Requests are logged before they are checked, so the two refused ones, 2 and -1, appear as
    // well.
    EXPECT_EQ(clip->FrameRequests(), (std::vector<int>{1, 0, 1, 2, -1}));
    // The handles GetFrame returned were temporaries, so only the clip's own reference is left.
    EXPECT_EQ(big->RefCount(), 1);
    held.Reset();
    EXPECT_EQ(MemoryClip::LiveCount(), clips);
}

TEST(MemoryClip, FailsOnChosenFrames) {
    PClip clip = new MemoryClip(Audio16Stereo());
    MemoryClip* memory = static_cast<MemoryClip*>(clip.get());
    for (int i = 0; i < 3; ++i) memory->AddFrame(HostFrame::Create(4, 2));
    memory->FailOnFrame(1, "lost");
    EXPECT_TRUE(clip->GetFrame(0, nullptr));
    try {
        clip->GetFrame(1, nullptr);
        FAIL() << "frame 1 was delivered";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "lost");
    }
    // The failure is tied to the one frame number and does not stick to later requests.
    EXPECT_TRUE(clip->GetFrame(2, nullptr));
}

TEST(MemoryClip, ParityAnswersAreConfigurable) {
    PClip clip = new MemoryClip(Audio16Stereo());
    MemoryClip* memory = static_cast<MemoryClip*>(clip.get());
    EXPECT_FALSE(clip->GetParity(0));
    memory->SetParity([](int n) { return n == 5; });
    EXPECT_TRUE(clip->GetParity(5));
    EXPECT_FALSE(clip->GetParity(4));
    // The request made before SetParity is in the log too, so logging does not depend on the
    // callback.
    EXPECT_EQ(memory->ParityRequests(), (std::vector<int>{0, 5, 4}));
}

TEST(MemoryClip, AudioIsAPatternByDefaultAndRequestsAreRecorded) {
    PClip clip = new MemoryClip(Audio16Stereo());
    MemoryClip* memory = static_cast<MemoryClip*>(clip.get());
    // Filled with a marker so that a write past the requested samples shows.
    std::vector<uint8_t> buf(16, 0xEE);
    clip->GetAudio(buf.data(), 100, 3, nullptr);  // 3 samples of 4 bytes
    // The default pattern is the byte's position in the whole stream, modulo 256. Sample 100
    // starts at byte 400, so buf[0] is 144.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(buf[i], uint8_t((400 + i) & 0xFF)) << i;
    // Three samples fill bytes 0 to 11, so this is the first byte that must stay untouched.
    EXPECT_EQ(buf[12], 0xEE);
    memory->SetAudio([](void* out, int start, int count) {
        static_cast<uint8_t*>(out)[0] = uint8_t(start + count);
    });
    clip->GetAudio(buf.data(), 5, 2, nullptr);
    // The callback replaces the pattern and receives the start and count as requested: 5 + 2.
    EXPECT_EQ(buf[0], 7);
    // Must hold before the entries are indexed below.
    ASSERT_EQ(memory->AudioRequests().size(), 2u);
    EXPECT_EQ(memory->AudioRequests()[0].start, 100);
    EXPECT_EQ(memory->AudioRequests()[0].count, 3);
    EXPECT_EQ(memory->AudioRequests()[1].buf, buf.data());
}

TEST(MemoryClip, CountsItsReferences) {
    MemoryClip* clip = new MemoryClip(Audio16Stereo());
    // A new clip starts with no references. The first PClip brings it to one.
    EXPECT_EQ(clip->RefCount(), 0);
    PClip a(clip);
    {
        PClip b = a;
        AVSValue v(b);
        // The handles a and b and the value v hold one each. The last two end with the block.
        EXPECT_EQ(clip->RefCount(), 3);
    }
    EXPECT_EQ(clip->RefCount(), 1);
}

}  // namespace
