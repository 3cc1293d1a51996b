// Bad input of every sort to vantrice-run: each run must end by exit (never
// a signal or a hang) with code 1 or 2 and a message that says what is
// wrong, and must leave no partial line in the log. The cases here add to
// those of tests/run rather than repeat them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace {

namespace fs = std::filesystem;

// 8x4 4:2:2, 4 frames: the well-formed clip the bad ones are made from.
const std::string kGoodHeader = "YUV4MPEG2 W8 H4 F25:1 It C422";
// An 8x4 picture in 4:2:2 takes 32 luma bytes and 2 x 16 chroma bytes, 64 in all, which is the
// figure cut_after_frame_header expects in "0 of 64 bytes". A new size in kGoodHeader has to be
// repeated in this call and in that message.
const size_t kGoodFrame = Frame422Bytes(8, 4);

// Returns a fresh string with the whole stream, so a caller can cut or patch its own copy. The
// edits in WriteInputs rely on kGoodHeader holding the texts "H4" and "C422".
std::string Good() {
    return MakeY4M(kGoodHeader, 4, kGoodFrame);
}

// Every file a case may name, written into the case's folder.
void WriteInputs(const std::string& dir) {
    const std::string good = Good();
    WriteFile(dir + "/good.y4m", good);
    WriteFile(dir + "/empty.avs", "");
    WriteFile(dir + "/comments.avs", "# nothing but a comment\r\n\r\n   \n");
    // The length has to be given because the literal holds zero bytes: without it the string would
    // stop after the first 8 bytes. 8 + 4 + 4 makes 16.
    WriteFile(dir + "/binary.y4m", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // There is no line feed anywhere, so the search for the end of the header reaches the end of
    // the file.
    WriteFile(dir + "/no_lf.y4m", "YUV4MPEG2 W8 H4 F25:1 C422");
    // Here W8 follows the magic without a space, and old_magic below lacks the final 2. Both must
    // be refused as not Y4M, before any tag is looked at.
    WriteFile(dir + "/magic_only.y4m", "YUV4MPEG2W8 H4 F25:1 C422\nFRAME\n");
    WriteFile(dir + "/old_magic.y4m", "YUV4MPEG W8 H4 F25:1 C422\n");
    // The last frame cut inside its FRAME header, and right after it.
    WriteFile(dir + "/cut_in_frame_header.y4m", good.substr(0, good.size() - kGoodFrame - 3));
    // Taking off 64 bytes leaves the last FRAME line whole with nothing after it, hence "frame 3
    // is cut short: 0 of 64 bytes". The file above loses 3 bytes more and ends inside that line,
    // so there frame 3 has no header at all.
    WriteFile(dir + "/cut_after_frame_header.y4m", good.substr(0, good.size() - kGoodFrame));
    // Headers that lie: fewer lines than the frames hold, or 4:2:0 over 4:2:2
    // data; both put the next FRAME header somewhere else.
    std::string short_height = good;
    // The new tag is as long as the old one, so the data stay where they were. At height 2 a frame
    // is 16 + 16 = 32 bytes: frame 0 still reads, and the header of frame 1 is then looked for in
    // the middle of frame 0's real 64 bytes.
    short_height.replace(short_height.find("H4"), 2, "H2");
    WriteFile(dir + "/lying_height.y4m", short_height);
    std::string lying_chroma = good;
    lying_chroma.replace(lying_chroma.find("C422"), 4, "C420");
    WriteFile(dir + "/lying_chroma.y4m", lying_chroma);
    WriteFile(dir + "/height_zero.y4m", "YUV4MPEG2 W8 H0 F25:1 C422\nFRAME\n");
    WriteFile(dir + "/width_negative.y4m", "YUV4MPEG2 W-8 H4 F25:1 C422\nFRAME\n");
    WriteFile(dir + "/height_negative.y4m", "YUV4MPEG2 W8 H-4 F25:1 C422\nFRAME\n");
    WriteFile(dir + "/absurd.y4m", "YUV4MPEG2 W100000 H100000 F25:1 C422\nFRAME\n" + std::string(64, 'x'));
    // The largest size accepted, with frames of a few bytes only.
    WriteFile(dir + "/largest_cut.y4m", "YUV4MPEG2 W16384 H16384 F25:1 C422\nFRAME\n" + std::string(64, 'x') +
                                            "\nFRAME\n");
    WriteFile(dir + "/no_width.y4m", "YUV4MPEG2 H4 F25:1 C422\n");
    WriteFile(dir + "/no_rate.y4m", "YUV4MPEG2 W8 H4 C422\n");
    WriteFile(dir + "/bad_rate.y4m", "YUV4MPEG2 W8 H4 F25:0 C422\n");
    WriteFile(dir + "/bad_interlace.y4m", "YUV4MPEG2 W8 H4 F25:1 Ix C422\n");
    // The empty tag writes a bare "C" into the header, and its file is called chroma_empty.y4m so
    // that the name still tells what it holds. The data have the size of a good 4:2:2 frame, since
    // the tag alone is to be the reason for the refusal.
    for (const char* tag : {"411", "420p10", "444alpha", "xyz", ""})
        WriteFile(dir + "/chroma_" + (*tag ? tag : "empty") + ".y4m",
                  "YUV4MPEG2 W8 H4 F25:1 C" + std::string(tag) + "\nFRAME\n" + std::string(kGoodFrame, 'x'));
    WriteFile(dir + "/empty.so", "");
    // The first 1024 bytes start just as the real plugin does, so this file tests the check for a
    // cut library, while empty.so has nothing to recognise. The plugin must be built before the
    // tests run.
    WriteFile(dir + "/cut_plugin.so", ReadFile(kPluginPath).substr(0, 1024));
}

// One run of vantrice-run and what it must give. The table in Cases() fills the members by
// position, so a new member belongs at the end with a default, as stdin_path has, or every row has
// to change.
struct BadCase {
    // Also becomes the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> args;  // "SCRIPT" stands for script.avs, written from `script`
    std::string script;
    // In the table, 1 goes with a script, input or output that fails, and 2 with a command line
    // that cannot be used, which includes a --start past the end of the clip.
    int code;
    std::string message;            // found in standard error
    // With /dev/null a run that reads standard input meets its end at once instead of waiting. One
    // case passes "." to put a folder there.
    std::string stdin_path = "/dev/null";
};

// GoogleTest finds this by the type of its argument. Without it a failure would show the case as
// raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Load() {
    return std::string("LoadPlugin(\"") + kPluginPath + "\")\n";
}

