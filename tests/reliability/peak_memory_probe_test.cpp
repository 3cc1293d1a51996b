// The peak-memory probe and its reader: a peak is a positive number the probe
// wrote, and a probe that cannot write one fails the run instead of leaving a
// memory check to compare nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/process_runner.h"
#include "tests/reliability/reliability_support.h"

namespace {

TEST(PeakMemoryProbeTest, ReportsAPositivePeakAndTheProgramsExit) {
    ProcessOptions options;
    options.cwd = FreshTestDir();
    options.measure_peak_memory = true;
    ProcessResult r = RunProcess({"/bin/sh", "-c", "exit 0"}, options);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_GT(r.max_rss_kb, 0);
    r = RunProcess({"/bin/sh", "-c", "exit 3"}, options);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_GT(r.max_rss_kb, 0);
}

TEST(PeakMemoryProbeTest, AFileItCannotWriteFailsTheRun) {
    ProcessOptions options;
    options.cwd = FreshTestDir();
    const ProcessResult r =
        RunProcess({PEAK_MEMORY_PROBE, options.cwd + "/no/such/folder/peak", "/bin/sh", "-c", "exit 0"}, options);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 125);
    EXPECT_EQ(r.err, "peak_memory_probe: cannot write " + options.cwd + "/no/such/folder/peak\n");
}

TEST(PeakMemoryProbeTest, OnlyAPositiveNumberAndALineEndAreAPeak) {
    struct Case {
        std::string text;
        long kb;
    };
    const Case cases[] = {
        {"1234\n", 1234}, {"1\n", 1},     {"", -1},        {"\n", -1},         {"0\n", -1},
        {"1234", -1},     {"12 34\n", -1}, {"-5\n", -1},   {"12kB\n", -1},     {"99999999999999999999\n", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePeakMemoryKb(c.text), c.kb) << "'" << c.text << "'";
}

}  // namespace
