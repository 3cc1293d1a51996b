// The log's exact bytes.
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/plugin/plugin_test_support.h"

namespace {

// Frame 7 holds a bright frame line 10 in a black top field, every other frame
// is black. By hand (row 4, height 16, divisor 64) the spike woven with a black
// field scores 937 with the spike on the even lines and 312 with it on the odd
// lines; two black fields score 0. Column by column (even over odd):
// Ct/Cb 937, Ct/Nb 937, Nt/Cb 0, Cb/Ct 312, Cb/Nt 0, Nb/Ct 312, Ct/Nt 937,
// Nb/Cb 0, Cb/Nb 0, Nt/Ct 312.
const LumaFn kSpike = [](int line, int) { return line == 10 ? 80 : 0; };
const LumaFn kBlack = [](int, int) { return 0; };

// Gives the same picture for the same seed on each call, since a value depends on nothing but
// seed, line and x. The seed is captured by value, so the returned function outlives this call.
// The arithmetic is unsigned and wraps by definition, and the final mask keeps values within 0 to
// 255.
LumaFn Noise(unsigned seed) {
    return [seed](int line, int x) {
        unsigned v = seed ^ (unsigned(line) * 2654435761u) ^ (unsigned(x) * 40503u);
        v ^= v >> 13;
        v *= 0x5bd1e995u;
        v ^= v >> 15;
        return int(v & 0xFF);
    };
}

class LogFormat : public PluginTest {
protected:
    // Nine frames, 0 to 8, so that frame 7 has a black neighbour on either side; scoring frame n
    // also reads frame n+1.
    PClip SpikeAtFrame7() {
        std::vector<LumaFn> frames(9, kBlack);
        frames[7] = kSpike;
        return MakeClip(4, 16, frames);
    }
    // Runs one request through a new filter and returns what it logged. `named` is a copy, so
    // adding the log's path leaves the caller's list alone; callers must not pass param1
    // themselves.
    std::string LogOfFrame(const PClip& input, int n, std::vector<NamedArgument> named) {
        named.push_back({"param1", AVSValue("log.txt")});
        {
            PClip filter = Call(input, named);
            PVideoFrame frame = filter->GetFrame(n, &env_);
            EXPECT_TRUE(frame);
        }
        std::string bytes = ReadFile("log.txt");
        // The filter appends to an existing log, so without this the next call would return the
        // earlier lines as well.
        std::remove("log.txt");
        return bytes;
    }
};

TEST_F(LogFormat, EverySelectorsLineByHand) {
    // The index is the selector: 0 to 9 give one column each, 10 gives all ten in a row.
    const std::vector<std::string> expected = {
        "     7      937\r\n", "     7      937\r\n", "     7        0\r\n", "     7      312\r\n",
        "     7        0\r\n", "     7      312\r\n", "     7      937\r\n", "     7        0\r\n",
        "     7        0\r\n", "     7      312\r\n",
        "     7      937      937        0      312        0      312      937        0        0      312\r\n",
    };
    PClip input = SpikeAtFrame7();
    for (int selector = 0; selector <= 10; ++selector) {
        SCOPED_TRACE("selector " + std::to_string(selector));
        const std::string line = LogOfFrame(input, 7, {{"param3", AVSValue(selector)}});
        EXPECT_EQ(line, expected[selector]);
        // The frame number takes 6 characters, each score 9 and the line end 2: 6 + 9 + 2 = 17 for
        // one column, 6 + 90 + 2 = 98 for ten.
        EXPECT_EQ(line.size(), selector == 10 ? 98u : 17u);
    }
}

TEST_F(LogFormat, ThresholdDropsReducedDifferencesAtOrBelowIt) {
    // Column 0 of the spike: reduced differences 10 and 20 at both positions.
    const std::vector<std::pair<int, const char*>> cases = {
        {-1, "     7      937\r\n"}, {9, "     7      937\r\n"},  {10, "     7      625\r\n"},
        {19, "     7      625\r\n"}, {20, "     7        0\r\n"}, {255, "     7        0\r\n"},
    };
    PClip input = SpikeAtFrame7();
    for (const auto& [threshold, line] : cases) {
        SCOPED_TRACE("threshold " + std::to_string(threshold));
        EXPECT_EQ(LogOfFrame(input, 7, {{"param2", AVSValue(threshold)}}), line);
    }
}

TEST_F(LogFormat, ColumnsStandInTheirOrder) {
    const LumaFn current = Noise(1), next = Noise(2);
    // The black frame in front puts the measured pair at frames 1 and 2, so a filter that always
    // read from frame 0 would fail.
    PClip input(MakeClip(12, 24, {kBlack, current, next}));
    const std::vector<int> columns = ExpectedColumns(current, next, 12, 24, 2);
    // If two columns had equal scores, swapping them would go unnoticed in the comparisons below.
    ASSERT_EQ(std::set<int>(columns.begin(), columns.end()).size(), 10u) << "the fixture must tell columns apart";
    EXPECT_EQ(LogOfFrame(input, 1, {{"param2", AVSValue(2)}, {"param3", AVSValue(10)}}), LogLine(1, columns));
    for (int selector = 0; selector < 10; ++selector) {
        SCOPED_TRACE("selector " + std::to_string(selector));
        EXPECT_EQ(LogOfFrame(input, 1, {{"param2", AVSValue(2)}, {"param3", AVSValue(selector)}}),
                  LogLine(1, {columns[selector]}));
    }
}

TEST_F(LogFormat, SelectorThreeIsTheFourthFieldOfSelectorTen) {
    PClip input(MakeClip(16, 30, {Noise(7), Noise(8), Noise(9)}));
    for (int n : {0, 1}) {
        // Parsing the numbers compares the scores alone, independent of the spacing that other
        // tests pin.
        std::istringstream all(LogOfFrame(input, n, {{"param3", AVSValue(10)}}));
        std::istringstream one(LogOfFrame(input, n, {{"param3", AVSValue(3)}}));
        unsigned frame_all, frame_one, score;
        std::vector<unsigned> fields(10);
        all >> frame_all;
        for (unsigned& f : fields) all >> f;
        one >> frame_one >> score;
        // A line with too few fields sets the stream's fail state, so a missing score is caught
        // before the values are compared.
        ASSERT_FALSE(all.fail() || one.fail());
        EXPECT_EQ(frame_all, unsigned(n));
        EXPECT_EQ(frame_one, unsigned(n));
        EXPECT_EQ(score, fields[3]);
    }
}

TEST_F(LogFormat, SelectorsOutsideZeroToTenCreateTheFileAndWriteNothing) {
    PClip input = SpikeAtFrame7();
    for (int selector : {11, -1, 1000, int(0x80000000u)}) {
        SCOPED_TRACE("selector " + std::to_string(selector));
        // Checked before each request, so the file found afterwards must come from this one.
        EXPECT_FALSE(FileExists("log.txt"));
        {
            PClip filter = Call(input, {{"param1", AVSValue("log.txt")}, {"param3", AVSValue(selector)}});
            filter->GetFrame(7, &env_);
        }
        EXPECT_TRUE(FileExists("log.txt"));
        EXPECT_EQ(ReadFile("log.txt"), "");
        std::remove("log.txt");
    }
}

TEST_F(LogFormat, LinesAreAppendedNeverTruncated) {
    WriteFile("log.txt", "earlier\r\n");
    PClip input = SpikeAtFrame7();
    PClip filter = Call(input, {{"param1", AVSValue("log.txt")}, {"param3", AVSValue(3)}});
    filter->GetFrame(7, &env_);
    filter->GetFrame(0, &env_);
    filter->GetFrame(7, &env_);  // a frame asked twice is logged twice
    // Selector 11 opens the same log but writes no line; the earlier content must survive that
    // opening too.
    PClip quiet = Call(input, {{"param1", AVSValue("log.txt")}, {"param3", AVSValue(11)}});
    quiet->GetFrame(7, &env_);
    EXPECT_EQ(ReadFile("log.txt"), "earlier\r\n     7      312\r\n     0        0\r\n     7      312\r\n");
}

TEST_F(LogFormat, UnopenableLogIsPassedOverInSilence) {
    // A directory in place of a file, then a file in a directory that does not exist, by relative
    // and by absolute path.
    const std::vector<std::string> paths = {dir_.path(), "missing/log.txt", dir_.path() + "/missing/log.txt"};
    MemoryClip* source = new MemoryClip(Yuy2Info(2, 16));
    PClip input(source);
    PVideoFrame made = MakeFrame(4, 16, kSpike);
    const VideoFrame* first = made.get();
    source->AddFrame(std::move(made));
    source->AddFrame(MakeFrame(4, 16, kBlack));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // The filter reads the path's text at request time, so the string behind c_str() must
        // outlive it; `paths` does.
        PClip filter = Call(input, {{"param1", AVSValue(path.c_str())}, {"param3", AVSValue(10)}});
        PVideoFrame frame;
        EXPECT_NO_THROW(frame = filter->GetFrame(0, &env_));
        EXPECT_EQ(frame.get(), first);
        EXPECT_EQ(frame->GetReadPtr()[10 * frame->GetPitch()], 80) << "the frame was changed";
        EXPECT_EQ(ListCurrentDir(), std::vector<std::string>{});
    }
}

TEST_F(LogFormat, FrameNumbersBeyondSixDigitsAreWrittenWhole) {
    MemoryClip* source = new MemoryClip(Yuy2Info(2, 16));
    PClip input(source);
    PVideoFrame black(MakeFrame(4, 16, kBlack));
    PVideoFrame spike(MakeFrame(4, 16, kSpike));
    // Only two frames exist, and the clip holds references to them over and over. The last index
    // is 1000001, which gives frame 1000000 the black successor it needs.
    for (int i = 0; i < 1000002; ++i) source->AddFrame(i == 999999 || i == 1000000 ? spike : black);
    EXPECT_EQ(LogOfFrame(input, 999999, {}), "999999      937\r\n");
    // Six is a minimum width: a seventh digit widens the line and nothing is cut off.
    EXPECT_EQ(LogOfFrame(input, 1000000, {}), "1000000      937\r\n");
    EXPECT_EQ(LogOfFrame(input, 1000000, {{"param3", AVSValue(10)}}),
              "1000000      937      937        0      312        0      312      937        0        0      312\r\n");
}

}  // namespace
