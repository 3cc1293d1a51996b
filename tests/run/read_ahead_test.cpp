// Sources reading ahead on a second thread: the same frames and errors, at
// the same requests, as decoding each frame when it is asked for, whatever
// the order of the requests; few frames alive; a clean stop at any moment.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/environment.h"
#include "host/frame_buffer.h"
#include "host/pixel_type.h"
#include "host/script_error.h"
#include "host/sources/pulldown_source.h"
#include "host/sources/source_functions.h"
#include "host/sources/y4m_source.h"
#include "tests/support/file_bytes.h"

namespace {

std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "read_ahead_test_" + name;
}

// Every plane's rows, without the padding.
std::string Bytes(const VideoInfo& vi, const PVideoFrame& held) {
    const HostFrame& frame = HostFrame::Of(held);
    std::string s;
    const HostFrame::Plane planes[3] = {HostFrame::PLANAR_Y, HostFrame::PLANAR_U, HostFrame::PLANAR_V};
    for (int p = 0; p < (IsYV12(vi) ? 3 : 1); ++p)
        for (int y = 0; y < frame.GetHeight(planes[p]); ++y)
            s.append(reinterpret_cast<const char*>(frame.GetReadPtr(planes[p]) + size_t(y) * frame.GetPitch(planes[p])),
                     size_t(frame.GetRowSize(planes[p])));
    return s;
}

// A Y4M stream whose every sample depends on frame, plane, line and column.
std::string Stream(const std::string& header, int frames, size_t luma, size_t chroma) {
    std::string s = header + "\n";
    for (int f = 0; f < frames; ++f) {
        s += "FRAME\n";
        for (size_t i = 0; i < luma + 2 * chroma; ++i) s += char((f * 37 + i * 11 + i / 7) & 0xFF);
    }
    return s;
}

CachedSource* WithReadAhead(CachedSource* source, bool on) {
    source->SetReadAhead(on);
    return source;
}

struct SourceCase {
    const char* name;
    std::function<CachedSource*()> make;
};

std::vector<SourceCase> Sources() {
    const std::string y422 = TempPath("a422.y4m"), y420 = TempPath("a420.y4m");
    WriteFile(y422, Stream("YUV4MPEG2 W37 H6 F25:1 It C422", 13, 37 * 6, 19 * 6));
    WriteFile(y420, Stream("YUV4MPEG2 W11 H5 F25:1 C420", 13, 11 * 5, 6 * 3));
    const std::string memory = Stream("YUV4MPEG2 W8 H4 F25:1 C422", 13, 32, 16);
    return {
        {"y4m_422_file", [=] { return new Y4MSource(y422); }},
        {"y4m_420_file", [=] { return new Y4MSource(y420); }},
        {"y4m_422_memory", [=] { return new Y4MSource(std::vector<uint8_t>(memory.begin(), memory.end()), "m"); }},
        {"pulldown_yuy2", [] { return new PulldownSource(13, 40, 12, "YUY2"); }},
        {"pulldown_yv12", [] { return new PulldownSource(13, 41, 13, "YV12"); }},
    };
}

struct OrderCase {
    const char* name;
    std::vector<int> requests;  // of a 13-frame clip; out of range ones are clamped
};

std::vector<OrderCase> Orders() {
    std::vector<int> in_order, pairs, backwards, twice, random;
    for (int n = 0; n < 13; ++n) in_order.push_back(n);
    for (int n = 0; n + 1 < 13; ++n) pairs.insert(pairs.end(), {n, n + 1});  // as vantrice asks
    for (int n = 12; n >= 0; --n) backwards.push_back(n);
    for (int n = 0; n < 13; ++n) twice.insert(twice.end(), {n, n});
    std::mt19937 rng(12);
    for (int i = 0; i < 300; ++i) random.push_back(int(rng() % 17) - 2);
    return {
        {"in_order", in_order},
        {"pairs", pairs},
        {"backwards", backwards},
        {"twice", twice},
        {"jumps", {0, 1, 2, 9, 10, 3, 4, 11, 12, 0, 5, 6, 7, 8, 2, 3, 12, 11, 10}},
        {"clamped", {-4, 0, 1, 20, 12, 11, -1, 2}},
        {"random", random},
    };
}

