// vantrice-run driven as a user drives it, with the built plugin loaded by
// LoadPlugin, on clips made by ffmpeg at test time. Logs are compared byte
// for byte with an independent model computed from the clips' luma.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run/comb_reference.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_dir.h"

namespace {

namespace fs = std::filesystem;

// The build supplies these three paths as macros. RunTool puts kRun between single quotes in a
// shell command, and Load and Clip paths land between double quotes in scripts, so none of them
// may contain such a quote.
const std::string kRun = VANTRICE_RUN_PATH;
const std::string kPlugin = VANTRICE_PLUGIN_PATH;
const std::string kClips = CLIP_DIR;

std::string Clip(const std::string& name) {
    return kClips + "/" + name;
}

// A fresh folder per test.
std::string TestDir() { return FreshTestDir("vantrice_run_e2e"); }

// A run that did not end in a normal exit leaves `exited` false and `code` at -1, a value no exit
// status can take, so a comparison with an expected code fails too. The two texts are copies, so a
// later run in the same folder cannot change them.
struct Result {
    bool exited = false;
    int code = -1;
    std::string out;
    std::string err;
};

// Runs vantrice-run with `args` (already quoted) in `cwd`.
Result RunTool(const std::string& args, const std::string& cwd, const std::string& stdin_path = "/dev/null") {
    // Both streams go to files in `cwd`, which the shell empties at the start of each run. A test
    // that runs the tool twice in one folder therefore reads the second run's text alone.
    const std::string out = cwd + "/stdout.txt", err = cwd + "/stderr.txt";
    // The paths are quoted but `args` is not, so the shell splits it into words and one string can
    // carry several options. The redirections belong to the tool's command and take effect after
    // the cd: a relative `stdin_path` would be looked up in `cwd`. When the cd fails, the tool is
    // not started.
    const std::string command = "cd '" + cwd + "' && '" + kRun + "' " + args + " >'" + out + "' 2>'" + err + "' <'" +
                                stdin_path + "'";
    // system() gives a wait status, not an exit code, so it must go through WIFEXITED and
    // WEXITSTATUS before it can be compared: on Linux a plain exit code 1 arrives here as 256.
    const int status = std::system(command.c_str());
    Result r;
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

// Single quotes carry double quotes, line breaks and backslashes of an inline script through the
// shell unchanged. The text itself must hold no single quote, which would end the quoting early.
std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// Writes `text` as script.avs in `dir` and runs it.
Result RunScript(const std::string& dir, const std::string& text, const std::string& options = "",
                 const std::string& stdin_path = "/dev/null") {
    // A second call with the same `dir` replaces the script but leaves the files of the run
    // before, log.txt included. Tests that check for a missing log must do so before a run that
    // writes it.
    WriteFile(dir + "/script.avs", text);
    return RunTool(options + " script.avs", dir, stdin_path);
}

std::string Load() {
    return "LoadPlugin(\"" + kPlugin + "\")\n";
}

// Reads a clip on its first use and keeps it until the process ends. A std::map does not move its
// elements when others are added, so a test may hold references to two clips at once. The key is a
// name in the clip folder; files written into a test folder go through ReadLuma directly, since
// the same name holds other pictures in the next test.
const LumaClip& Luma(const std::string& name) {
    static std::map<std::string, LumaClip> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, ReadLuma(Clip(name))).first;
    return it->second;
}

// The frame payloads of a Y4M file (bytes after each FRAME header).
std::vector<std::string> FramePayloads(const std::string& path, size_t frame_bytes) {
    // Splits by size, not by searching for the next FRAME: picture bytes can have any value, a
    // line feed included. `frame_bytes` must therefore be exactly the payload size of the clip's
    // format, or the next header is looked for in the wrong place.
    const std::string bytes = ReadFile(path);
    std::vector<std::string> frames;
    // The stream header ends at the first line feed. Without one there are no frames, and the
    // result is empty.
    size_t at = bytes.find('\n');
    if (at == std::string::npos) return frames;
    ++at;
    while (at < bytes.size()) {
        // Y4M allows parameters after the word FRAME, so the header is skipped up to its line feed
        // and not by a fixed length.
        const size_t eol = bytes.find('\n', at);
        if (eol == std::string::npos) break;
        at = eol + 1;
        // substr stops at the end of the file, so a cut-off last frame still counts, as a shorter
        // string. Tests that compare payloads notice it by content, not by the number of frames.
        frames.push_back(bytes.substr(at, frame_bytes));
        at += frame_bytes;
    }
    return frames;
}

// A 4:2:2 Y4M of an odd size cut from a larger one; ffmpeg itself makes
// only even 4:2:2 sizes. Chroma lines hold (width + 1) / 2 samples.
void WriteCut422(const std::string& from, int src_w, int src_h, int w, int h, const std::string& to) {
    // Rounding up gives an odd width's last luma sample a chroma sample of its own: width 359 has
    // 180 per line, width 358 has 179. For a 720x480 source src_cw is 360 and src_bytes is 345600
    // + 2 * 172800 = 691200.
    const size_t src_cw = size_t(src_w + 1) / 2, cw = size_t(w + 1) / 2;
    const size_t src_bytes = size_t(src_w) * src_h + 2 * src_cw * src_h;
    std::string out = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F30000:1001 Ip C422\n";
    for (const std::string& f : FramePayloads(from, src_bytes)) {
        out += "FRAME\n";
        // Takes the first `w` samples of each of the first `h` lines, so the cut keeps the top
        // left corner. Two cuts of different sizes from one clip agree wherever they overlap,
        // which the Crop test relies on.
        for (int y = 0; y < h; ++y) out += f.substr(size_t(y) * src_w, size_t(w));
        // The two chroma planes follow the luma plane one after the other. In 4:2:2 they have as
        // many lines as the luma, so `h` is not halved here and an odd height needs no rounding.
        // For 720x480 the planes start at bytes 345600 and 518400.
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < h; ++y) out += f.substr(size_t(src_w) * src_h + p * src_cw * src_h + y * src_cw, cw);
    }
    WriteFile(to, out);
}

