// vantrice analyse's parts: the pipeline that measures frame pairs on many
// threads (against the reference pass, in frame order), its refusals, the
// log's names in a folder, and the log file itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/weave_comb_fused.h"
#include "tools/analyse/log_file.h"
#include "tools/analyse/scoring_pipeline.h"

namespace {

// Pictures made here: planar luma of one size, each line `pitch` bytes
// apart (a frame's own pitch where given).
class FakeSource : public FrameSource {
public:
    // The fixed seed gives the same pictures on every run. Entries of pitches apply to the first
    // frames in order, and frames past its end get 16 bytes of padding a line, so width 96 gives
    // pitch 112.
    FakeSource(int frames, int width, int height, std::vector<int> pitches = {}) : width_(width), height_(height) {
        std::mt19937 random(7);
        for (int f = 0; f < frames; ++f) {
            const int pitch = f < int(pitches.size()) ? pitches[size_t(f)] : width + 16;
            // Bars moving by a few pixels a frame, the odd lines a frame behind
            // the even ones (combing), and noise: scores unlike frame to frame.
            auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(pitch) * height);
            // One step from 0 to 6 is drawn per frame. Pixels land in 40..48 or 200..208, so the
            // noise can't overflow a byte.
            const int step = int(random() % 7);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < pitch; ++x)
                    (*bytes)[size_t(y) * pitch + x] =
                        uint8_t(((x + (f - y % 2) * step) / 6 % 2 ? 200 : 40) + int(random() % 9));
            // The shared_ptr goes in beside the raw data pointer because the local one ends with
            // this iteration. Times run at 25 frames a second.
            pictures_.push_back({{bytes->data(), pitch, width, height, LumaLayout::kPlanar}, bytes, f / 25.0});
        }
        info_.width = width;
        info_.height = height;
    }
    const SourceInfo& Info() const override { return info_; }
    // Nothing rewinds next_, so a source can be read through once; at the end picture is left as
    // it was.
    bool Next(Picture& picture) override {
        if (next_ == pictures_.size()) return false;
        picture = pictures_[next_++];
        return true;
    }
    // Public so that a test can swap frames before measuring and look them up by number in the
    // sink.
    std::vector<Picture> pictures_;

private:
    int width_, height_;
    size_t next_ = 0;
    SourceInfo info_;
};

std::vector<int> Reference(const Picture& c, const Picture& n, int threshold) {
    // Frame n+1 with frame n's pitch, as the reference reads both.
    std::vector<uint8_t> next(size_t(c.luma.pitch) * c.luma.height);
    for (int y = 0; y < c.luma.height; ++y)
        std::copy_n(n.luma.data + size_t(y) * n.luma.pitch, c.luma.row_size, next.data() + size_t(y) * c.luma.pitch);
    std::vector<int> s(10);
    WeaveCombFusedPlanarReference(s.data(), c.luma.data, next.data(), c.luma.row_size, c.luma.height, c.luma.pitch,
                                  threshold);
    return s;
}

TEST(MeasureClipTest, EveryPairInFrameOrderAsTheReferenceScoresIt) {
    for (int threads : {1, 3, 8}) {
        // Made anew for each thread count, as the previous run has drained its source.
        FakeSource source(40, 96, 32);
        // Some frames with another line pitch, as a decoder may hand out.
        for (int f : {5, 6, 17}) {
            // p refers to the element replaced below. That works because the new Picture,
            // p.seconds included, is built in full before it is assigned. Frames 5 and 6 make one
            // pair with equal new pitches, while pairs such as 4-5 and 17-18 mix 112 and 128.
            const Picture& p = source.pictures_[size_t(f)];
            auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(128) * p.luma.height);
            for (int y = 0; y < p.luma.height; ++y)
                std::copy_n(p.luma.data + size_t(y) * p.luma.pitch, p.luma.row_size, bytes->data() + size_t(y) * 128);
            source.pictures_[size_t(f)] = {{bytes->data(), 128, 96, 32, LumaLayout::kPlanar}, bytes, p.seconds};
        }
        const PairScorer scorer(2);
        std::vector<int> order;
        std::vector<double> times;
        bool all_equal = true;
        std::set<int> column0;  // the pictures differ enough to tell a wrong pair
        // The sink fills these containers without a lock, so it relies on being called by one
        // thread at a time. Frame m.frame + 1 must exist, which holds because the last pair starts
        // at frame 38.
        const long long frames = MeasureClip(source, scorer, threads, [&](const FrameMeasure& m, double seconds) {
            order.push_back(m.frame);
            times.push_back(seconds);
            const std::vector<int> want = Reference(source.pictures_[size_t(m.frame)],
                                                    source.pictures_[size_t(m.frame) + 1], 2);
            if (std::vector<int>(m.scores, m.scores + 10) != want) all_equal = false;
            column0.insert(want[0]);
            column0.insert(want[1]);
        });
        // The return value counts frames, 40, whereas the sink sees pairs, 39.
        EXPECT_EQ(frames, 40);
        std::vector<int> want_order(39);
        for (int i = 0; i < 39; ++i) want_order[size_t(i)] = i;
        EXPECT_EQ(order, want_order) << threads << " threads";
        EXPECT_TRUE(all_equal) << threads << " threads";
        EXPECT_GT(column0.size(), 10u);
        // Fatal on a mismatch, because times[38] is read next.
        ASSERT_EQ(times.size(), 39u);
        // A pair carries the time of its first frame: 38 / 25 = 1.52 seconds, not frame 39's 1.56.
        EXPECT_DOUBLE_EQ(times[38], 38 / 25.0);
    }
}