// Each frame as a source that reads nothing ahead gives it.
TEST(ReadAheadTest, EveryRequestOrderGetsTheFramesOfDirectDecoding) {
    for (const SourceCase& s : Sources()) {
        PClip direct(WithReadAhead(s.make(), false));
        const VideoInfo& vi = direct->GetVideoInfo();
        std::vector<std::string> want;
        for (int n = 0; n < vi.num_frames; ++n) want.push_back(Bytes(vi, direct->GetFrame(n, nullptr)));
        for (const OrderCase& o : Orders()) {
            PClip clip(WithReadAhead(s.make(), true));
            std::vector<std::pair<int, PVideoFrame>> kept;  // frames a caller holds must never change
            for (size_t i = 0; i < o.requests.size(); ++i) {
                const int n = std::clamp(o.requests[i], 0, vi.num_frames - 1);
                PVideoFrame frame = clip->GetFrame(o.requests[i], nullptr);
                ASSERT_EQ(Bytes(vi, frame), want[size_t(n)]) << s.name << ", " << o.name << ", request " << i;
                if (i % 3 == 0) kept.emplace_back(n, frame);
            }
            for (const auto& [n, frame] : kept)
                EXPECT_EQ(Bytes(vi, frame), want[size_t(n)]) << s.name << ", " << o.name << ", kept frame " << n;
        }
    }
}

// A clip of 4x2 YUY2 frames whose bytes name the frame, failing at the
// frames given, and telling which thread decoded what. Decoding can be
// held at one frame until the test lets it go on.
class ScriptedSource final : public CachedSource {
public:
    ScriptedSource(int frames, std::set<int> failing, bool read_ahead) : failing_(std::move(failing)) {
        vi_.width = 4;
        vi_.height = 2;
        vi_.num_frames = frames;
        vi_.pixel_type = VideoInfo::CS_YUY2;
        SetReadAhead(read_ahead);
    }
    ~ScriptedSource() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            destroying_ = true;
        }
        changed_.notify_all();
        StopReadAhead();
        if (record_) *record_ = started_;
    }

    static uint8_t Byte(int n, int i) { return uint8_t(n * 16 + i); }

    // The frames whose decoding started, handed over when the source goes.
    void RecordTo(std::vector<int>* started) { record_ = started; }
    void HoldAt(int n) {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_at_ = n;
    }
    // Under the mutex: the source may be going, and must not be touched
    // once the worker is free to finish.
    void LetGo() {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_at_ = -1;
        changed_.notify_all();
    }
    // Waits (a minute at most) until `done` holds of the frames decoded so far.
    bool WaitFor(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), done);
    }
    bool WaitUntilDestroying() {
        return WaitFor([this] { return destroying_; });
    }
    // With the mutex held, in WaitFor.
    bool Holding() const { return holding_; }
    int Finished() const { return finished_; }
    std::vector<int> Started() {
        std::lock_guard<std::mutex> lock(mutex_);
        return started_;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

protected:
    PVideoFrame NewFrame() override { return HostFrame::Create(8, 2); }
    void Decode(int n, HostFrame& frame, IScriptEnvironment*) override {
        std::unique_lock<std::mutex> lock(mutex_);
        started_.push_back(n);
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
        if (n == hold_at_) {
            holding_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return hold_at_ != n; });
            holding_ = false;
        }
        if (failing_.count(n)) throw ScriptError("frame " + std::to_string(n) + " is broken");
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 8; ++i) frame.GetWritePtr()[y * frame.GetPitch() + i] = Byte(n, y * 8 + i);
        ++finished_;
        changed_.notify_all();
    }

private:
    std::set<int> failing_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int hold_at_ = -1;
    bool holding_ = false;
    bool destroying_ = false;
    int finished_ = 0;
    std::vector<int>* record_ = nullptr;
    std::vector<int> started_;
    std::vector<std::thread::id> threads_;
};

// What each request got: "ok", or the message of the error it raised.
std::vector<std::string> Outcomes(IClip& clip, const std::vector<int>& requests) {
    std::vector<std::string> got;
    for (int n : requests) {
        try {
            PVideoFrame frame = clip.GetFrame(n, nullptr);
            bool right = true;
            for (int i = 0; i < 8; ++i) right = right && frame->GetReadPtr()[i] == ScriptedSource::Byte(n, i);
            got.push_back(right ? "ok" : "wrong bytes");
        } catch (const ScriptError& e) {
            got.push_back(e.what());
        }
    }
    return got;
}

struct ErrorCase {
    const char* name;
    std::set<int> failing;
    std::vector<int> requests;
};