// One run of the plugin: `threshold` is passed as param2 and `selector` as param3, and the same
// two values go to the reference model.
struct LogCase {
    const char* clip;
    int threshold;
    int selector;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case, so it
// has to stay in the namespace of LogCase. Without it the value would be shown as raw bytes.
void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.clip << " threshold " << c.threshold << " selector " << c.selector;
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, and names must not
// repeat within a suite. The extension is cut off at the dot and a minus sign becomes "m":
// telecined_720.y4m with threshold -1 and selector 7 is telecined_720_tm1_s7.
std::string LogCaseName(const ::testing::TestParamInfo<LogCase>& info) {
    std::string name = info.param.clip;
    name = name.substr(0, name.find('.'));
    return name + "_t" + (info.param.threshold < 0 ? "m" + std::to_string(-info.param.threshold)
                                                   : std::to_string(info.param.threshold)) +
           "_s" + std::to_string(info.param.selector);
}

class LogBytesTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogBytesTest, EqualTheModelOfTheClipsLuma) {
    const LogCase& c = GetParam();
    const std::string dir = TestDir();
    // `dir` goes into param1 so that the log's place does not depend on the current folder;
    // LogPathTest and RelativePathTest cover relative names.
    const Result r = RunScript(dir, Load() + "Y4MSource(\"" + Clip(c.clip) + "\")\nvantrice(param1=\"" + dir +
                                        "/log.txt\", param2=" + std::to_string(c.threshold) +
                                        ", param3=" + std::to_string(c.selector) + ")\n");
    ASSERT_TRUE(r.exited);
    ASSERT_EQ(r.code, 0) << r.err;
    // Checked apart from the contents, because the expected log may be empty and the comparison
    // below would not clearly tell a missing file from an empty one.
    ASSERT_TRUE(fs::exists(dir + "/log.txt")) << "the log is created even when no line is written";
    const std::string want = ReferenceLog(Luma(c.clip), c.threshold, c.selector);
    EXPECT_EQ(ReadFile(dir + "/log.txt"), want);
    // Two empty texts would compare equal and prove nothing, so for selectors 0 to 10 the model
    // itself must give lines. Selector 11 lies outside that range and is left out of this check.
    if (c.selector >= 0 && c.selector <= 10) {
        EXPECT_FALSE(want.empty());
    }
}

std::vector<LogCase> AllLogCases() {
    // Four kinds of clip at two sizes, with eight settings for each, make 64 runs.
    const char* clips[] = {"telecined_720.y4m", "tff_720.y4m", "bff_720.y4m", "progressive_720.y4m",
                           "telecined_358.y4m", "tff_358.y4m", "bff_358.y4m", "progressive_358.y4m"};
    // Pairs of threshold and selector. They include a negative threshold, 255 as a large one, and
    // selectors on both sides of the range that must give lines: 0 and 10 inside it, 11 just past
    // it.
    const int settings[][2] = {{0, 10}, {4, 10}, {0, 0}, {2, 3}, {-1, 7}, {12, 8}, {255, 10}, {1, 11}};
    std::vector<LogCase> cases;
    for (const char* clip : clips)
        for (const auto& s : settings) cases.push_back({clip, s[0], s[1]});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Clips, LogBytesTest, ::testing::ValuesIn(AllLogCases()), LogCaseName);

// The model is only worth something if the clips differ in what it sees:
// a telecined clip combs on two frames of five, a progressive one never.
TEST(ClipModelTest, TelecinedClipShowsTheCadenceAndProgressiveDoesNot) {
    // Both references stay valid together because Luma's cache does not move its entries.
    const LumaClip& tel = Luma("telecined_720.y4m");
    const LumaClip& prog = Luma("progressive_720.y4m");
    std::vector<int> tel_scores, prog_scores;
    // A score needs frames n and n + 1, so twelve frames give eleven scores, n = 0 to 10. Index 0
    // takes the first of the ten columns.
    for (int n = 0; n + 1 < 12; ++n) {
        tel_scores.push_back(ReferenceScores(tel, n, 0)[0]);
        prog_scores.push_back(ReferenceScores(prog, n, 0)[0]);
    }
    int combed = 0;
    for (int n = 0; n < 11; ++n) {
        // Each frame is measured against the same frame of the progressive clip, not against a
        // fixed number, so detail in the picture counts on both sides. Where the progressive frame
        // scores 100, the telecined one must pass 200 to count as combed.
        if (tel_scores[size_t(n)] > 2 * prog_scores[size_t(n)]) ++combed;
    }
    // Two combed frames in five give four over ten frames, and the eleventh adds one or none,
    // depending on where the cadence starts. The limits 3 and 6 leave room for one frame more or
    // less than those 4 or 5.
    EXPECT_GE(combed, 3);
    EXPECT_LE(combed, 6);
}

// Shows that the filter passes pictures through untouched while it logs, for both clip sizes.
TEST(OutputTest, FramesAreByteIdenticalToInputFramesBeforeTheLast) {
    for (const char* clip : {"telecined_720.y4m", "bff_358.y4m"}) {
        const std::string dir = TestDir();
        const Result r = RunScript(dir, Load() + "Y4MSource(\"" + Clip(clip) + "\")\nvantrice(param1=\"log.txt\")\n",
                                   "-o out.y4m");
        ASSERT_EQ(r.code, 0) << r.err;
        const LumaClip& luma = Luma(clip);
        // In 4:2:2 the two half-width chroma planes together are as large as the luma: 358x242
        // gives 86636 * 2 = 173272 bytes. This short form holds for even widths only.
        const size_t frame_bytes = size_t(luma.width) * luma.height * 2;
        const std::vector<std::string> in = FramePayloads(Clip(clip), frame_bytes);
        const std::vector<std::string> out = FramePayloads(dir + "/out.y4m", frame_bytes);
        ASSERT_EQ(in.size(), 12u);
        // The filter compares a frame with the next one, so the last input frame has no output.
        // This has to be an ASSERT, because the loop below uses the output's indices on `in`.
        ASSERT_EQ(out.size(), in.size() - 1) << clip;
        // EXPECT_TRUE on a comparison, where EXPECT_EQ would print hundreds of kilobytes of
        // picture bytes on failure.
        for (size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(out[i] == in[i]) << clip << " frame " << i;
        EXPECT_EQ(ReadFile(dir + "/out.y4m").substr(0, 10), "YUV4MPEG2 ");
        EXPECT_NE(ReadFile(dir + "/out.y4m").find(" C422\n"), std::string::npos);
    }
}

// The script loads no plugin, so this covers the path from source to writer alone. No filter drops
// a frame, and the counts must be equal.
TEST(OutputTest, YV12ClipIsWrittenAs420Unchanged) {
    const std::string dir = TestDir();
    const Result r = RunScript(dir, "Y4MSource(\"" + Clip("telecined_420.y4m") + "\")\n", "-o -");
    ASSERT_EQ(r.code, 0) << r.err;
    // With "-o -" the video arrives in the captured standard output. It is written to a file again
    // because FramePayloads reads from a path.
    WriteFile(dir + "/stdout.y4m", r.out);
    // Chroma is halved both ways in 4:2:0: 86636 luma bytes and two planes of 179 * 121 = 21659
    // make 129954.
    const size_t frame_bytes = 358 * 242 + 2 * 179 * 121;
    const std::vector<std::string> in = FramePayloads(Clip("telecined_420.y4m"), frame_bytes);
    const std::vector<std::string> out = FramePayloads(dir + "/stdout.y4m", frame_bytes);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_TRUE(out == in);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "YUV4MPEG2 W358 H242 F30000:1001 C420");
}