// Returns the refusal's text, or an empty string if the clip was measured. Exceptions of other
// types pass through and fail the calling test.
std::string Failure(FrameSource& source) {
    try {
        MeasureClip(source, PairScorer(2), 2, [](const FrameMeasure&, double) {});
    } catch (const AnalyseError& e) {
        return e.what();
    }
    return "";
}

TEST(MeasureClipTest, RefusesWhatCannotBeMeasured) {
    FakeSource none(0, 8, 4), one(1, 8, 4), odd_width(3, 7, 4), odd_height(3, 8, 5);
    EXPECT_EQ(Failure(none), "has no frames");
    EXPECT_EQ(Failure(one), "has 1 frame: at least 2 are needed");
    EXPECT_EQ(Failure(odd_width),
              "cannot be measured: its frames are 7x4, and the width must be even (crop a column first, e.g. ffmpeg "
              "-vf crop=iw-1:ih:0:0)");
    EXPECT_EQ(Failure(odd_height),
              "cannot be measured: its frames are 8x5, and the height must be even (crop a line first, e.g. ffmpeg "
              "-vf crop=iw:ih-1:0:0)");
    FakeSource resized(30, 8, 4);
    FakeSource other(1, 10, 4);
    // Info() still reports 8x4, so the change shows only in the picture itself. Both widths are
    // even, which keeps the odd-width refusal out of this case.
    resized.pictures_[20] = other.pictures_[0];
    EXPECT_EQ(Failure(resized), "frame 20 is 10x4, frame 0 8x4: the clip must keep one frame size");
}

TEST(MeasureClipTest, StopsOnTheSinksErrorWithEveryThreadDone) {
    FakeSource source(200, 16, 8);
    int seen = 0;
    EXPECT_THROW(MeasureClip(source, PairScorer(0), 4,
                             [&](const FrameMeasure& m, double) {
                                 ++seen;
                                 if (m.frame == 50) throw AnalyseError("cannot write");
                             }),
                 AnalyseError);
    // Frames 0 to 50 make 51 calls. A higher count would mean the sink was called again after it
    // threw, with most of the 199 pairs still to come.
    EXPECT_EQ(seen, 51);
}

TEST(LogPathTest, NamesInAFolderNeverMeetNorLeaveIt) {
    EXPECT_EQ(LogPathInFolder("logs", "captures/film.mkv", false), "logs/film.mkv.log");
    EXPECT_EQ(LogPathInFolder("logs/", "film.mkv", false), "logs/film.mkv.log");
    // With the last argument true the folder part of the input stays in the name, its slash
    // escaped as %2F; with false it is dropped, as in the first case.
    EXPECT_EQ(LogPathInFolder("logs", "a/film.mkv", true), "logs/a%2Ffilm.mkv.log");
    EXPECT_EQ(LogPathInFolder("logs", "-", false), "logs/-.log");
    // The last component is ".." and gains ".log", which makes "...log" an ordinary file name and
    // not a step up to the parent.
    EXPECT_EQ(LogPathInFolder("logs", "../..", false), "logs/...log");
    EXPECT_EQ(LogPathInFolder("logs", "dir/", false), "logs/dir%2F.log");
    // Inputs as a user's shell may give them, names shared and not, with the
    // escapes themselves in names: every log its own, and in the folder.
    const std::vector<std::string> inputs = {"a/x", "b/x", "x", "./x", "a%2Fx", "c/a%2Fx", "%", "%25", "a/",
                                             "..", "../x.log", "x.log", "-", "y/-"};
    std::set<std::string> paths;
    for (const std::string& input : inputs) {
        int sharing = 0;
        // The count includes the input itself, so 1 means the name is its own and anything above 1
        // asks for the longer form.
        for (const std::string& other : inputs) sharing += FileNameOf(other) == FileNameOf(input);
        const std::string path = LogPathInFolder("d", input, sharing > 1);
        EXPECT_EQ(path.rfind("d/", 0), 0u) << input;
        // The search starts at 2, just past "d/", so a slash found here would put the log in a
        // subfolder.
        EXPECT_EQ(path.find('/', 2), std::string::npos) << input << " -> " << path;
        EXPECT_TRUE(paths.insert(path).second) << input << " -> " << path << " twice";
    }
}

