// The log checker the other tests rely on tells whole lines from broken ones.
#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/reliability_support.h"

namespace {

// A full line without its line end: 6 characters of frame number and ten scores of 9 characters,
// separator included, so 6 + 10 * 9 = 96.
const std::string kTen =
    "     7       42        0   123456        1       10      100     1000    10000   100000        5";

struct LogCase {
    const char* name;
    std::string log;
    // What LogIsWhole must return. When it is false, the line count of the case is not compared.
    bool whole;
    size_t lines;
};

class LogCheckTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogCheckTest, TellsWholeLinesFromBrokenOnes) {
    // No case expects 99 lines, so the empty log passes only if LogIsWhole itself sets the count
    // to 0.
    size_t lines = 99;
    EXPECT_EQ(LogIsWhole(GetParam().log, lines), GetParam().whole);
    if (GetParam().whole) {
        EXPECT_EQ(lines, GetParam().lines);
    }
}

// A line with one score has 6 + 9 = 15 characters, one with ten has 96. The cut line has 50, and
// the mixed one splits into 40 + 15 = 55 and 56. The cases leading_zero and letter keep the right
// length of 15, so only their characters give them away.
INSTANTIATE_TEST_SUITE_P(
    Logs, LogCheckTest,
    ::testing::Values(LogCase{"empty", "", true, 0},
                      LogCase{"one_score", "     7       42\r\n", true, 1},
                      LogCase{"ten_scores", kTen + "\r\n", true, 1},
                      // Frame numbers of the runs checked here fit their six characters.
                      LogCase{"seven_digit_frame_number", "1234567       42\r\n", false, 0},
                      LogCase{"both_kinds", "     0        0\r\n" + kTen + "\r\n", true, 2},
                      LogCase{"lf_only", "     7       42\n", false, 0},
                      LogCase{"no_line_end", "     7       42", false, 0},
                      LogCase{"cut_line", kTen.substr(0, 50) + "\r\n", false, 0},
                      LogCase{"two_lines_mixed", kTen.substr(0, 40) + "     7       42\r\n" + kTen.substr(40) + "\r\n",
                              false, 0},
                      LogCase{"leading_zero", "     7 00000042\r\n", false, 0},
                      LogCase{"letter", "     7       4x\r\n", false, 0},
                      LogCase{"missing_separator", "     7 1234567842\r\n", false, 0}),
    [](const ::testing::TestParamInfo<LogCase>& i) { return std::string(i.param.name); });

}  // namespace