// A script that logs every frame of `source` into comb.txt: a bad input
// must leave no line, or whole lines only.
std::string Logged(const std::string& source) {
    return Load() + source + "\nvantrice(param1=\"comb.txt\", param3=10)\n";
}

// The file name is relative and is found because the program runs inside the case's folder. The
// name "-" means standard input.
std::string Y4M(const std::string& file) {
    return Logged("Y4MSource(\"" + file + "\")");
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

const std::string kPulldown = "PulldownSource(frames=4, width=16, height=8)\n";

// Builds the whole table anew from the paths of the plugins and programs under test. Each expected
// message is only a part of standard error, so a row may stop where the rest can vary, such as the
// offset after "no FRAME header at byte" or the loader's own words after a plugin's path.
std::vector<BadCase> Cases() {
    // Stops just before the line number, which each row adds. Errors that come up while a frame is
    // fetched name the frame instead, so plugin_throws_at_a_frame spells out its own prefix.
    const std::string run = "vantrice-run: script.avs, line ";
    const std::string y4m = run + "2: Y4MSource: \"";
    // In messages about arguments the clip taken from last counts as argument 1. So the 1.5 in
    // Crop(1.5, 0, 0, 0) is argument 2, Crop(0) lacks argument 3, and Crop with five zeros has 6
    // given where 5 are allowed. Adding or removing a line in a row's script shifts the number its
    // message must name.
    return {
        // Missing and empty files.
        {"empty_script", {"empty.avs"}, "", 1, "vantrice-run: empty.avs: the script gives no clip"},
        {"comments_only_script", {"comments.avs"}, "", 1, "vantrice-run: comments.avs: the script gives no clip"},
        {"empty_inline_script", {"-e", ""}, "", 1, "vantrice-run: -e script: the script gives no clip"},
        {"script_is_a_folder", {"."}, "", 1, "vantrice-run: cannot read script \".\": it is a folder"},
        {"missing_clip_folder", {"SCRIPT"}, Y4M("nodir/clip.y4m"), 1,
         run + "2: Y4MSource: cannot open \"nodir/clip.y4m\": No such file or directory"},
        // Files that are not Y4M.
        {"binary_file", {"SCRIPT"}, Y4M("binary.y4m"), 1, y4m + "binary.y4m\": not a YUV4MPEG2 (.y4m) file"},
        {"header_without_line_end", {"SCRIPT"}, Y4M("no_lf.y4m"), 1,
         y4m + "no_lf.y4m\": the stream header has no end"},
        {"magic_without_space", {"SCRIPT"}, Y4M("magic_only.y4m"), 1,
         y4m + "magic_only.y4m\": not a YUV4MPEG2 (.y4m) file"},
        {"older_magic", {"SCRIPT"}, Y4M("old_magic.y4m"), 1, y4m + "old_magic.y4m\": not a YUV4MPEG2 (.y4m) file"},
        // Truncated last frame, at the places tests/run does not cut.
        {"cut_in_frame_header", {"SCRIPT"}, Y4M("cut_in_frame_header.y4m"), 1,
         y4m + "cut_in_frame_header.y4m\": frame 3: no FRAME header at byte"},
        {"cut_after_frame_header", {"SCRIPT"}, Y4M("cut_after_frame_header.y4m"), 1,
         y4m + "cut_after_frame_header.y4m\": frame 3 is cut short: 0 of 64 bytes (the file is truncated)"},
        // Lying headers.
        {"lying_height", {"SCRIPT"}, Y4M("lying_height.y4m"), 1,
         y4m + "lying_height.y4m\": frame 1: no FRAME header at byte"},
        {"lying_chroma", {"SCRIPT"}, Y4M("lying_chroma.y4m"), 1,
         y4m + "lying_chroma.y4m\": frame 1: no FRAME header at byte"},
        // Sizes.
        {"height_zero", {"SCRIPT"}, Y4M("height_zero.y4m"), 1, "height H0 is not between 1 and 16384"},
        {"width_negative", {"SCRIPT"}, Y4M("width_negative.y4m"), 1, "width W-8 is not between 1 and 16384"},
        {"height_negative", {"SCRIPT"}, Y4M("height_negative.y4m"), 1, "height H-4 is not between 1 and 16384"},
        {"absurd_size", {"SCRIPT"}, Y4M("absurd.y4m"), 1, "width W100000 is not between 1 and 16384"},
        {"largest_size_cut_short", {"SCRIPT"}, Y4M("largest_cut.y4m"), 1,
         "frame 0 is cut short: 71 of 536870912 bytes (the file is truncated)"},
        {"no_width", {"SCRIPT"}, Y4M("no_width.y4m"), 1, "the header has no width (W)"},
        {"no_frame_rate", {"SCRIPT"}, Y4M("no_rate.y4m"), 1, "the header has no frame rate (F)"},
        {"zero_denominator", {"SCRIPT"}, Y4M("bad_rate.y4m"), 1, "frame rate F25:0 is not of the form N:D"},
        {"unknown_interlacing", {"SCRIPT"}, Y4M("bad_interlace.y4m"), 1, "interlacing Ix is not one of"},
        // Unknown chroma tags.
        {"chroma_411", {"SCRIPT"}, Y4M("chroma_411.y4m"), 1, "colour space C411 is not supported"},
        {"chroma_10_bit", {"SCRIPT"}, Y4M("chroma_420p10.y4m"), 1, "colour space C420p10 is not supported"},
        {"chroma_alpha", {"SCRIPT"}, Y4M("chroma_444alpha.y4m"), 1, "colour space C444alpha is not supported"},
        {"chroma_unknown", {"SCRIPT"}, Y4M("chroma_xyz.y4m"), 1, "colour space Cxyz is not supported"},
        {"chroma_empty", {"SCRIPT"}, Y4M("chroma_empty.y4m"), 1, "colour space C is not supported"},
        // Script syntax.
        {"unclosed_string", {"SCRIPT"}, "PulldownSource(pixel_type=\"YV12)\n", 1,
         run + "1: string has no closing quote"},
        {"stray_character", {"SCRIPT"}, "PulldownSource() @\n", 1, run + "1: unexpected character '@'"},
        {"control_character", {"SCRIPT"}, "PulldownSource()\x01\n", 1, run + "1: unexpected character '\\x01'"},
        {"assign_to_true", {"SCRIPT"}, "true = PulldownSource()\n", 1, run + "1: cannot assign to true"},
        {"assignment_without_value", {"SCRIPT"}, "x =\n", 1, run + "1: expected a value, found the end of the line"},
        {"number_with_letters", {"SCRIPT"}, "PulldownSource(frames=12abc)\n", 1, run + "1: '12a...' is not a number"},
        {"integer_out_of_range", {"SCRIPT"}, "PulldownSource(frames=99999999999)\n", 1,
         run + "1: integer 99999999999 is out of range"},
        {"backslash_inside_line", {"SCRIPT"}, "PulldownSource() \\ Crop(0, 0, 0, 0)\n", 1,
         run + "1: a backslash may only end or start a line"},
        {"dot_without_name", {"SCRIPT"}, "PulldownSource().\n", 1,
         run + "1: expected a function name after '.', found the end of the line"},
        {"unclosed_call_at_end", {"SCRIPT"}, "PulldownSource(frames=4,", 1, run + "1: expected a value"},
        {"two_values_on_a_line", {"SCRIPT"}, "PulldownSource() PulldownSource()\n", 1,
         run + "1: expected the end of the line after the statement, found 'PulldownSource'"},
        {"positional_after_named", {"SCRIPT"}, "PulldownSource(frames=4, 16)\n", 1,
         run + "1: PulldownSource: a positional argument cannot follow a named one"},
        {"last_before_any_clip", {"SCRIPT"}, "last\n", 1, run + "1: last is not defined yet"},
        // Deep enough to exhaust the stack of a recursive parser, evaluator
        // or destructor, were the depth not limited.
        {"calls_nested_deeply", {"SCRIPT"}, Repeat("PulldownSource(", 100000) + "\n", 1,
         run + "1: calls are nested too deeply"},
        {"calls_chained_deeply", {"SCRIPT"}, "PulldownSource()" + Repeat(".Crop(0, 0, 0, 0)", 100000) + "\n", 1,
         run + "1: calls are nested too deeply"},
        // Unknown functions.
        {"unknown_bare_name", {"SCRIPT"}, kPulldown + "Frobnicate\n", 1,
         run + "2: 'Frobnicate' is neither a variable nor a function"},
        {"unknown_method", {"SCRIPT"}, "PulldownSource().Frobnicate(2)\n", 1,
         run + "1: there is no function named 'Frobnicate'"},
        {"plugin_function_not_loaded", {"SCRIPT"}, kPulldown + "vantrice()\n", 1,
         run + "2: there is no function named 'vantrice'"},
        // Unknown named arguments.
        {"unknown_plugin_argument", {"SCRIPT"}, Load() + kPulldown + "vantrice(param4=1)\n", 1,
         run + "3: vantrice: no parameter named 'param4'"},
        {"unknown_source_argument", {"SCRIPT"}, "PulldownSource(framez=4)\n", 1,
         run + "1: PulldownSource: no parameter named 'framez'"},
        {"name_for_positional_only", {"SCRIPT"}, kPulldown + "Crop(0, 0, 0, 0, left=0)\n", 1,
         run + "2: Crop: no parameter named 'left'"},
        {"argument_given_twice", {"SCRIPT"}, "PulldownSource(4, frames=4)\n", 1,
         run + "1: PulldownSource: argument 'frames' given twice"},
        // Wrong kinds of argument.
        {"int_for_log_path", {"SCRIPT"}, Load() + kPulldown + "vantrice(param1=3)\n", 1,
         run + "3: vantrice: argument 'param1' must be a string"},
        {"string_for_threshold", {"SCRIPT"}, Load() + kPulldown + "vantrice(param2=\"4\")\n", 1,
         run + "3: vantrice: argument 'param2' must be an int"},
        {"float_for_selector", {"SCRIPT"}, Load() + kPulldown + "vantrice(param3=1.5)\n", 1,
         run + "3: vantrice: argument 'param3' must be an int"},
        {"bool_for_selector", {"SCRIPT"}, Load() + kPulldown + "vantrice(param3=true)\n", 1,
         run + "3: vantrice: argument 'param3' must be an int"},
        {"int_for_clip", {"SCRIPT"}, Load() + "vantrice(5)\n", 1, run + "2: vantrice: needs a clip"},
        {"int_for_plugin_path", {"SCRIPT"}, "LoadPlugin(3)\n", 1, run + "1: LoadPlugin: argument 1 must be a string"},
        {"bool_for_y4m_path", {"SCRIPT"}, "Y4MSource(true)\n", 1, run + "1: Y4MSource: argument 1 must be a string"},
        {"string_for_width", {"SCRIPT"}, "PulldownSource(width=\"16\")\n", 1,
         run + "1: PulldownSource: argument 'width' must be an int"},
        {"float_for_crop", {"SCRIPT"}, kPulldown + "Crop(1.5, 0, 0, 0)\n", 1,
         run + "2: Crop: argument 2 must be an int"},
        {"too_many_arguments", {"SCRIPT"}, kPulldown + "Crop(0, 0, 0, 0, 0)\n", 1,
         run + "2: Crop: too many arguments (6 given, at most 5)"},
        {"too_few_arguments", {"SCRIPT"}, kPulldown + "Crop(0)\n", 1,
         run + "2: Crop: argument 3 (an int) is missing"},
        // Plugins that cannot be loaded.
        {"plugin_in_missing_folder", {"SCRIPT"}, "LoadPlugin(\"nodir/libvantrice.so\")\n", 1,
         run + "1: cannot load plugin \"nodir/libvantrice.so\""},
        {"plugin_is_a_folder", {"SCRIPT"}, "LoadPlugin(\"./\")\n", 1, run + "1: cannot load plugin \"./\""},
        {"plugin_is_empty", {"SCRIPT"}, "LoadPlugin(\"./empty.so\")\n", 1,
         run + "1: cannot load plugin \"./empty.so\""},
        {"plugin_cut_short", {"SCRIPT"}, "LoadPlugin(\"./cut_plugin.so\")\n", 1,
         run + "1: cannot load plugin \"./cut_plugin.so\": the file is cut short (not a whole library)"},
        {"plugin_is_a_program", {"SCRIPT"}, std::string("LoadPlugin(\"") + kRunPath + "\")\n", 1,
         run + "1: cannot load plugin \"" + kRunPath + "\""},
        {"plugin_path_empty", {"SCRIPT"}, "LoadPlugin(\"\")\n", 1,
         run + "1: cannot load plugin \"\": the path is empty"},
        // A plugin's own AvisynthError is a script error like any other.
        {"plugin_throws_at_construction", {"SCRIPT"},
         std::string("LoadPlugin(\"") + THROWING_PLUGIN + "\")\n" + kPulldown + "ThrowsItself(at=-1)\n", 1,
         run + "3: thrown by the plugin"},
        {"plugin_throws_at_a_frame", {"SCRIPT"},
         std::string("LoadPlugin(\"") + THROWING_PLUGIN + "\")\n" + kPulldown + "ThrowsItself(at=2)\n", 1,
         "vantrice-run: script.avs, frame 2: thrown by the plugin"},
        {"plugin_without_entry_point", {"SCRIPT"}, std::string("LoadPlugin(\"") + NO_ENTRY_POINT_LIBRARY + "\")\n", 1,
         run + "1: plugin \"" + NO_ENTRY_POINT_LIBRARY + "\" has no entry point AvisynthPluginInit"},
        // Standard input and output.
        {"standard_input_is_a_folder", {"SCRIPT"}, Y4M("-"), 1, run + "2: Y4MSource: standard input: cannot read: Is a directory", "."},
        {"output_device_full", {"-o", "/dev/full", "SCRIPT"}, Logged(kPulldown), 1,
         "vantrice-run: cannot write the output: No space left on device"},
        // Usage.
        {"inline_without_text", {"-e"}, "", 2, "vantrice-run: -e needs a value"},
        {"start_beyond_int", {"--start", "99999999999", "SCRIPT"}, kPulldown, 2,
         "vantrice-run: --start: '99999999999' is not a frame number (0 or more)"},
        {"start_past_clip", {"--start", "7", "SCRIPT"}, Load() + kPulldown + "vantrice(param1=\"comb.txt\")\n", 2,
         "vantrice-run: --start 7 is past the clip's last frame, 2"},
    };
}

class BadInputTest : public ::testing::TestWithParam<BadCase> {};

// Each case gets a folder of its own with all the inputs, so cases do not depend on each other or
// on their order, and a comb.txt found at the end can only come from this run.
TEST_P(BadInputTest, EndsWithCodeAndMessageAndNoPartialLogLine) {
    const BadCase& c = GetParam();
    const std::string dir = FreshTestDir();
    WriteInputs(dir);
    WriteFile(dir + "/script.avs", c.script);
    std::vector<std::string> args = c.args;
    // Only an argument that is exactly "SCRIPT" is replaced. The bare file name is used, not the
    // full path, because the messages quote the script as it was given and the table expects
    // "script.avs".
    for (std::string& a : args)
        if (a == "SCRIPT") a = "script.avs";

    // The 0 sets no memory limit; the test at the end of the file passes a real one.
    const ProcessResult r = RunVantrice(args, dir, 0, c.stdin_path);
    // These two must stop the test: after a hang or a signal there is no exit code for the checks
    // below to judge.
    ASSERT_FALSE(r.timed_out) << "hangs";
    ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "standard error:\n" << r.err;
    // Searching backwards from position 0 can only match at the very start, so this asks that
    // standard error begins with the program's name and that nothing is printed before it.
    EXPECT_EQ(r.err.rfind("vantrice-run: ", 0), 0u) << r.err;
    // A failed run must put nothing on standard output, where it could be taken for results.
    EXPECT_EQ(r.out, "");
    // What the user sees, for the record of what each bad input gives.
    const std::string said = r.err.substr(0, r.err.find('\n'));
    RecordProperty("exit_code", r.code);
    RecordProperty("message", said);
    std::printf("%s: exit %d: %s\n", c.name, r.code, said.c_str());
    size_t lines = 0;
    // No log at all is a good outcome, since many cases fail before a frame is scored. If there is
    // one, LogIsWhole must find complete lines only; the count it hands back is not used here.
    if (fs::exists(dir + "/comb.txt")) {
        const std::string log = ReadFile(dir + "/comb.txt");
        EXPECT_TRUE(LogIsWhole(log, lines)) << "log:\n" << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInputTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// A header of 100000 x 100000 is refused from the header alone: the run
// needs no more memory than one refused for a plain syntax error, and it
// passes under an address space limit far below one such frame (20 GB).
TEST(AbsurdSizeTest, IsRefusedBeforeAnythingThatSizeIsAllocated) {
    const std::string dir = FreshTestDir();
    WriteInputs(dir);
    // The unclosed quote ends the run in the parser, before any source is opened, so its peak
    // memory is what the program needs merely to start and report an error.
    WriteFile(dir + "/syntax.avs", "x = \"\n");
    // The two clips are stopped at different points: absurd.y4m by the range of its width,
    // largest_cut.y4m only by comparing the frame size with the bytes in the file. One frame of
    // the latter is 512 MB, as much as the whole limit below, so it could not be allocated either.
    for (const char* clip : {"absurd.y4m", "largest_cut.y4m"}) {
        WriteFile(dir + "/script.avs", "Y4MSource(\"" + std::string(clip) + "\")\n");
#if defined(VANTRICE_SANITIZED)
        const long limit_mb = 0;  // the sanitizers reserve terabytes of address space
#else
        const long limit_mb = 512;
#endif
        // Measured under the same limit as the run it is compared with, so that the limit itself
        // makes no difference between the two.
        const ProcessResult baseline = RunVantrice({"syntax.avs"}, dir, limit_mb);
        const ProcessResult r = RunVantrice({"script.avs"}, dir, limit_mb);
        ASSERT_TRUE(baseline.exited && r.exited) << clip << ": " << r.err;
        // A peak of 0 would mean that nothing was measured, and the comparison at the end would
        // then say nothing.
        ASSERT_GT(baseline.max_rss_kb, 0) << "no peak memory reported";
        ASSERT_GT(r.max_rss_kb, 0) << "no peak memory reported";
        EXPECT_EQ(r.code, 1) << r.err;
        // Running out of memory would also end in an error, but it would show that the allocation
        // had been tried.
        EXPECT_EQ(r.err.find("out of memory"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("Y4MSource: \"") + clip + "\": "), std::string::npos) << r.err;
        // Allows 16 MB of ordinary variation, far less than either clip's frame. This catches
        // memory that is really touched, while the address space limit catches memory that is only
        // reserved; under the sanitizers this check stands alone.
        EXPECT_LT(r.max_rss_kb, baseline.max_rss_kb + 16 * 1024) << clip;
    }
}

}  // namespace
