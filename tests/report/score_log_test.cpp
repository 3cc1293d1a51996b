/*
 * Feeds score logs to the reader and checks what comes back. Lines of a frame number and ten
 * scores go through ParseScoreLog, or from disk through ReadScoreLog, and return as frames in
 * number order with agreeing repeats merged. Input that cannot be one measurement must raise
 * LogError, and its text is compared because it tells the user which line or path is at fault.
 * Small helpers build the log lines, so expected line numbers follow from the order in which they
 * are joined. Gaps in the numbering are tested apart, on frame lists built by hand.
 */
#include "tools/report/score_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// The ten scores within each sample line are all different, so a score read into the wrong column
// shows up as a wrong value.
const char kLine0[] = "     0      344     1216     1016      350     1222     1019     1208     1008     1209     1005";
const char kLine1[] = "     1      353     1120      915      359     1125      910     1107      893     1102      898";

TEST(ScoreLog, ReadsCrLfAndLfLinesAlike) {
  for (const char* eol : {"\r\n", "\n"}) {
    const std::string text = std::string(kLine0) + eol + kLine1 + eol;
    const auto frames = ParseScoreLog(text, "log.txt");
    // ASSERT rather than EXPECT: the lines below index the vector, so a wrong count has to end the
    // test here.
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
  const auto frames = ParseScoreLog(std::string("\r\n") + kLine0 + "\r\n\r\n" + kLine1, "log.txt");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].score[kCtNb], 1120u);
}

TEST(ScoreLog, NumbersWiderThanTheirFieldsAreReadWhole) {
  // The frame number has seven digits where the log's usual field is six wide. A reader that cut
  // by position would take 123456 and shift the rest.
  const auto frames = ParseScoreLog("1234567 123781 0 1 2 3 4 5 6 7 8\r\n", "log.txt");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frame, 1234567u);
  EXPECT_EQ(frames[0].score[0], 123781u);
  EXPECT_EQ(frames[0].score[9], 8u);
}

// Lines as a host that works on many frames at once writes them: in the order
// frames finish, a frame asked for again logged again.
std::string LineOf(uint32_t frame, uint32_t first_score) {
  char line[128];
  // The widths are minimums, so larger numbers push the line wider. Eleven numbers of at most ten
  // digits, ten spaces and the line end make 122 characters, which fits the buffer. For a given
  // frame only the first score can vary; the last one repeats the frame number, so tests can tell
  // whose scores they got.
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
    EXPECT_EQ(frames[n].score[0], 100 + n) << "frame " << n << " kept the scores of its own line";
    EXPECT_EQ(frames[n].score[9], n);
  }
}

TEST(ScoreLog, AFrameLoggedAgainWithTheSameScoresCountsOnce) {
  const std::string text = LineOf(1, 50) + LineOf(0, 40) + LineOf(1, 50) + LineOf(2, 60) + LineOf(1, 50) + LineOf(0, 40);
  const auto frames = ParseScoreLog(text, "log.txt");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].score[0], 40u);
  EXPECT_EQ(frames[1].score[0], 50u);
  EXPECT_EQ(frames[2].score[0], 60u);
}

// A line of frame `frame` whose column `column` holds `value` and the others
// what LineOf(frame, 100) gives.
std::string LineWith(uint32_t frame, int column, uint32_t value) {
  // Parsing a LineOf line keeps the untouched columns equal to what LineOf writes. The result has
  // single spaces instead of padded fields. `column` must be 0 to 9.
  FrameScores f = ParseScoreLog(LineOf(frame, 100), "line")[0];
  f.score[static_cast<size_t>(column)] = value;
  std::string line = std::to_string(frame);
  for (uint32_t v : f.score) line += " " + std::to_string(v);
  return line + "\r\n";
}