TEST(PixelTypeTest, Yuv420GetsThePluginsMessageAndConvertToYUY2MakesItPass) {
    const std::string dir = TestDir();
    const std::string source = "Y4MSource(\"" + Clip("telecined_420.y4m") + "\")\n";
    Result r = RunScript(dir, Load() + source + "vantrice(param1=\"log.txt\", param3=10)\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "vantrice-run: script.avs, line 3: vantrice: YUY2 data only (no RGB); use ConvertToYUY2\n");
    EXPECT_FALSE(fs::exists(dir + "/log.txt"));

    r = RunScript(dir, Load() + source + "ConvertToYUY2()\nvantrice(param1=\"log.txt\", param3=10)\n");
    ASSERT_EQ(r.code, 0) << r.err;
    // The model reads the luma of the 4:2:0 file itself, so this also demands that ConvertToYUY2
    // leaves luma unchanged.
    EXPECT_EQ(ReadFile(dir + "/log.txt"), ReferenceLog(Luma("telecined_420.y4m"), 0, 10));
}

// `error` is dereferenced to tell the two kinds of case apart, so an accepted size needs an empty
// string and not a null pointer.
struct MessageCase {
    const char* name;
    int width, height;  // cut from progressive_720.y4m
    const char* error;  // empty: accepted
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

class GeometryTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(GeometryTest, FrameGeometryReachesThePlugin) {
    const MessageCase& c = GetParam();
    const std::string dir = TestDir();
    // The source size 720x480 is given by hand and must match the clip, since WriteCut422 computes
    // its plane offsets from it and does not read the header.
    WriteCut422(Clip("progressive_720.y4m"), 720, 480, c.width, c.height, dir + "/cut.y4m");
    const Result r = RunScript(dir, Load() + "Y4MSource(\"cut.y4m\")\nvantrice(param1=\"log.txt\")\n");
    if (*c.error) {
        EXPECT_EQ(r.code, 1);
        // Here the message names frame 0 and not a script line: the size is refused when the first
        // frame is requested, unlike the pixel type, which is refused during evaluation. The whole
        // text is compared, so a second message would fail the test too.
        EXPECT_EQ(r.err, std::string("vantrice-run: script.avs, frame 0: ") + c.error + "\n");
        EXPECT_FALSE(fs::exists(dir + "/log.txt"));
    } else {
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(ReadFile(dir + "/log.txt"), ReferenceLog(ReadLuma(dir + "/cut.y4m"), 0, 0));
    }
}

// With both sizes odd the width message is expected, which fixes the order of the two checks in
// the plugin.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GeometryTest,
    ::testing::Values(MessageCase{"odd_width", 359, 242, "vantrice: width must be a multiple of 2; use Crop"},
                      MessageCase{"odd_height", 358, 241, "vantrice: height must be a multiple of 2; use Crop"},
                      MessageCase{"both_odd", 359, 241, "vantrice: width must be a multiple of 2; use Crop"},
                      MessageCase{"even", 358, 242, ""}, MessageCase{"small", 30, 16, ""}),
    [](const ::testing::TestParamInfo<MessageCase>& i) { return std::string(i.param.name); });

// Negative sizes in Crop count back from the right and bottom edges, so (0, 0, -1, -1) turns
// 359x241 into 358x240. even.y4m is cut from the same corner at that size and therefore holds the
// same luma.
TEST(GeometryRemedyTest, CropNamedByTheWidthMessageMakesOddWidthPass) {
    const std::string dir = TestDir();
    WriteCut422(Clip("progressive_720.y4m"), 720, 480, 359, 241, dir + "/odd.y4m");
    WriteCut422(Clip("progressive_720.y4m"), 720, 480, 358, 240, dir + "/even.y4m");
    const Result r =
        RunScript(dir, Load() + "Y4MSource(\"odd.y4m\")\nCrop(0, 0, -1, -1)\nvantrice(param1=\"log.txt\", param3=10)\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir + "/log.txt"), ReferenceLog(ReadLuma(dir + "/even.y4m"), 0, 10));
}

TEST(FrameCountTest, OneFrameIsRefusedAndTwoGiveOneLine) {
    const std::string dir = TestDir();
    Result r = RunScript(dir, Load() + "Y4MSource(\"" + Clip("one_frame.y4m") + "\")\nvantrice()\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "vantrice-run: script.avs, line 3: vantrice: more than 2 frames are required\n");
    r = RunScript(dir, Load() + "Y4MSource(\"" + Clip("two_frames.y4m") + "\")\nvantrice(param1=\"log.txt\", param3=10)\n",
                  "--info");
    EXPECT_EQ(r.code, 0) << r.err;
    // Two frames in, one frame out: the clip that the script returns is already shorter by one.
    EXPECT_NE(r.out.find("frames: 1\n"), std::string::npos) << r.out;
    // The --info run must come before the full run below, which writes log.txt in this same
    // folder.
    EXPECT_FALSE(fs::exists(dir + "/log.txt")) << "--info requests no frame";
    r = RunScript(dir, Load() + "Y4MSource(\"" + Clip("two_frames.y4m") + "\")\nvantrice(param1=\"log.txt\", param3=10)\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir + "/log.txt"), ReferenceLog(Luma("two_frames.y4m"), 0, 10));
}

// The script lies in a subfolder while the tool is started in `dir`, so the two candidate places
// for the default log differ. With no arguments the log must equal the model at threshold 0 and
// selector 0.
TEST(LogPathTest, DefaultLogLandsInTheCurrentDirectory) {
    const std::string dir = TestDir();
    fs::create_directories(dir + "/elsewhere");
    WriteFile(dir + "/elsewhere/script.avs", Load() + "Y4MSource(\"" + Clip("tff_358.y4m") + "\")\nvantrice()\n");
    const Result r = RunTool("elsewhere/script.avs", dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/elsewhere/vantrice.txt"));
    EXPECT_EQ(ReadFile(dir + "/vantrice.txt"), ReferenceLog(Luma("tff_358.y4m"), 0, 0));
}

TEST(StandardInputTest, DashReadsTheStreamAsItComes) {
    const std::string dir = TestDir();
    // RunTool redirects the clip into standard input, which the script names as "-". The log must
    // be the one the same clip would give when opened by name.
    const Result r = RunScript(dir, Load() + "Y4MSource(\"-\")\nvantrice(param1=\"log.txt\", param3=10)\n", "",
                               Clip("telecined_358.y4m"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir + "/log.txt"), ReferenceLog(Luma("telecined_358.y4m"), 0, 10));
}

TEST(FrameRangeTest, StartAndEndLimitTheRequests) {
    const std::string dir = TestDir();
    const Result r = RunScript(
        dir, Load() + "Y4MSource(\"" + Clip("tff_358.y4m") + "\")\nvantrice(param1=\"log.txt\", param3=10)\n",
        "--start 3 --end 6");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string all = ReferenceLog(Luma("tff_358.y4m"), 0, 10);
    // The length of one line, taken from the first. Slicing by multiples of it works because the
    // lines are of equal width at this selector.
    const size_t line = all.find("\r\n") + 2;
    EXPECT_EQ(ReadFile(dir + "/log.txt"), all.substr(3 * line, 4 * line));
}

struct ReadAheadCase {
    const char* name;
    std::string script;  // without LoadPlugin; writes log.txt when it calls vantrice
};

// The cases cover both pixel types, a conversion, a crop, an odd-sized YV12 clip and both
// generated and file sources. The ranges in the test reach frame 8, so a new case needs at least
// nine frames after its filters.
std::vector<ReadAheadCase> ReadAheadCases() {
    const std::string vantrice = "vantrice(param1=\"log.txt\", param3=10)\n";
    std::vector<ReadAheadCase> cases = {
        {"y4m_422", "Y4MSource(\"" + Clip("telecined_720.y4m") + "\")\n" + vantrice},
        {"y4m_420_converted", "Y4MSource(\"" + Clip("telecined_420.y4m") + "\")\nConvertToYUY2()\n" + vantrice},
        {"y4m_420", "Y4MSource(\"" + Clip("telecined_420.y4m") + "\")\n"},
        {"y4m_cropped", "Y4MSource(\"" + Clip("tff_358.y4m") + "\").Crop(4, 2, -6, -2)\n"},
        {"pulldown_yuy2", "PulldownSource(frames=30, width=96, height=64)\n" + vantrice},
        {"pulldown_yv12", "PulldownSource(frames=30, width=97, height=63, pixel_type=\"YV12\")\n"},
    };
#if defined(VANTRICE_HAVE_FFMS2)
    cases.push_back({"video_source", "VideoSource(\"" + Clip("mpeg2.mpg") + "\")\nConvertToYUY2()\n" + vantrice});
    cases.push_back({"video_source_yv12", "VideoSource(\"" + Clip("mpeg2.mpg") + "\")\n"});
#endif
    return cases;
}

// Reading ahead changes nothing a run writes, from the first frame or
// from a jump into the clip.
TEST(ReadAheadRunTest, OutputAndLogAreTheSameWithoutReadingAhead) {
    for (const ReadAheadCase& c : ReadAheadCases()) {
        for (const std::string range : {"", "--start 5", "--start 3 --end 8"}) {
            std::string output[2], log[2];
            // Index 0 holds the run with reading ahead, index 1 the one without. The fresh folder
            // for each run keeps files left by the first from passing as the second's.
            for (int off = 0; off < 2; ++off) {
                const std::string dir = TestDir();
                const Result r = RunScript(dir, Load() + c.script,
                                           "-q -o out.y4m " + range + (off ? " --no-read-ahead" : ""));
                ASSERT_EQ(r.code, 0) << c.name << " " << range << ": " << r.err;
                output[off] = ReadFile(dir + "/out.y4m");
                log[off] = ReadFile(dir + "/log.txt");
            }
            // Two outputs without pictures would also be equal. The smallest clip here, 97x63 in
            // YV12, has more than 9000 bytes in one frame, so 1000 is passed as soon as one frame
            // is written.
            EXPECT_GT(output[0].size(), 1000u) << c.name << " " << range;
            EXPECT_TRUE(output[0] == output[1]) << c.name << " " << range << ": the output differs";
            EXPECT_EQ(log[0], log[1]) << c.name << " " << range;
        }
    }
}

// The threads of vantrice-run while it writes the first frame into a pipe
// that nobody reads yet.
int ThreadsWhileWritingTheFirstFrame(const std::string& dir, const std::string& option) {
    WriteFile(dir + "/script.avs", "Y4MSource(\"" + Clip("telecined_720.y4m") + "\")\n");
    const std::string fifo = dir + "/out.y4m";
    // The pipe must exist before the tool starts; otherwise the tool would create out.y4m as an
    // ordinary file and would not be held up by its reader.
    if (mkfifo(fifo.c_str(), 0600) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // The child changes folder itself, so the relative names in its arguments resolve while
        // the test process stays where it is.
        if (chdir(dir.c_str()) == 0) {
            if (option.empty())
                execl(kRun.c_str(), kRun.c_str(), "-q", "-o", "out.y4m", "script.avs", static_cast<char*>(nullptr));
            else
                execl(kRun.c_str(), kRun.c_str(), "-q", option.c_str(), "-o", "out.y4m", "script.avs",
                      static_cast<char*>(nullptr));
        }
        // Reached only when chdir or execl fails. _exit ends the child without running the test
        // program's exit handlers or writing out its copied stdio buffers a second time.
        _exit(127);
    }
    // Opening a FIFO for reading waits until the other side opens it for writing, so the two
    // processes meet here without a sleep.
    const int fd = open(fifo.c_str(), O_RDONLY);
    char byte = 0;
    // stdio holds the header back until frame 0, requested by then, is
    // written; the pipe fills long before all of that frame (675 KiB) is in.
    const bool started = fd >= 0 && read(fd, &byte, 1) == 1;
    int threads = -1;
    if (started) {
        threads = 0;
        // Linux lists one folder per thread under /proc/PID/task. The count is taken while the
        // tool is stuck in its write, so its threads cannot have ended after finishing the clip.
        for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
            threads += entry.is_directory();
    }
    if (fd >= 0) {
        char buffer[65536];
        // The rest has to be read before closing: the blocked writer can then finish and exit with
        // 0, while closing early would end it with SIGPIPE and turn the result into -2.
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        close(fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? threads : -2;
}

// ThreadSanitizer starts a thread of its own beside a second one.
TEST(ReadAheadRunTest, ReadingAheadTakesASecondThread) {
    // At least two with reading ahead, since a sanitizer may add a thread, but exactly one without
    // it, where there is no second thread to bring another along.
    EXPECT_GE(ThreadsWhileWritingTheFirstFrame(TestDir() + "/", ""), 2);
    EXPECT_EQ(ThreadsWhileWritingTheFirstFrame(TestDir() + "/", "--no-read-ahead"), 1);
}

TEST(HelpTest, PrintsUsageAndSucceeds) {
    const std::string dir = TestDir();
    const Result r = RunTool("--help", dir);
    EXPECT_EQ(r.code, 0);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test that
    // does not search the whole text. Later tests use the same form.
    EXPECT_EQ(r.out.rfind("usage: vantrice-run [options] SCRIPT\n", 0), 0u) << r.out;
    for (const char* option : {"-e TEXT", "-o FILE", "--start N", "--end N", "--info", "--progress", "-q", "--no-read-ahead"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_EQ(r.err, "");
}

// Scripts written on Windows: CR LF line ends, and an error still names its line.
TEST(ScriptFileTest, CrLfScriptRunsAndCountsLines) {
    const std::string dir = TestDir();
    // Load() ends its line with LF alone, so this script mixes both kinds of line end.
    Result r = RunScript(dir, Load() + "# clip\r\nY4MSource(\"" + Clip("tff_358.y4m") +
                                  "\")\r\nvantrice(param1=\"log.txt\", param3=10)\r\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir + "/log.txt"), ReferenceLog(Luma("tff_358.y4m"), 0, 10));
    r = RunScript(dir, "x = 1\r\n\r\ny = Nope()\r\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "vantrice-run: script.avs, line 3: there is no function named 'Nope'\n");
}

TEST(InfoTest, PrintsTheFinalClipsProperties) {
    const std::string dir = TestDir();
    const Result r = RunScript(dir, Load() + "Y4MSource(\"" + Clip("telecined_720.y4m") + "\").vantrice()\n", "--info");
    ASSERT_EQ(r.code, 0) << r.err;
    // Describes the clip after the filter: 11 frames from a file of 12. No frame is requested, so
    // the default log must not appear either.
    EXPECT_EQ(r.out, "width: 720\nheight: 480\nframes: 11\nframe rate: 30000/1001 (29.970 fps)\npixel type: YUY2\n");
    EXPECT_FALSE(fs::exists(dir + "/vantrice.txt"));
}

TEST(ProgressTest, ForcedProgressLineGoesToStandardErrorAndQuietSilencesIt) {
    const std::string dir = TestDir();
    // Standard error goes to a file in these runs, so the line shows up only because --progress
    // forces it. With both options -q wins, and with neither nothing is printed.
    Result r = RunScript(dir, "PulldownSource(frames=7, width=64, height=32)\n", "--progress");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("frame 7/7 (100%)"), std::string::npos) << r.err;
    r = RunScript(dir, "PulldownSource(frames=7, width=64, height=32)\n", "--progress -q");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    r = RunScript(dir, "PulldownSource(frames=7, width=64, height=32)\n");  // standard error is a file here
    EXPECT_EQ(r.err, "");
}

TEST(PulldownSourceRunTest, LogShowsTwoCombedFramesInEveryFive) {
    const std::string dir = TestDir();
    // Quote keeps the double quotes of the inline script away from the shell. The clip has 21
    // frames, so the log has 20 lines.
    const Result r = RunTool("-e " + Quote(Load() + "PulldownSource(frames=21)\nvantrice(param1=\"log.txt\")"), dir);
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream log(ReadFile(dir + "/log.txt"));
    // With param3 left out a line holds two numbers, the frame and one score, and the loop reads
    // them in pairs. The frame number is dropped; the position in `scores` stands for it.
    std::vector<int> scores;
    int n = 0, score = 0;
    while (log >> n >> score) scores.push_back(score);
    ASSERT_EQ(scores.size(), 20u);
    // `combed_min` starts above any expected score so that the first combed frame replaces it.
    int clean_max = 0, combed_min = 1 << 30;
    for (int i = 0; i < 20; ++i) {
        // Frames 1, 2, 6, 7, 11, 12, 16 and 17 are the combed ones, eight of twenty.
        if (i % 5 == 1 || i % 5 == 2)
            combed_min = std::min(combed_min, scores[size_t(i)]);
        else
            clean_max = std::max(clean_max, scores[size_t(i)]);
    }
    // The weakest combed frame must stand far above the worst clean one: with a clean maximum of 3
    // it must pass 40. The added 10 keeps a real demand when the clean frames score 0.
    EXPECT_GT(combed_min, 10 * clean_max + 10) << "clean up to " << clean_max << ", combed from " << combed_min;
}

#if defined(VANTRICE_HAVE_FFMS2)
// The two runs share a folder, so they write logs of different names; one name would lose the
// first log before the comparison.
TEST(VideoSourceTest, Mpeg2GivesTheSameLogAsFfmpegsDecodeThroughY4M) {
    const std::string dir = TestDir();
    Result r = RunScript(dir, Load() + "VideoSource(\"" + Clip("mpeg2.mpg") +
                                  "\")\nConvertToYUY2()\nvantrice(param1=\"video.txt\", param3=10)\n",
                         "-q");
    ASSERT_EQ(r.code, 0) << r.err;
    r = RunScript(dir, Load() + "Y4MSource(\"" + Clip("mpeg2_decoded.y4m") +
                           "\")\nConvertToYUY2()\nvantrice(param1=\"y4m.txt\", param3=10)\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string video = ReadFile(dir + "/video.txt");
    // Nineteen lines belong to twenty frames. The count also keeps two empty logs from passing as
    // equal.
    EXPECT_EQ(std::count(video.begin(), video.end(), '\n'), 19);
    EXPECT_EQ(video, ReadFile(dir + "/y4m.txt"));
}

// Frame-accurate: starting in the middle gives the same lines as a run
// from the first frame.
TEST(VideoSourceTest, StartingInTheMiddleGivesTheSameLines) {
    const std::string dir = TestDir();
    const Result r = RunScript(dir, Load() + "VideoSource(\"" + Clip("mpeg2.mpg") +
                                        "\")\nConvertToYUY2()\nvantrice(param1=\"log.txt\", param3=10)\n",
                               "-q --start 13 --end 17");
    ASSERT_EQ(r.code, 0) << r.err;
    // The expected lines come from the model on ffmpeg's decode, not from another run of the tool,
    // so an error common to both runs would still show. Frames 13 to 17 are five lines, starting
    // 13 lines in.
    const std::string all = ReferenceLog(Luma("mpeg2_decoded.y4m"), 0, 10);
    const size_t line = all.find("\r\n") + 2;
    EXPECT_EQ(ReadFile(dir + "/log.txt"), all.substr(13 * line, 5 * line));
}

TEST(VideoSourceTest, RgbBecomesRGB32AndConvertsToYUY2) {
    const std::string dir = TestDir();
    // The same file is first described as RGB32, then refused by the filter, then accepted after
    // ConvertToYUY2. Four frames leave three log lines.
    Result r = RunScript(dir, "VideoSource(\"" + Clip("rgb.mkv") + "\")\n", "-q --info");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "width: 64\nheight: 48\nframes: 4\nframe rate: 25/1 (25.000 fps)\npixel type: RGB32\n");
    r = RunScript(dir, Load() + "VideoSource(\"" + Clip("rgb.mkv") + "\")\nvantrice()\n", "-q");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("vantrice: YUY2 data only (no RGB); use ConvertToYUY2"), std::string::npos) << r.err;
    r = RunScript(dir, Load() + "VideoSource(\"" + Clip("rgb.mkv") + "\")\nConvertToYUY2()\nvantrice(param1=\"log.txt\")\n",
                  "-q -o out.y4m");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string log = ReadFile(dir + "/log.txt");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
    // The 35 characters are the full stream header, 29 with its line feed, and the first FRAME
    // line, so an extra header field would fail here.
    EXPECT_EQ(ReadFile(dir + "/out.y4m").substr(0, 35), "YUV4MPEG2 W64 H48 F25:1 C422\nFRAME\n");
}

TEST(VideoSourceTest, FormatsWithoutAPlaceAskForPixelType) {
    const std::string dir = TestDir();
    // Without pixel_type the 4:4:4 file is refused, and the message must name the way out. The
    // runs below follow that advice, and both named types must open the file.
    Result r = RunScript(dir, "VideoSource(\"" + Clip("yuv444.mkv") + "\")\n", "-q --info");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("pixel format yuv444p is not supported"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("VideoSource(pixel_type=\"YUY2\")"), std::string::npos) << r.err;
    r = RunScript(dir, "VideoSource(\"" + Clip("yuv444.mkv") + "\", pixel_type=\"YUY2\")\n", "-q --info");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("pixel type: YUY2"), std::string::npos) << r.out;
    r = RunScript(dir, "VideoSource(\"" + Clip("yuv444.mkv") + "\", pixel_type=\"RGB32\")\n", "-q --info");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("pixel type: RGB32"), std::string::npos) << r.out;
}
#endif

// The defaults docs/vantrice-run.md gives: PulldownSource() is
// PulldownSource(frames=240, width=720, height=480, pixel_type="YUY2").
TEST(PulldownSourceRunTest, DefaultsAre240FramesOf720x480YUY2) {
    const std::string dir = TestDir();
    Result r = RunScript(dir, "PulldownSource()\n", "-q --info");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "width: 720\nheight: 480\nframes: 240\nframe rate: 30000/1001 (29.970 fps)\npixel type: YUY2\n");
    // Starting at 236 leaves frames 236 to 239, the four counted below. This reaches the last
    // default frame without writing all 240, which would take about 158 MiB.
    r = RunScript(dir, "PulldownSource()\n", "-q --start 236 -o defaults.y4m");
    ASSERT_EQ(r.code, 0) << r.err;
    r = RunScript(dir, "PulldownSource(frames=240, width=720, height=480, pixel_type=\"YUY2\")\n",
                  "-q --start 236 -o named.y4m");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string defaults = ReadFile(dir + "/defaults.y4m");
    EXPECT_EQ(defaults.substr(0, 37), "YUV4MPEG2 W720 H480 F30000:1001 C422\n");
    EXPECT_EQ(FramePayloads(dir + "/defaults.y4m", 720 * 480 * 2).size(), 4u);
    // The printed properties cannot show whether the pictures match, so the bytes of both runs are
    // compared as well.
    EXPECT_TRUE(defaults == ReadFile(dir + "/named.y4m")) << "the defaults differ from the named values";
}

// YV12 pictures are the YUY2 ones with chroma halved: the same luma, so the
// same log once converted.
TEST(PulldownSourceRunTest, YV12HasTheLumaOfYUY2) {
    const std::string dir = TestDir();
    Result r = RunScript(dir, "PulldownSource(frames=11, width=64, height=32, pixel_type=\"YV12\")\n",
                         "-q -o yv12.y4m");
    ASSERT_EQ(r.code, 0) << r.err;
    r = RunScript(dir, "PulldownSource(frames=11, width=64, height=32)\n", "-q -o yuy2.y4m");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir + "/yv12.y4m").substr(0, 35), "YUV4MPEG2 W64 H32 F30000:1001 C420\n");
    const LumaClip yv12 = ReadLuma(dir + "/yv12.y4m"), yuy2 = ReadLuma(dir + "/yuy2.y4m");
    // Without this count two readings that found no frames would compare equal.
    EXPECT_EQ(yv12.frames.size(), 11u);
    EXPECT_TRUE(yv12.frames == yuy2.frames);
    r = RunScript(dir, Load() + "PulldownSource(frames=11, width=64, height=32, pixel_type=\"YV12\")\n" +
                           "ConvertToYUY2()\nvantrice(param1=\"log.txt\", param3=10)\n");
    ASSERT_EQ(r.code, 0) << r.err;
    // The converted YV12 run is held to the model of the YUY2 clip's luma, which ties the two
    // pixel types together through the plugin as well.
    EXPECT_EQ(ReadFile(dir + "/log.txt"), ReferenceLog(yuy2, 0, 10));
}

// A script run from another folder: its relative paths (plugin, clip, log)
// are taken from the current folder, not from the script's, even where the
// script's folder holds a file of the same name.
TEST(RelativePathTest, ScriptPathsAreTakenFromTheCurrentFolder) {
    const std::string dir = TestDir();
    fs::create_directories(dir + "/scripts/logs");
    fs::create_directories(dir + "/logs");
    // The two files named clip.y4m hold different clips. If the name were resolved from the
    // script's folder, the log would be that of the progressive clip and the comparison would
    // fail.
    fs::copy_file(Clip("tff_358.y4m"), dir + "/clip.y4m");
    fs::copy_file(Clip("progressive_358.y4m"), dir + "/scripts/clip.y4m");
    const std::string plugin = fs::relative(kPlugin, dir).string();
    // A path starting with ".." is certain to be relative and to lead out of the test folder, so
    // the plugin cannot be found from another depth by accident.
    ASSERT_EQ(plugin.rfind("..", 0), 0u) << plugin;
    std::string script = "LoadPlugin(\"" + plugin + "\")\nY4MSource(\"clip.y4m\")\n";
#if defined(VANTRICE_HAVE_FFMS2)
    fs::copy_file(Clip("two_tracks.mkv"), dir + "/video.mkv");
    // The clip goes into a variable, so vantrice below still works on the Y4M clip. This line
    // checks only that the relative video path opens.
    script += "video = VideoSource(\"video.mkv\", track=1)\n";
#endif
    WriteFile(dir + "/scripts/run.avs", script + "vantrice(param1=\"logs/comb.txt\", param3=10)\n");
    const Result r = RunTool("-q scripts/run.avs", dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir + "/logs/comb.txt"), ReferenceLog(Luma("tff_358.y4m"), 0, 10));
    EXPECT_FALSE(fs::exists(dir + "/scripts/logs/comb.txt"));
    // From the scripts folder, where neither plugin path nor video exists.
    const Result there = RunTool("-q run.avs", dir + "/scripts");
    EXPECT_EQ(there.code, 1);
    EXPECT_NE(there.err.find("line 1: cannot load plugin \"" + plugin + "\""), std::string::npos) << there.err;
}

#if defined(VANTRICE_HAVE_FFMS2)
// track=N picks the file's track N; without it, the first video track.
TEST(VideoSourceTest, TrackPicksAnotherVideoTrack) {
    const std::string dir = TestDir();
    // Left without its closing parenthesis, so each run below can end the call or add a track
    // first.
    const std::string file = "VideoSource(\"" + Clip("two_tracks.mkv") + "\"";
    for (const char* first : {")", ", track=0)"}) {
        const Result r = RunScript(dir, file + first + "\n", "-q --info");
        ASSERT_EQ(r.code, 0) << r.err;
        // The two tracks differ in size and length, 64x48 with 3 frames against 80x32 with 5, so
        // the properties alone show which one was opened.
        EXPECT_EQ(r.out, "width: 64\nheight: 48\nframes: 3\nframe rate: 25/1 (25.000 fps)\npixel type: YUY2\n") << first;
    }
    Result r = RunScript(dir, file + ", track=1)\n", "-q --info");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "width: 80\nheight: 32\nframes: 5\nframe rate: 25/1 (25.000 fps)\npixel type: YUY2\n");
    r = RunScript(dir, file + ", track=1)\n", "-q -o second.y4m");
    ASSERT_EQ(r.code, 0) << r.err;
    const size_t frame_bytes = 80 * 32 * 2;
    const std::vector<std::string> got = FramePayloads(dir + "/second.y4m", frame_bytes);
    EXPECT_EQ(got.size(), 5u);
    EXPECT_TRUE(got == FramePayloads(Clip("two_tracks_second.y4m"), frame_bytes)) << "not ffmpeg's decode of track 1";
    // A number past the last track and a negative number get different messages; both must fail
    // instead of falling back to the first track.
    r = RunScript(dir, file + ", track=2)\n", "-q --info");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("two_tracks.mkv\": cannot decode track 2"), std::string::npos) << r.err;
    for (const char* negative : {"-1", "-3"}) {
        r = RunScript(dir, file + ", track=" + negative + ")\n", "-q --info");
        EXPECT_EQ(r.code, 1) << negative;
        EXPECT_NE(r.err.find(std::string("two_tracks.mkv\": track=") + negative + " names no track"), std::string::npos)
            << r.err;
    }
}

// pixel_type="YV12" from a 4:2:2 file: 4:2:0 with the file's luma.
TEST(VideoSourceTest, PixelTypeYV12KeepsTheLuma) {
    const std::string dir = TestDir();
    const std::string script = "VideoSource(\"" + Clip("two_tracks.mkv") + "\", track=1, pixel_type=\"YV12\")\n";
    Result r = RunScript(dir, script, "-q --info");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("pixel type: YV12\n"), std::string::npos) << r.out;
    r = RunScript(dir, script, "-q -o yv12.y4m");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir + "/yv12.y4m").substr(0, 29), "YUV4MPEG2 W80 H32 F25:1 C420\n");
    const LumaClip yv12 = ReadLuma(dir + "/yv12.y4m");
    EXPECT_EQ(yv12.frames.size(), 5u);
    // Luma must survive the step from 4:2:2 to 4:2:0 bit for bit, so only the frames' luma is
    // compared here; the header check above covers the chroma format.
    EXPECT_TRUE(yv12.frames == Luma("two_tracks_second.y4m").frames);
}
#endif

