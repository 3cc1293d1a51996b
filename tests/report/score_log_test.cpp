/*
 * Checks how a text log of frame scores becomes a list of frames sorted by number, and which input
 * is refused with a LogError. Accepted input comes first: both line ends, blank lines, wide
 * numbers, any order and agreeing repeats. Two parameterised suites then feed ParseScoreLog
 * conflicting or malformed lines and compare the error text. The last tests go through
 * ReadScoreLog to the disk and check the column names.
 */
#include "tools/report/score_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// A frame number, then ten scores in column order. The ten scores of a line all differ, so a
// swapped column cannot pass: 344 is read back as kCtCb (first) and 1005 as kNtCt (last).
const char kLine0[] = "     0      344     1216     1016      350     1222     1019     1208     1008     1209     1005";
const char kLine1[] = "     1      353     1120      915      359     1125      910     1107      893     1102      898";

TEST(ScoreLog, ReadsCrLfAndLfLinesAlike) {
  for (const char* eol : {"\r\n", "\n"}) {
    const std::string text = std::string(kLine0) + eol + kLine1 + eol;
    const auto frames = ParseScoreLog(text, "log.txt");
    ASSERT_EQ(frames.size(), 2u) << "line end " << (eol[0] == '\r' ? "CR LF" : "LF");
    EXPECT_EQ(frames[0].frame, 0u);
    EXPECT_EQ(frames[0].score[kCtCb], 344u);
    EXPECT_EQ(frames[0].score[kNtCt], 1005u);
    EXPECT_EQ(frames[1].frame, 1u);
    EXPECT_EQ(frames[1].score[kNtCb], 915u);
    EXPECT_EQ(frames[1].score[kCbCt], 359u);
  }
}

TEST(ScoreLog, LastLineWithoutEndAndBlankLinesAreFine) {
  // The last line has no line end, so the parser must still take it when the text runs out. Blank
  // lines add no frame, hence two.
  const auto frames = ParseScoreLog(std::string("\r\n") + kLine0 + "\r\n\r\n" + kLine1, "log.txt");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].score[kCtNb], 1120u);
}

TEST(ScoreLog, NumbersWiderThanTheirFieldsAreReadWhole) {
  // Seven digits overflow the six-wide frame field that LineOf writes, and single spaces shift the
  // rest, so cutting at fixed columns would misread this line.
  const auto frames = ParseScoreLog("1234567 123781 0 1 2 3 4 5 6 7 8\r\n", "log.txt");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frame, 1234567u);
  EXPECT_EQ(frames[0].score[0], 123781u);
  EXPECT_EQ(frames[0].score[9], 8u);
}

// Lines as a host that works on many frames at once writes them: in the order
// frames finish, a frame asked for again logged again.
std::string LineOf(uint32_t frame, uint32_t first_score) {
  // Room for the worst case: eleven numbers of ten digits, ten spaces, CR LF and the final zero
  // make 123 bytes.
  char line[128];
  // Everything but the first score follows from the frame number, so two calls for one frame agree
  // exactly when first_score does.
  std::snprintf(line, sizeof line, "%6u %8u %8u %8u %8u %8u %8u %8u %8u %8u %8u\r\n", frame, first_score,
                frame * 3 % 1000, 7u, 8u, frame % 13, 10u, 11u, 12u, 13u, frame);
  return line;
}

TEST(ScoreLog, LinesInAnyOrderComeBackInFrameOrder) {
  std::string text;
  for (uint32_t n : {5u, 2u, 9u, 0u, 1u, 7u, 3u, 8u, 4u, 6u}) text += LineOf(n, 100 + n);
  const auto frames = ParseScoreLog(text, "log.txt");
  ASSERT_EQ(frames.size(), 10u);
  for (uint32_t n = 0; n < 10; ++n) {
    EXPECT_EQ(frames[n].frame, n);
    // Sorting the numbers without their scores would fail here: frame 5 must carry 105 first and 5
    // last.
    EXPECT_EQ(frames[n].score[0], 100 + n) << "frame " << n << " kept the scores of its own line";
    EXPECT_EQ(frames[n].score[9], n);
  }
}

TEST(ScoreLog, AFrameLoggedAgainWithTheSameScoresCountsOnce) {
  // Six lines, three frames: the repeats are neither next to each other nor equally many, so
  // comparing neighbouring lines of the text is not enough.
  const std::string text = LineOf(1, 50) + LineOf(0, 40) + LineOf(1, 50) + LineOf(2, 60) + LineOf(1, 50) + LineOf(0, 40);
  const auto frames = ParseScoreLog(text, "log.txt");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].score[0], 40u);
  EXPECT_EQ(frames[1].score[0], 50u);
  EXPECT_EQ(frames[2].score[0], 60u);
}