// Binary mode keeps CR LF as written, for exact comparison. A file that can't be opened reads as
// an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LogFileTest, ReplacesAnOldLogAndWritesThePluginsLines) {
    const std::string path = ::testing::TempDir() + "analyse_log_test.log";
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // LogFile opens the path.
    std::ofstream(path) << "an old log, much longer than the new one, that must not survive\n";
    {
        LogFile log(path);
        FrameMeasure m;
        m.frame = 7;
        // Each column gets its own value, 1, 1001 up to 9001, so swapped columns would show. The
        // expected line has the frame number in 6 characters and each score in 9.
        for (int c = 0; c < 10; ++c) m.scores[c] = c * 1000 + 1;
        log.Write(m);
        log.Close();
    }
    EXPECT_EQ(ReadAll(path),
              "     7        1     1001     2001     3001     4001     5001     6001     7001     8001     9001\r\n");
}

TEST(LogFileTest, AnUnfinishedLogIsRemoved) {
    const std::string path = ::testing::TempDir() + "analyse_unfinished.log";
    {
        LogFile log(path);
        // Close is left out on purpose: leaving the scope without it is what must delete the file.
        log.Write(FrameMeasure{});
    }
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST(LogFileTest, AFullDeviceIsAnError) {
    try {
        // Linux's /dev/full opens normally and fails writes with ENOSPC. Ten short lines may sit
        // in a buffer until Close, so the error may come from Write or Close, and the test accepts
        // either.
        LogFile log("/dev/full");
        for (int i = 0; i < 10; ++i) log.Write(FrameMeasure{});
        log.Close();
        ADD_FAILURE() << "written to a full device";
    } catch (const AnalyseError& e) {
        EXPECT_STREQ(e.what(), "cannot write the log /dev/full: No space left on device");
    }
    try {
        // The second argument replaces "the log" in the error text.
        LogFile blocks("/dev/full", "the block file");
        blocks.Write(std::string(100000, 'x'));
        blocks.Close();
        ADD_FAILURE() << "written to a full device";
    } catch (const AnalyseError& e) {
        EXPECT_STREQ(e.what(), "cannot write the block file /dev/full: No space left on device");
    }
}

TEST(LogFileTest, WhatTheUserNamedThatIsNotAFileIsNeverRemoved) {
    // A pipe named as the log, its reader gone: the write fails, and the
    // pipe stays where it was (only a regular file of our making goes).
    const std::string path = ::testing::TempDir() + "analyse_log_pipe";
    // A pipe left by an earlier run would make mkfifo fail.
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // By default SIGPIPE would kill the test process; ignored, it lets the write fail with EPIPE.
    // It stays ignored for the rest of the process.
    std::signal(SIGPIPE, SIG_IGN);
    // O_NONBLOCK lets the read end open with no writer yet. It must be open before LogFile, whose
    // own open for writing could otherwise block waiting for a reader.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    try {
        LogFile log(path);
        // Closed after the log has opened and before anything is written, so the failure falls on
        // the write and not on the open.
        close(reader);
        log.Write(FrameMeasure{});
        log.Close();
        ADD_FAILURE() << "written to a pipe no one reads";
    } catch (const AnalyseError& e) {
        EXPECT_NE(std::string(e.what()).find("Broken pipe"), std::string::npos) << e.what();
    }
    struct stat s {};
    // Checking the type as well as existence catches a pipe that was replaced by a regular file.
    EXPECT_TRUE(stat(path.c_str(), &s) == 0 && S_ISFIFO(s.st_mode)) << "the pipe was removed";
    std::remove(path.c_str());
}

}  // namespace