// In this table code 2 stands for a command line that cannot be used, including a frame range the
// clip does not have, and code 1 for a failure of the script, its files or the output. With the
// default `stdin_path` standard input is empty, which the empty_stdin case needs; stdin_twice
// supplies a real clip so that its first read succeeds.
struct BadCase {
    const char* name;
    std::string args;    // command line; SCRIPT stands for the script file written from `script`
    std::string script;
    int code;
    std::string message;  // found in standard error
    std::string stdin_path = "/dev/null";
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<BadCase> BadCases() {
    const std::string y = "Y4MSource(\"" + Clip("tff_358.y4m") + "\")\n";
    // Several messages depend on the files that the test body writes. For truncated.y4m, 272 bytes
    // are missing from a frame of 358 * 242 * 2 = 173272, hence 173000. For lying.y4m the header
    // claims width 360 and so 174240 bytes a frame, 968 too many, and the next FRAME header is not
    // where it is looked for.
    return {
        {"no_arguments", "", "", 2, "vantrice-run: no script given\nusage: vantrice-run"},
        {"unknown_option", "--frobnicate SCRIPT", y, 2, "vantrice-run: unknown option --frobnicate\n"},
        {"two_scripts", "SCRIPT SCRIPT", y, 2, "only one script can be run"},
        {"script_and_inline", "-e 'x = 1' SCRIPT", y, 2, "give either a script file or -e TEXT, not both"},
        {"bad_start", "--start abc SCRIPT", y, 2, "--start: 'abc' is not a frame number (0 or more)"},
        {"negative_end", "--end -3 SCRIPT", y, 2, "--end: '-3' is not a frame number (0 or more)"},
        {"end_before_start", "--start 5 --end 2 SCRIPT", y, 2, "--end 2 comes before --start 5"},
        {"end_past_clip", "--end 12 SCRIPT", y, 2, "--end 12 is past the clip's last frame, 11"},
        {"missing_value", "SCRIPT -o", y, 2, "-o needs a value"},
        {"missing_script", "nothere.avs", "", 1, "vantrice-run: cannot open script \"nothere.avs\": No such file"},
        {"syntax", "SCRIPT", "x = 1\nY4MSource(\"a\"\n", 1, "vantrice-run: script.avs, line 2: expected ',' or ')'"},
        {"unknown_function", "SCRIPT", "\nFoo()\n", 1, "vantrice-run: script.avs, line 2: there is no function named 'Foo'"},
        {"no_clip", "SCRIPT", "x = 1\n", 1, "vantrice-run: script.avs: the script gives no clip"},
        {"missing_clip", "SCRIPT", "Y4MSource(\"none.y4m\")\n", 1,
         "vantrice-run: script.avs, line 1: Y4MSource: cannot open \"none.y4m\": No such file or directory\n"},
        {"folder_clip", "SCRIPT", "Y4MSource(\".\")\n", 1, "Y4MSource: \".\" is not a regular file"},
        {"script_as_clip", "SCRIPT", "Y4MSource(\"script.avs\")\n", 1,
         "Y4MSource: \"script.avs\": not a YUV4MPEG2 (.y4m) file"},
        {"empty_clip", "SCRIPT", "Y4MSource(\"empty.y4m\")\n", 1, "Y4MSource: \"empty.y4m\": the file is empty"},
        {"truncated_clip", "SCRIPT", "Y4MSource(\"truncated.y4m\")\n", 1,
         "Y4MSource: \"truncated.y4m\": frame 11 is cut short: 173000 of 173272 bytes (the file is truncated)"},
        {"lying_header", "SCRIPT", "Y4MSource(\"lying.y4m\")\n", 1, "frame 1: no FRAME header at byte"},
        {"zero_width", "SCRIPT", "Y4MSource(\"zero.y4m\")\n", 1, "width W0 is not between 1 and 16384"},
        {"absurd_size", "SCRIPT", "Y4MSource(\"absurd.y4m\")\n", 1, "width W4000000000 is not between 1 and 16384"},
        {"yuv444", "SCRIPT", "Y4MSource(\"" + Clip("yuv444.y4m") + "\")\n", 1,
         "colour space C444 is not supported (8-bit 4:2:0 and 4:2:2 only); open the file with "
         "VideoSource(pixel_type=\"YUY2\")"},
        {"mono", "SCRIPT", "Y4MSource(\"" + Clip("gray.y4m") + "\")\n", 1, "colour space Cmono is not supported"},
        {"stdin_twice", "SCRIPT", "a = Y4MSource(\"-\")\nb = Y4MSource(\"-\")\n", 1,
         "line 2: Y4MSource: standard input (\"-\") can be read only once", Clip("tff_358.y4m")},
        {"empty_stdin", "SCRIPT", "Y4MSource(\"-\")\n", 1, "Y4MSource: standard input: the stream is empty"},
        {"missing_plugin", "SCRIPT", "LoadPlugin(\"nothere.so\")\n", 1, "line 1: cannot load plugin \"nothere.so\""},
        {"not_a_plugin", "SCRIPT", "LoadPlugin(\"script.avs\")\n", 1, "line 1: cannot load plugin \"script.avs\""},
        {"unwritable_output", "-o /nonexistent/dir/out.y4m SCRIPT", y, 1, "cannot write \"/nonexistent/dir/out.y4m\""},
        {"crop_outside", "SCRIPT", y + "Crop(0, 0, 400, 0)\n", 1,
         "line 2: Crop(0, 0, 400, 0): the area lies outside the 358x242 clip, or is empty"},
        {"crop_odd_left", "SCRIPT", y + "Crop(1, 0, 0, 0)\n", 1, "a YUY2 clip can only be cut at an even left offset"},
        {"wrong_argument", "SCRIPT", y + "Crop(0, 0, \"a\", 0)\n", 1, "line 2: Crop: argument 4 must be an int"},
        {"convert_rgb_missing_clip", "SCRIPT", "ConvertToYUY2()\n", 1,
         "line 1: ConvertToYUY2: needs a clip, and there is no clip yet to work on"},
        {"pulldown_bad_type", "SCRIPT", "PulldownSource(pixel_type=\"RGB24\")\n", 1,
         "PulldownSource: pixel_type must be \"YUY2\" or \"YV12\""},
    };
}

class BadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInputTest, ExitsWithCodeAndClearMessage) {
    const BadCase& c = GetParam();
    const std::string dir = TestDir();
    // All input files are written for every case, used or not, so a new table entry can name any
    // of them without further setup.
    WriteFile(dir + "/script.avs", c.script);
    WriteFile(dir + "/empty.y4m", "");
    const std::string good = ReadFile(Clip("tff_358.y4m"));
    WriteFile(dir + "/truncated.y4m", good.substr(0, good.size() - 272));
    std::string lying = good;
    // The replacement has the same length, so the rest of the file keeps its place and the false
    // width is the one thing wrong. The first "W358" is the one in the stream header.
    lying.replace(lying.find("W358"), 4, "W360");
    WriteFile(dir + "/lying.y4m", lying);
    WriteFile(dir + "/zero.y4m", "YUV4MPEG2 W0 H242 F25:1 C422\nFRAME\n");
    WriteFile(dir + "/absurd.y4m", "YUV4MPEG2 W4000000000 H4000000000 F25:1 C422\nFRAME\n");
    std::string args = c.args;
    // Replaces the placeholder wherever it occurs, twice in the two_scripts case. The loop ends
    // because "script.avs" in lower case does not contain the word searched for.
    for (size_t at; (at = args.find("SCRIPT")) != std::string::npos;) args.replace(at, 6, "script.avs");
    const Result r = RunTool(args, dir, c.stdin_path);
    ASSERT_TRUE(r.exited) << "killed by a signal";
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "stderr: " << r.err;
    // The program's name must be the first thing on standard error, so nothing else may be printed
    // ahead of the message.
    EXPECT_EQ(r.err.rfind("vantrice-run: ", 0), 0u) << r.err;
}

// The `name` fields become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, BadInputTest, ::testing::ValuesIn(BadCases()),
                         [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

}  // namespace
