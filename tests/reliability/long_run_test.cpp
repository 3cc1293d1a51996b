// Many frame requests leave nothing behind: no frame, no clip reference and
// no memory is kept from one request to the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/environment.h"
#include "host/frame_buffer.h"
#include "host/memory_clip.h"
#include "tests/reliability/reliability_support.h"

namespace {

constexpr int kRequests = 100000;

// Through the host core, with the plugin loaded as a script loads it: the
// counts of live frames and clips and the references to the source stay
// what they were, request after request, and return to the start at the end.
TEST(LongRunTest, HundredThousandRequestsLeakNoFrameNoClipNoReference) {
    const std::string dir = FreshTestDir();
    const std::string log = dir + "/comb.txt";
    const int frames_before = HostFrame::LiveCount();
    const int clips_before = MemoryClip::LiveCount();
    {
        Environment env;
        env.LoadPlugin(kPluginPath);
        VideoInfo vi;
        vi.width = 8;
        vi.height = 4;
        vi.pixel_type = VideoInfo::CS_YUY2;
        vi.fps_numerator = 25;
        MemoryClip* source = new MemoryClip(vi);
        PClip source_ref(source);
        std::vector<PVideoFrame> frames;
        for (int i = 0; i < 3; ++i) {
            PVideoFrame f = HostFrame::Create(16, 4);
            uint8_t* p = HostFrame::Of(f).GetWritePtr();
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 16; ++x) p[y * f->GetPitch() + x] = uint8_t(x * 13 + y * 40 + i * 7);
            frames.push_back(f);
            source->AddFrame(frames.back());
        }
        PClip meter = env.Apply("vantrice", {AVSValue(source_ref)},
                                 {{"param1", AVSValue(env.SaveString(log))}, {"param3", AVSValue(0)}})
                          .AsClip();
        ASSERT_TRUE(meter);
        const int source_refs = source->RefCount();
        const int live_frames = HostFrame::LiveCount();
        for (int i = 0; i < kRequests; ++i) {
            const int n = i % 2;
            PVideoFrame got = meter->GetFrame(n, &env);
            ASSERT_EQ(got.get(), frames[n].get()) << "request " << i;
            got.Reset();
            ASSERT_EQ(HostFrame::LiveCount(), live_frames) << "request " << i;
            ASSERT_EQ(source->RefCount(), source_refs) << "request " << i;
            for (int k = 0; k < 3; ++k) ASSERT_EQ(frames[k]->RefCount(), 2) << "request " << i << ", frame " << k;
        }
        size_t lines = 0;
        const std::string text = ReadFile(log);
        EXPECT_TRUE(LogIsWhole(text, lines));
        EXPECT_EQ(lines, size_t(kRequests));
        meter = PClip();
        EXPECT_EQ(source->RefCount(), source_refs - 1) << "the filter keeps its reference to the source";
    }
    EXPECT_EQ(HostFrame::LiveCount(), frames_before);
    EXPECT_EQ(MemoryClip::LiveCount(), clips_before);
}

// Through vantrice-run: ten times the requests need no more memory.
TEST(LongRunTest, PeakMemoryOfHundredThousandRequestsIsThatOfTenThousand) {
    const std::string dir = FreshTestDir();
#if defined(VANTRICE_SANITIZED)
    // AddressSanitizer holds freed memory back for a while (256 MB by
    // default), so peak memory grows with the number of frees until then.
    // Without that hold-back the comparison means what it says; leaks are
    // also its leak checker's to report, as a failed exit.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string saved = asan ? asan : "";
    setenv("ASAN_OPTIONS", (saved + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
#endif
    long peak_kb[2] = {0, 0};
    const int requests[2] = {kRequests / 10, kRequests};
    for (int i = 0; i < 2; ++i) {
        const std::string log = "comb" + std::to_string(i) + ".txt";
        WriteFile(dir + "/script.avs", std::string("LoadPlugin(\"") + kPluginPath + "\")\nPulldownSource(frames=" +
                                           std::to_string(requests[i] + 1) + ", width=16, height=8)\n" +
                                           "vantrice(param1=\"" + log + "\", param3=0)\n");
        const ProcessResult r = RunVantrice({"script.avs"}, dir);
        ASSERT_TRUE(r.exited) << "signal " << r.signal;
        ASSERT_EQ(r.code, 0) << r.err;
        size_t lines = 0;
        EXPECT_TRUE(LogIsWhole(ReadFile(dir + "/" + log), lines));
        EXPECT_EQ(lines, size_t(requests[i]));
        ASSERT_GT(r.max_rss_kb, 0) << "no peak memory reported";
        peak_kb[i] = r.max_rss_kb;
    }
#if defined(VANTRICE_SANITIZED)
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
#endif
    RecordProperty("peak_rss_kb_10000", static_cast<int>(peak_kb[0]));
    RecordProperty("peak_rss_kb_100000", static_cast<int>(peak_kb[1]));
    // Slack for the allocator's own bookkeeping, not for anything per frame:
    // a leak of even 100 bytes a request would add 9 MB.
    EXPECT_LE(peak_kb[1], peak_kb[0] + 2048) << peak_kb[0] << " kB, then " << peak_kb[1] << " kB";
    std::printf("peak memory: %ld kB for %d requests, %ld kB for %d\n", peak_kb[0], requests[0], peak_kb[1],
                requests[1]);
}

}  // namespace