struct Conflict {
  const char* what;
  std::vector<std::string> lines;
  const char* message;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Conflict; failures then print the description instead of raw bytes.
void PrintTo(const Conflict& c, std::ostream* os) { *os << c.what; }

class ScoreLogConflict : public testing::TestWithParam<Conflict> {};

TEST_P(ScoreLogConflict, NamesTheFrameAndBothLines) {
  std::string text;
  for (const std::string& l : GetParam().lines) text += l;
  try {
    ParseScoreLog(text, "log.txt");
    FAIL() << "no error";
  } catch (const LogError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, ScoreLogConflict,
    testing::Values(
        Conflict{"two lines for one frame", {LineOf(0, 1), LineOf(1, 2), LineOf(1, 3)},
                 "log.txt: frame 1 is logged twice with different scores, at lines 2 and 3 (two clips in one log?)"},
        Conflict{"out of order, the later line first in frame order",
                 {LineOf(4, 9), LineOf(2, 1), "\r\n", LineOf(3, 1), LineOf(2, 5)},
                 "log.txt: frame 2 is logged twice with different scores, at lines 2 and 5 (two clips in one log?)"},
        Conflict{"an agreeing repeat, then one that differs from both",
                 {LineOf(7, 1), LineOf(7, 1), LineOf(6, 1), LineOf(7, 2)},
                 "log.txt: frame 7 is logged twice with different scores, at lines 1 and 4 (two clips in one log?)"}),
    [](const testing::TestParamInfo<Conflict>& info) { return "case" + std::to_string(info.index); });

struct BadLine {
  const char* what;
  const char* line;
};
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.what; }

class ScoreLogBadLine : public testing::TestWithParam<BadLine> {};

TEST_P(ScoreLogBadLine, IsRefusedWithFileAndLineNumber) {
  // A good line goes first, so the expected number 2 shows that the count reaches the bad line.
  const std::string text = std::string(kLine0) + "\r\n" + GetParam().line + "\r\n";
  try {
    ParseScoreLog(text, "clip.log");
    FAIL() << "no error for " << GetParam().what;
  } catch (const LogError& e) {
    // With a start position of 0, rfind returns 0 only for a prefix; what follows it in the
    // message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("clip.log:2: not a line of a frame number and ten scores", 0), 0u)
        << e.what();
  }
}

// The bare CR case holds eleven numbers, so it would pass if a CR counted as a space. 99999999999
// is above 4294967295, the largest 32-bit value, and must be refused, not wrapped.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScoreLogBadLine,
    testing::Values(BadLine{"one score (selector 0 to 9)", "     7       42"},
                    BadLine{"nine scores", "     1 1 2 3 4 5 6 7 8 9"},
                    BadLine{"eleven scores", "     1 1 2 3 4 5 6 7 8 9 10 11"},
                    BadLine{"a negative score", "     1 1 2 3 4 -5 6 7 8 9 10"},
                    BadLine{"a word", "     1 1 2 3 4 five 6 7 8 9 10"},
                    BadLine{"a number past 32 bits", "     1 1 2 3 4 99999999999 6 7 8 9 10"},
                    BadLine{"trailing text", "     1 1 2 3 4 5 6 7 8 9 10 x"},
                    BadLine{"a bare CR inside", "     1 1 2 3 4 5\r6 7 8 9 10"},
                    BadLine{"binary", "\x01\x02\x03"}),
    [](const testing::TestParamInfo<BadLine>& info) { return "case" + std::to_string(info.index); });

TEST(ScoreLog, EmptyLogIsRefused) {
  // A log without frames is an error, so callers don't get an empty list.
  for (const char* text : {"", "\r\n", "  \n\n"}) {
    EXPECT_THROW(ParseScoreLog(text, "empty.log"), LogError) << '"' << text << '"';
  }
}

TEST(ScoreLog, ReadingAMissingFileOrAFolderNamesThePath) {
  const std::filesystem::path dir = testing::TempDir();
  // The folder matters by itself: on Linux a directory can open as a stream and fail only on
  // reading.
  for (const std::filesystem::path& p : {dir / "no-such-log.txt", dir}) {
    try {
      ReadScoreLog(p.string());
      FAIL() << "no error for " << p;
    } catch (const LogError& e) {
      EXPECT_NE(std::string(e.what()).find("cannot read " + p.string()), std::string::npos) << e.what();
    }
  }
}

TEST(ScoreLog, ReadsAFile) {
  const std::filesystem::path p = std::filesystem::path(testing::TempDir()) / "score_log_test.txt";
  // Binary mode keeps Windows from writing CR CR LF, and the temporary stream closes at the end of
  // the statement, before the file is read.
  std::ofstream(p, std::ios::binary) << kLine0 << "\r\n";
  const auto frames = ReadScoreLog(p.string());
  // Removed before the ASSERT, which returns on failure and would leave the file behind.
  std::filesystem::remove(p);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].score[kCbNb], 1209u);
}

TEST(ScoreLog, ColumnNamesFollowTheLogColumns) {
  EXPECT_STREQ(ColumnName(kCtCb), "Ct/Cb");
  EXPECT_STREQ(ColumnName(kCbCt), "Cb/Ct");
  EXPECT_STREQ(ColumnName(kNbCb), "Nb/Cb");
  EXPECT_STREQ(ColumnName(kCbNb), "Cb/Nb");
  EXPECT_STREQ(ColumnName(kNtCt), "Nt/Ct");
  // Ten is one past the last column and must give a placeholder, not a read beyond the names.
  EXPECT_STREQ(ColumnName(10), "?");
}

}  // namespace
