// How the script arguments reach the filter: seen in the log's name and
// lines, after one request for frame 0 over a fixture with known scores.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/plugin/plugin_test_support.h"

namespace {

// Frame 0: one bright line (frame line 10) in an otherwise black top field;
// frame 1 black. Scores worked by hand (row 4, height 16: one scored field
// line, two luma positions, divisor 64): the spike's weave with a black field
// sums 60 one way and 20 the other, giving 937 and 312; with threshold 10
// only the reduced differences of 20 count, giving 625 and 0.
const LumaFn kSpike = [](int line, int) { return line == 10 ? 80 : 0; };
const LumaFn kBlack = [](int, int) { return 0; };

const std::string kLine0 = "     0      937\r\n";
const std::string kLine0Threshold10 = "     0      625\r\n";
const std::string kAllColumns = "     0      937      937        0      312        0      312      937        0        0      312\r\n";
const std::string kAllColumnsThreshold10 =
    "     0      625      625        0        0        0        0      625        0        0        0\r\n";

class Arguments : public PluginTest {
protected:
    PClip Fixture() { return MakeClip(4, 16, {kSpike, kBlack}); }
    void ExpectOnlyLog(const std::string& name, const std::string& bytes) {
        EXPECT_EQ(ListCurrentDir(), std::vector<std::string>{name});
        EXPECT_EQ(ReadFile(name), bytes);
    }
};

struct NamedCase {
    const char* label;
    std::vector<NamedArgument> named;
    const char* log;
    std::string bytes;
};

TEST_F(Arguments, NamedArgumentsThroughTheMatcher) {
    const std::vector<NamedCase> cases = {
        {"all omitted", {}, "vantrice.txt", kLine0},
        {"only param3 = 10", {{"param3", AVSValue(10)}}, "vantrice.txt", kAllColumns},
        {"param2 = -5 acts as 0", {{"param2", AVSValue(-5)}}, "vantrice.txt", kLine0},
        {"param2 = 10", {{"param2", AVSValue(10)}}, "vantrice.txt", kLine0Threshold10},
        {"all three", {{"param1", AVSValue("log.txt")}, {"param2", AVSValue(10)}, {"param3", AVSValue(10)}},
         "log.txt", kAllColumnsThreshold10},
        {"names in another case", {{"PARAM1", AVSValue("upper.txt")}, {"Param3", AVSValue(3)}}, "upper.txt",
         "     0      312\r\n"},
    };
    for (const NamedCase& c : cases) {
        SCOPED_TRACE(c.label);
        {
            PClip filter = Call(Fixture(), c.named);
            filter->GetFrame(0, &env_);
        }
        ExpectOnlyLog(c.log, c.bytes);
        std::remove(c.log);
    }
}

TEST_F(Arguments, PositionalArgumentsThroughTheMatcher) {
    PClip filter = env_.Apply("vantrice", {AVSValue(Fixture()), AVSValue("pos.txt"), AVSValue(10), AVSValue(10)})
                       .AsClip();
    filter->GetFrame(0, &env_);
    ExpectOnlyLog("pos.txt", kAllColumnsThreshold10);
}

TEST_F(Arguments, EmptyPathIsKeptNotReplacedByTheDefault) {
    PClip filter = Call(Fixture(), {{"param1", AVSValue("")}});
    PVideoFrame frame = filter->GetFrame(0, &env_);
    EXPECT_TRUE(frame);
    // An empty name cannot be opened: nothing is written anywhere.
    EXPECT_EQ(ListCurrentDir(), std::vector<std::string>{});
}

struct ArrayCase {
    const char* label;
    std::vector<AVSValue> tail;  // positions 1.. of the array
    const char* log;
    std::string bytes;
};

// The apply function called with arrays the matcher would never build.
TEST_F(Arguments, WrongKindsAndShortArraysTakeTheDefaults) {
    const std::vector<ArrayCase> cases = {
        {"int, string, float", {AVSValue(7), AVSValue("x"), AVSValue(2.5f)}, "vantrice.txt", kLine0},
        {"float threshold, string selector", {AVSValue("a.txt"), AVSValue(10.0f), AVSValue("3")}, "a.txt", kLine0},
        {"bool threshold", {AVSValue("b.txt"), AVSValue(true), AVSValue(10)}, "b.txt", kAllColumns},
        {"bool selector", {AVSValue("e.txt"), AVSValue(10), AVSValue(false)}, "e.txt", kLine0Threshold10},
        {"undefined path and threshold", {AVSValue(), AVSValue(), AVSValue(10)}, "vantrice.txt", kAllColumns},
        {"clip only", {}, "vantrice.txt", kLine0},
        {"clip and path", {AVSValue("c.txt")}, "c.txt", kLine0},
        {"clip, path, threshold", {AVSValue("d.txt"), AVSValue(10)}, "d.txt", kLine0Threshold10},
    };
    ApplyFunc apply = Apply();
    ASSERT_NE(apply, nullptr);
    for (const ArrayCase& c : cases) {
        SCOPED_TRACE(c.label);
        {
            std::vector<AVSValue> args = {AVSValue(Fixture())};
            args.insert(args.end(), c.tail.begin(), c.tail.end());
            PClip filter = apply(AVSValue(args.data(), int(args.size())), nullptr, &env_).AsClip();
            ASSERT_TRUE(filter);
            filter->GetFrame(0, &env_);
        }
        ExpectOnlyLog(c.log, c.bytes);
        std::remove(c.log);
    }
}

TEST_F(Arguments, PathTextIsUsedWhereTheHostKeepsIt) {
    char path[] = "first.txt";
    std::vector<AVSValue> args = {AVSValue(Fixture()), AVSValue(path)};
    PClip filter = Apply()(AVSValue(args.data(), int(args.size())), nullptr, &env_).AsClip();
    std::memcpy(path, "other.txt", sizeof path);
    filter->GetFrame(0, &env_);
    ExpectOnlyLog("other.txt", kLine0);
}

TEST_F(Arguments, RelativePathIsResolvedAtEachRequest) {
    PClip filter = Call(Fixture());
    ASSERT_EQ(mkdir("later", 0755), 0);
    ASSERT_EQ(chdir("later"), 0);
    filter->GetFrame(0, &env_);
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_FALSE(FileExists("vantrice.txt"));
    EXPECT_EQ(ReadFile("later/vantrice.txt"), kLine0);
}

}  // namespace