// An error decoding frame k reaches the request for k, named, and no other;
// it is not lost when k was decoded ahead, and it comes again when k is
// asked for again.
TEST(ReadAheadTest, ErrorsReachTheRequestOfTheirFrame) {
    const ErrorCase cases[] = {
        {"first", {0}, {0, 1, 2, 3, 0, 1}},
        {"middle", {4}, {0, 1, 2, 3, 4, 5, 6, 7, 4, 8, 9}},
        {"last", {9}, {6, 7, 8, 9, 9, 8}},
        {"two_in_a_row", {3, 4}, {0, 1, 2, 3, 4, 5, 2, 3}},
        {"ahead_but_never_asked", {5}, {0, 1, 2, 3, 4, 6, 7}},
        {"asked_after_a_jump", {2}, {8, 9, 0, 1, 2, 3}},
    };
    for (const ErrorCase& c : cases) {
        std::vector<std::string> want;
        for (int n : c.requests)
            want.push_back(c.failing.count(n) ? "frame " + std::to_string(n) + " is broken" : "ok");
        for (bool read_ahead : {false, true}) {
            PClip clip(new ScriptedSource(10, c.failing, read_ahead));
            EXPECT_EQ(Outcomes(*clip.get(), c.requests), want) << c.name << (read_ahead ? ", reading ahead" : "");
        }
    }
}

// The file shrinks after it was opened: frames past the cut fail when
// they are asked for, with their number, and not before.
TEST(ReadAheadTest, FileCutShortAfterOpeningFailsAtTheRequestOfTheFirstMissingFrame) {
    for (bool read_ahead : {false, true}) {
        const std::string path = TempPath(read_ahead ? "cut_ahead.y4m" : "cut_direct.y4m");
        const std::string bytes = Stream("YUV4MPEG2 W8 H4 F25:1 C422", 8, 32, 16);
        WriteFile(path, bytes);
        PClip clip(WithReadAhead(new Y4MSource(path), read_ahead));
        const size_t frame_bytes = (bytes.size() - bytes.find('\n') - 1) / 8;
        ASSERT_EQ(truncate(path.c_str(), off_t(bytes.size() - 3 * frame_bytes - 5)), 0);
        for (int n = 0; n < 8; ++n) {
            try {
                clip->GetFrame(n, nullptr);
                EXPECT_LT(n, 4) << "frame " << n << " was read from a file cut in frame 4";
            } catch (const ScriptError& e) {
                EXPECT_GE(n, 4);
                EXPECT_EQ(std::string(e.what()), "Y4MSource: \"" + path + "\": frame " + std::to_string(n) +
                                                     " could not be read in full (the file changed?)");
            }
        }
    }
}

