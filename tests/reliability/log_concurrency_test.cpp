// Two vantrice-run processes append to one log at the same time. Each line
// reaches the file in one write at its end, so afterwards the file holds
// every line of both, each whole, none mixed into another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace {

constexpr int kLinesEach = 20000;

TEST(LogConcurrencyTest, TwoProcessesAppendingLoseAndBreakNoLine) {
    const std::string dir = FreshTestDir();
    // One clip, two halves of it: the frame number of a line says which
    // process wrote it.
    WriteFile(dir + "/script.avs", std::string("LoadPlugin(\"") + kPluginPath + "\")\n" +
                                       "PulldownSource(frames=" + std::to_string(2 * kLinesEach + 1) +
                                       ", width=8, height=2)\nvantrice(param1=\"shared.txt\", param3=10)\n");
    ProcessOptions options;
    options.cwd = dir;
    options.timeout_seconds = 240;
    const RunningProcess first = StartProcess(
        {kRunPath, "-q", "--start", "0", "--end", std::to_string(kLinesEach - 1), "script.avs"}, options, "first");
    const RunningProcess second = StartProcess({kRunPath, "-q", "--start", std::to_string(kLinesEach), "--end",
                                                std::to_string(2 * kLinesEach - 1), "script.avs"},
                                               options, "second");
    const ProcessResult a = WaitProcess(first);
    const ProcessResult b = WaitProcess(second);
    ASSERT_TRUE(a.exited && b.exited) << a.err << b.err;
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;

    const std::string log = ReadFile(dir + "/shared.txt");
    const std::vector<std::string> lines = SplitLogLines(log);
    ASSERT_EQ(lines.size(), size_t(2 * kLinesEach));
    EXPECT_EQ(log.size(), size_t(2 * kLinesEach) * 98);

    std::vector<int> seen(2 * kLinesEach, 0);
    int next[2] = {0, kLinesEach};  // each process writes its frames in order
    int switches = 0, previous = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        ASSERT_TRUE(l.size() == 98 && l.compare(96, 2, "\r\n") == 0 && IsTenScoreLine(l.substr(0, 96)))
            << "line " << i << ": '" << l << "'";
        const int n = std::stoi(l.substr(0, 6));
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 2 * kLinesEach);
        ++seen[n];
        const int writer = n < kLinesEach ? 0 : 1;
        ASSERT_EQ(n, next[writer]) << "line " << i << " is out of its writer's order";
        ++next[writer];
        if (previous >= 0 && writer != previous) ++switches;
        previous = writer;
    }
    for (int n = 0; n < 2 * kLinesEach; ++n) ASSERT_EQ(seen[n], 1) << "frame " << n;
    // How much the two runs overlapped; with none the test shows less.
    RecordProperty("writer_switches", switches);
    std::printf("lines alternate between the writers %d times\n", switches);
}

}  // namespace
