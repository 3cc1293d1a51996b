// Inputs the fuzzers found problems with (regressions/<target>/), and the
// fuzzers' seeds (fuzz/corpus/<target>/), fed to the same entry points the
// fuzzers drive. Each must be refused or handled with every check holding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "tests/reliability/process_runner.h"

namespace {

namespace fs = std::filesystem;

// One file on disk and the entry point it belongs to. The target is also the name of the folder
// the file lies in, and Replay() chooses by it.
struct SavedInput {
    std::string target;  // y4m_reader, script, parameters, report_log or block_log
    std::string path;
};

void PrintTo(const SavedInput& s, std::ostream* os) {
    *os << s.path;
}

// Collects the files directly inside each target's folder, regressions first and then seeds. A new
// file there becomes a test of its own without any change to the code.
std::vector<SavedInput> SavedInputs() {
    std::vector<SavedInput> inputs;
    for (const char* root : {REGRESSION_DIR, FUZZ_CORPUS_DIR}) {
        for (const char* target : {"y4m_reader", "script", "parameters", "report_log", "block_log"}) {
            const fs::path dir = fs::path(root) / target;
            // A target need not have a folder under both roots. Without this line
            // directory_iterator would throw on a missing one.
            if (!fs::is_directory(dir)) continue;
            std::vector<std::string> files;
            for (const auto& e : fs::directory_iterator(dir))
                if (e.is_regular_file()) files.push_back(e.path().string());
            // A directory is listed in no fixed order; sorting keeps the order of the tests the
            // same on every machine.
            std::sort(files.begin(), files.end());
            for (const std::string& f : files) inputs.push_back({target, f});
        }
    }
    return inputs;
}

// Returns what the entry point returns: an empty string when all its checks held, otherwise the
// report of the one that failed. A target without a branch of its own falls through to
// FuzzParameters, so a name added to the list in SavedInputs() needs a branch here.
std::string Replay(const SavedInput& input) {
    const std::string bytes = ReadFile(input.path);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (input.target == "y4m_reader") return FuzzY4MReader(data, bytes.size());
    if (input.target == "script") return FuzzScript(data, bytes.size());
    if (input.target == "report_log") return FuzzReportLog(data, bytes.size());
    if (input.target == "block_log") return FuzzBlockLog(data, bytes.size());
    return FuzzParameters(data, bytes.size());
}

class SavedInputTest : public ::testing::TestWithParam<SavedInput> {};

TEST_P(SavedInputTest, IsHandledWithEveryCheckHolding) {
    EXPECT_EQ(Replay(GetParam()), "") << GetParam().path;
}

// Joins the root's last folder, the target and the file name, so that equal file names in
// different folders stay apart: corpus/script/a.txt gives corpus_script_a_txt. Files in one folder
// must differ in more than punctuation, because test names have to be unique.
std::string InputName(const ::testing::TestParamInfo<SavedInput>& info) {
    const fs::path p(info.param.path);
    std::string name = p.parent_path().parent_path().filename().string() + "_" + info.param.target + "_" +
                       p.filename().string();
    // Test names may hold only letters, digits and underscores. The cast is needed because isalnum
    // is undefined for negative values, which a plain char can have.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, SavedInputTest, ::testing::ValuesIn(SavedInputs()), InputName);

// Accepted and refused inputs alike pass every check.
TEST(FuzzEntryTest, ChecksHoldForAcceptedAndRefusedInputs) {
    // A 4x2 frame in 4:2:2 is 8 + 4 + 4 = 16 bytes, so this stream is complete.
    const std::string y4m = "YUV4MPEG2 W4 H2 F25:1 C422\nFRAME\n" + std::string(16, 'a');
    EXPECT_EQ(FuzzY4MReader(reinterpret_cast<const uint8_t*>(y4m.data()), y4m.size()), "");
    const std::string refused = "not y4m";
    EXPECT_EQ(FuzzY4MReader(reinterpret_cast<const uint8_t*>(refused.data()), refused.size()), "");
    const std::string script = "PulldownSource(frames=3, width=8, height=4).Crop(2, 0, -2, 0)\n";
    EXPECT_EQ(FuzzScript(reinterpret_cast<const uint8_t*>(script.data()), script.size()), "");
    const std::string params = "c[a]i\nc\na=i3\n";
    EXPECT_EQ(FuzzParameters(reinterpret_cast<const uint8_t*>(params.data()), params.size()), "");
    // Frame 1 comes before frame 0 and is then repeated with the same scores, and both kinds of
    // line end occur.
    const std::string log = "1 1 2 3 4 5 6 7 8 9 10\r\n0 9 9 9 9 9 9 9 9 9 9\r\n1 1 2 3 4 5 6 7 8 9 10\n";
    EXPECT_EQ(FuzzReportLog(reinterpret_cast<const uint8_t*>(log.data()), log.size()), "");
    // A line with too few scores, an empty log, and frame 1 given twice with different scores. An
    // empty result means that the checks held, not that the log was accepted.
    for (const std::string bad : {"0 1 2\n", "", "1 1 1 1 1 1 1 1 1 1 1\n1 2 2 2 2 2 2 2 2 2 2\n"})
        EXPECT_EQ(FuzzReportLog(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()), "") << bad;
}

// The checks must be able to fail: each entry point, made to give one wrong
// result on purpose, reports it; the same input without the fault passes.
struct FaultCase {
    const char* name;
    // A call through a pointer cannot use default arguments, so the fault is passed every time,
    // kNone included.
    std::string (*entry)(const uint8_t*, size_t, InjectedFault);
    std::string input;
    InjectedFault fault;
    std::string report;  // what the entry point must say
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const std::string kY4M = "YUV4MPEG2 W4 H2 F25:1 C422\nFRAME\n" + std::string(16, 'a') + "FRAME\n" + std::string(16, 'b');
const std::string kScript = "PulldownSource(frames=3, width=8, height=4).Crop(2, 0, -2, 0)\n";
const std::string kRefusedScript = "Crop(0, 0, 0, 0)\n";  // no clip to work on
// Parameters c[a]i[b]s; arguments: a clip, then a and b by name.
const std::string kParameters = "c[a]i[b]s\nc\na=i3\nb=sx\n";
// Parameters cii; arguments: a clip and two ints, positional.
const std::string kPositional = "cii\nc\ni1\ni2\n";
// A log whose third line is not a line of scores, and one that reads.
const std::string kBadLog = "0 1 2 3 4 5 6 7 8 9 10\n1 1 2 3 4 5 6 7 8 9 10\n2 x\n3 1 2 3 4 5 6 7 8 9 10\n";
// The frames are logged as 1, then 0, so this log is also out of order.
const std::string kLog = "1 300 900 300 310 900 900 700 800 800 700\n0 300 900 800 310 900 900 800 800 800 800\n";
// A block file whose third line gives a block outside the grid, and one that reads.
const std::string kBlocksHeader = "vantrice-blocks 1 frame 64x47 grid 2x2 block 32x16\n";
const std::string kBadBlocks = kBlocksHeader + "0 1 2 3 4 5 6 7 8 9 10\n1 1 2 3 4 5 6 7 8 9 10 | 2 0 1 1 1 1 1 1 1 1 1 1\n";
const std::string kBlocks = kBlocksHeader + "1 1 2 3 4 5 6 7 8 9 10 | 1 1 9 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0\n";

// Each fault needs an input on which it can show. Losing an argument is tried with named and with
// positional ones, because different checks must catch it.
std::vector<FaultCase> FaultCases() {
    return {
        {"file_read_differs", FuzzY4MReader, kY4M, InjectedFault::kFileReadDiffers,
         "memory and file reads of the same bytes differ"},
        {"written_frame_differs", FuzzY4MReader, kY4M, InjectedFault::kWrittenFrameDiffers,
         "frames written as Y4M read back differently"},
        {"written_rate_differs", FuzzY4MReader, kY4M, InjectedFault::kWrittenRateDiffers,
         "the frame rate does not survive writing"},
        {"value_not_a_clip", FuzzScript, kScript, InjectedFault::kValueNotAClip,
         "a script's value is last, which only a clip sets"},
        {"error_without_message", FuzzScript, kRefusedScript, InjectedFault::kErrorWithoutMessage,
         "a script error without a message"},
        {"named_argument_lost", FuzzParameters, kParameters, InjectedFault::kArgumentLost,
         "a named argument did not land on its parameter"},
        {"positional_argument_lost", FuzzParameters, kPositional, InjectedFault::kArgumentLost,
         "a positional argument moved"},
        {"arguments_exchanged", FuzzParameters, kPositional, InjectedFault::kArgumentsExchanged,
         "a positional argument moved"},
        {"value_missing", FuzzParameters, kParameters, InjectedFault::kValueMissing, "not one value per parameter"},
        {"log_line_named_wrong", FuzzReportLog, kBadLog, InjectedFault::kLogLineNamedWrong,
         "the line named in a refusal is a line of scores"},
        {"log_frame_lost", FuzzReportLog, kLog, InjectedFault::kLogFrameLost, "not one frame for every frame logged"},
        {"block_line_named_wrong", FuzzBlockLog, kBadBlocks, InjectedFault::kBlockLineNamedWrong,
         "a refusal that names no line of the file"},
        {"block_outside_the_grid", FuzzBlockLog, kBlocks, InjectedFault::kBlockOutsideTheGrid,
         "a block outside the grid"},
    };
}

class InjectedFaultTest : public ::testing::TestWithParam<FaultCase> {};

// The run without a fault comes first and shows that the input gives no report by itself, so the
// report in the second run is due to the fault. The whole text is compared, which makes sure that
// the intended check spoke and not another.
TEST_P(InjectedFaultTest, IsReportedAndTheInputAlonePasses) {
    const FaultCase& c = GetParam();
    const auto* data = reinterpret_cast<const uint8_t*>(c.input.data());
    EXPECT_EQ(c.entry(data, c.input.size(), InjectedFault::kNone), "");
    EXPECT_EQ(c.entry(data, c.input.size(), c.fault), c.report);
}

INSTANTIATE_TEST_SUITE_P(Faults, InjectedFaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

}  // namespace