TEST(ReadAheadTest, NextFramesAreDecodedOnAnotherThreadBeforeTheyAreAskedFor) {
    ScriptedSource* source = new ScriptedSource(10, {}, true);
    PClip clip(source);
    clip->GetFrame(0, nullptr);
    ASSERT_TRUE(source->WaitFor([&] { return source->Finished() == 1 + CachedSource::kReadAheadFrames; }));
    clip->GetFrame(1, nullptr);
    clip->GetFrame(2, nullptr);
    const std::vector<int> started = source->Started();
    const std::vector<std::thread::id> threads = source->Threads();
    ASSERT_GE(started.size(), 3u);
    EXPECT_EQ(std::vector<int>(started.begin(), started.begin() + 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(threads[0], std::this_thread::get_id());  // a jump (here the first request) is decoded at once
    EXPECT_NE(threads[1], std::this_thread::get_id());
    EXPECT_NE(threads[2], std::this_thread::get_id());

    ScriptedSource* direct = new ScriptedSource(10, {}, false);
    PClip direct_clip(direct);
    for (int n = 0; n < 3; ++n) direct_clip->GetFrame(n, nullptr);
    EXPECT_EQ(direct->Started(), (std::vector<int>{0, 1, 2}));
    for (std::thread::id id : direct->Threads()) EXPECT_EQ(id, std::this_thread::get_id());
}

// Each frame of a run in order is decoded once, none past the last.
TEST(ReadAheadTest, RunInOrderDecodesEachFrameOnce) {
    for (bool read_ahead : {false, true}) {
        ScriptedSource* source = new ScriptedSource(20, {}, read_ahead);
        PClip clip(source);
        for (int n = 0; n + 1 < 20; ++n) {
            clip->GetFrame(n, nullptr);
            clip->GetFrame(n + 1, nullptr);
        }
        std::vector<int> want;
        for (int n = 0; n < 20; ++n) want.push_back(n);
        EXPECT_EQ(source->Started(), want) << (read_ahead ? "reading ahead" : "direct");
    }
}

// The cache's few frames and the read-ahead's, whatever the length of the
// clip and the order of the requests; none left once the source is gone.
TEST(ReadAheadTest, FramesAliveStayFewAndAllGoWithTheSource) {
    const std::string path = TempPath("memory.y4m");
    WriteFile(path, Stream("YUV4MPEG2 W8 H4 F25:1 C420", 200, 32, 8));
    std::vector<int> pairs, jumps;
    for (int n = 0; n + 1 < 200; ++n) pairs.insert(pairs.end(), {n, n + 1});
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) {
        const int n = int(rng() % 199);
        jumps.insert(jumps.end(), {n, n + 1});
    }
    for (const std::vector<int>* order : {&pairs, &jumps}) {
        for (bool read_ahead : {false, true}) {
            const int before = HostFrame::LiveCount();
            int most = 0;
            {
                PClip clip(WithReadAhead(new Y4MSource(path), read_ahead));
                for (size_t i = 0; i + 1 < order->size(); i += 2) {
                    PVideoFrame a = clip->GetFrame((*order)[i], nullptr);
                    PVideoFrame b = clip->GetFrame((*order)[i + 1], nullptr);
                    most = std::max(most, HostFrame::LiveCount() - before);
                }
            }
            const char* name = order == &pairs ? "in order" : "jumping";
            EXPECT_LE(most, read_ahead ? 6 : 4) << name << read_ahead;  // the cache's 4, and 2 read ahead
            EXPECT_EQ(HostFrame::LiveCount(), before) << name << read_ahead;
        }
    }
}

// The source goes while its worker is in the middle of a frame: the
// destructor waits for that frame and frees every buffer. (Whether the
// worker, let go, sees the stop before it starts frame 2 is a race.)
TEST(ReadAheadTest, DestroyedWhileDecodingWaitsForTheFrameAndStops) {
    const int before = HostFrame::LiveCount();
    ScriptedSource* source = new ScriptedSource(10, {}, true);
    PClip clip(source);
    std::vector<int> started;
    source->RecordTo(&started);
    source->HoldAt(1);
    clip->GetFrame(0, nullptr);  // queues 1 and 2
    ASSERT_TRUE(source->WaitFor([&] { return source->Holding(); }));
    std::thread destroy([last = std::move(clip)]() mutable { last.Reset(); });
    // The destructor has begun; the worker still holds frame 1.
    bool destroying = source->WaitUntilDestroying();
    source->LetGo();
    destroy.join();
    ASSERT_TRUE(destroying);
    EXPECT_TRUE(started == (std::vector<int>{0, 1}) || started == (std::vector<int>{0, 1, 2}))
        << ::testing::PrintToString(started);
    EXPECT_EQ(HostFrame::LiveCount(), before);
}

TEST(ReadAheadTest, DestroyedAfterAnErrorOrBeforeAnyRequestStopsCleanly) {
    const int before = HostFrame::LiveCount();
    {
        PClip clip(new ScriptedSource(10, {1, 2}, true));
        clip->GetFrame(0, nullptr);  // the worker fails at 1 and 2
        EXPECT_THROW(clip->GetFrame(1, nullptr), ScriptError);
    }
    {
        PClip clip(new ScriptedSource(10, {1}, true));
        clip->GetFrame(0, nullptr);  // the error of frame 1 is never collected
    }
    { PClip clip(new ScriptedSource(10, {}, true)); }
    EXPECT_EQ(HostFrame::LiveCount(), before);
}

int ThreadsOfThisProcess() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory();
    return n;
}

// Scripts' sources read ahead unless the settings (vantrice-run
// --no-read-ahead) say not to: the first request starts the worker.
TEST(ReadAheadTest, ScriptSourcesFollowTheSettings) {
    const std::string path = TempPath("script.y4m");
    WriteFile(path, Stream("YUV4MPEG2 W8 H4 F25:1 C422", 10, 32, 16));
    for (bool read_ahead : {false, true}) {
        Environment env;
        SourceSettings settings;
        settings.read_ahead = read_ahead;
        RegisterSources(env, &settings);
        const AVSValue sources[] = {env.Apply("Y4MSource", {AVSValue(path.c_str())}),
                                    env.Apply("PulldownSource", {AVSValue(10), AVSValue(16), AVSValue(8)})};
        for (const AVSValue& value : sources) {
            PClip clip = value.AsClip();
            const int before = ThreadsOfThisProcess();
            clip->GetFrame(0, &env);
            EXPECT_EQ(ThreadsOfThisProcess() - before, read_ahead ? 1 : 0) << read_ahead;
        }
    }
}

}  // namespace