// Frames first..last as one measurement; `changed` adds 1 to every first score
// (the same clip measured with another threshold).
std::vector<std::string> Pass(uint32_t first, uint32_t last, bool changed = false) {
  std::vector<std::string> lines;
  // `changed` counts as 0 or 1 in the sum. Both ends are included, so Pass(0, 299) gives 300
  // lines; `last` must stay below the largest uint32_t for the loop to end.
  for (uint32_t n = first; n <= last; ++n) lines.push_back(LineOf(n, 100 + n + changed));
  return lines;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const char kRemedy[] = "vantrice appends to a log that exists, so remove the log before measuring again";

// The lines are joined with nothing between them, so each carries its own line end. `message` is
// the whole error text, not a part of it.
struct Conflict {
  const char* what;
  std::vector<std::string> lines;
  std::string message;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// its raw bytes.
void PrintTo(const Conflict& c, std::ostream* os) { *os << c.what; }

class ScoreLogConflict : public testing::TestWithParam<Conflict> {};

TEST_P(ScoreLogConflict, NamesTheFrameAndBothLinesAndWhatToDo) {
  std::string text;
  for (const std::string& l : GetParam().lines) text += l;
  try {
    ParseScoreLog(text, "log.txt");
    // Reached only when the parser did not throw; FAIL records the failure and returns.
    FAIL() << "no error";
  } catch (const LogError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

std::string OneFrame(int frame, int a, int b) {
  return "log.txt: frame " + std::to_string(frame) + " is logged twice with different scores, at lines " +
         std::to_string(a) + " and " + std::to_string(b) + ": lines of two clips or of two measurements; " + kRemedy;
}

INSTANTIATE_TEST_SUITE_P(
    Logs, ScoreLogConflict,
    testing::Values(
        Conflict{"two lines for one frame", {LineOf(0, 1), LineOf(1, 2), LineOf(1, 3)}, OneFrame(1, 2, 3)},
        Conflict{"out of order, the later line first in frame order",
                 {LineOf(4, 9), LineOf(2, 1), "\r\n", LineOf(3, 1), LineOf(2, 5)}, OneFrame(2, 2, 5)},
        Conflict{"an agreeing repeat, then one that differs from both",
                 {LineOf(7, 1), LineOf(7, 1), LineOf(6, 1), LineOf(7, 2)}, OneFrame(7, 1, 4)},
        // Every column counts, the last as much as the first.
        Conflict{"two lines that differ in the last column alone",
                 {LineWith(0, 0, 5), LineWith(1, 0, 5), LineWith(1, 9, 6)}, OneFrame(1, 2, 3)},
        Conflict{"two lines that differ in a middle column alone",
                 {LineWith(3, 4, 5), LineWith(3, 4, 6)}, OneFrame(3, 1, 2)},
        // The clip measured again into the same log, with another threshold.
        Conflict{"a log appended to twice",
                 Joined(Pass(0, 299), Pass(0, 299, true)),
                 std::string("log.txt: the log holds two measurements: 300 of its 300 frames are logged more than "
                             "once, frame 0 with other scores at lines 1 and 301; ") + kRemedy},
        Conflict{"appended to a second time from frame 100 to its end",
                 Joined(Pass(0, 199), Pass(100, 199, true)),
                 std::string("log.txt: the log holds two measurements: 100 of its 200 frames are logged more than "
                             "once, frame 100 with other scores at lines 101 and 201; ") + kRemedy}),
    [](const testing::TestParamInfo<Conflict>& info) { return "case" + std::to_string(info.index); });

// The same clip measured twice into one log with the same threshold gives the
// same lines again: the frames asked for again, which a log may hold.
TEST(ScoreLog, ALogMeasuredTwiceAlikeIsOneMeasurement) {
  std::string text;
  for (const std::string& l : Joined(Pass(0, 99), Pass(0, 99))) text += l;
  const auto frames = ParseScoreLog(text, "log.txt");
  ASSERT_EQ(frames.size(), 100u);
  EXPECT_EQ(frames[99].score[0], 199u);
}

// Both ends of a missing span are themselves missing: with 98 and 200 logged, the span is 99 to
// 199.
struct Gaps {
  const char* what;
  std::vector<uint32_t> frames;
  std::vector<FrameSpan> missing;
};
void PrintTo(const Gaps& c, std::ostream* os) { *os << c.what; }

class ScoreLogGaps : public testing::TestWithParam<Gaps> {};

TEST_P(ScoreLogGaps, AreTheFramesBetweenTheFirstAndTheLastNotLogged) {
  std::vector<FrameScores> frames;
  for (uint32_t n : GetParam().frames) frames.push_back({n, {}});
  EXPECT_EQ(MissingFrames(frames), GetParam().missing);
}

// The last case reaches the largest 32-bit frame number, where adding one would wrap to 0.
INSTANTIATE_TEST_SUITE_P(
    Logs, ScoreLogGaps,
    testing::Values(Gaps{"none", {0, 1, 2, 3}, {}},
                    Gaps{"a log that starts late has no gap for it", {40, 41, 42}, {}},
                    Gaps{"frames 99-199", {97, 98, 200, 201}, {{99, 199}}},
                    Gaps{"one frame, and two gaps", {0, 2, 3, 7}, {{1, 1}, {4, 6}}},
                    Gaps{"one frame logged", {5}, {}},
                    Gaps{"at the end of the numbers", {0, 4294967295u}, {{1, 4294967294u}}}),
    [](const testing::TestParamInfo<Gaps>& info) { return "case" + std::to_string(info.index); });

struct BadLine {
  const char* what;
  const char* line;
};
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.what; }

class ScoreLogBadLine : public testing::TestWithParam<BadLine> {};

TEST_P(ScoreLogBadLine, IsRefusedWithFileAndLineNumber) {
  const std::string text = std::string(kLine0) + "\r\n" + GetParam().line + "\r\n";
  try {
    ParseScoreLog(text, "clip.log");
    FAIL() << "no error for " << GetParam().what;
  } catch (const LogError& e) {
    // rfind from position 0 equals 0 only if the message starts with this text; what follows it is
    // left open.
    EXPECT_EQ(std::string(e.what()).rfind("clip.log:2: not a line of a frame number and ten scores", 0), 0u)
        << e.what();
  }
}

// The bare CR case has the right eleven numbers, so it is refused only if CR is not taken for a
// space. 99999999999 exceeds 4294967295 and must not be wrapped into range.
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
  for (const char* text : {"", "\r\n", "  \n\n"}) {
    EXPECT_THROW(ParseScoreLog(text, "empty.log"), LogError) << '"' << text << '"';
  }
}

TEST(ScoreLog, ReadingAMissingFileOrAFolderNamesThePath) {
  const std::filesystem::path dir = testing::TempDir();
  // On POSIX systems a folder may open and fail only when read, so it tests a different failure
  // from the missing file.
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
  // Binary mode keeps the CR LF as written. The temporary stream closes at the end of this
  // statement, so the file is complete before it is read.
  std::ofstream(p, std::ios::binary) << kLine0 << "\r\n";
  const auto frames = ReadScoreLog(p.string());
  // Removed before the assertions, so a failed one leaves no file behind.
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
  // The columns are 0 to 9; the first index past them gives a placeholder.
  EXPECT_STREQ(ColumnName(10), "?");
}

}  // namespace
