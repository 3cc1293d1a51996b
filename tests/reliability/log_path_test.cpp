// A log path that cannot be opened, or written, is passed over: the run
// succeeds, no line and no file appear anywhere, and the frames pass
// unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace {

namespace fs = std::filesystem;

struct LogPathCase {
    const char* name;
    // Put into the script as it stands. The process runs in the test's directory, so relative
    // paths start there.
    const char* log_path;
};

// The case below keeps only a pointer to these characters, so the string has to live as long as
// the tests do.
const std::string kLongName(5000, 'n');  // beyond any file name and path limit

class UnwritableLogPathTest : public ::testing::TestWithParam<LogPathCase> {};

TEST_P(UnwritableLogPathTest, NoErrorNoLineFramesUnchanged) {
    const std::string dir = FreshTestDir();
    const size_t frame = Frame422Bytes(8, 4);
    // Five frames go in and four are expected out, so the loop below compares the first four input
    // frames with the output.
    const std::string clip = MakeY4M("YUV4MPEG2 W8 H4 F25:1 C422", 5, frame);
    WriteFile(dir + "/clip.y4m", clip);
    // Gives the two folder cases an existing directory, which cannot be opened as a file for
    // writing.
    fs::create_directory(dir + "/folder");
    WriteFile(dir + "/script.avs", std::string("LoadPlugin(\"") + kPluginPath + "\")\nY4MSource(\"clip.y4m\")\n" +
                                       "vantrice(param1=\"" + GetParam().log_path + "\", param3=10)\n");

    const ProcessResult r = RunVantrice({"-o", "out.y4m", "script.avs"}, dir);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.code, 0) << r.err;
    // Not even a warning is allowed: the unusable log path must leave stderr empty.
    EXPECT_EQ(r.err, "");

    const std::vector<std::string> in = Y4MPayloads(clip, frame);
    const std::vector<std::string> out = Y4MPayloads(ReadFile(dir + "/out.y4m"), frame);
    ASSERT_EQ(out.size(), 4u);
    for (size_t n = 0; n < out.size(); ++n) EXPECT_EQ(out[n], in[n]) << "frame " << n;

    // Nothing but what the test made and the output.
    std::vector<std::string> names;
    // The search is recursive, so a log left inside the folder would show up too.
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    // The three process files come from the runner, which names them after the run. A file the
    // runner writes in addition has to be added to this list.
    EXPECT_EQ(names, (std::vector<std::string>{"clip.y4m", "folder", "out.y4m", "process.peak", "process.stderr",
                                               "process.stdout",
                                               "script.avs"}));
}

// The device_full case differs from the others: /dev/full can be opened, but writes to it fail for
// lack of space, so it covers the failed write. In under_a_file a regular file stands where a
// directory is needed.
INSTANTIATE_TEST_SUITE_P(Paths, UnwritableLogPathTest,
                         ::testing::Values(LogPathCase{"folder", "folder"},
                                           LogPathCase{"folder_with_slash", "folder/"},
                                           LogPathCase{"in_missing_folder", "missing/comb.txt"},
                                           LogPathCase{"under_a_file", "clip.y4m/comb.txt"},
                                           LogPathCase{"empty", ""},
                                           LogPathCase{"device_full", "/dev/full"},
                                           LogPathCase{"name_too_long", kLongName.c_str()}),
                         [](const ::testing::TestParamInfo<LogPathCase>& i) { return std::string(i.param.name); });

}  // namespace
