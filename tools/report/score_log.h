// Reads a comb log written with selector 10: one line per frame request,
// the frame number and the ten weave scores in column order.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Column numbers of the ten weaves (the top-over-bottom names say which
// field lies on the even frame lines).
enum Column : int {
  kCtCb = 0,  // frame n as it is
  kCtNb = 1,
  kNtCb = 2,
  kCbCt = 3,  // frame n with its fields swapped
  kCbNt = 4,
  kNbCt = 5,
  kCtNt = 6,
  kNbCb = 7,
  kCbNb = 8,
  kNtCt = 9,
};
constexpr int kColumns = 10;

// "Ct/Cb" for column 0: the field on the even lines, then the odd.
const char* ColumnName(int column);

struct FrameScores {
  uint32_t frame = 0;
  std::array<uint32_t, kColumns> score{};
};

// Frames first to last, both included.
struct FrameSpan {
  uint32_t first = 0, last = 0;
  bool operator==(const FrameSpan&) const = default;
};

// A log that cannot be used; the message names the file and, where there is
// one, the line.
class LogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the text of a log. Lines end in CR LF (as the Win32 build writes
// them) or LF; blank lines are skipped. Lines may come in any order (hosts
// that work on many frames at once log frames as they finish): frames come
// back in frame order. A frame logged more than once with the same scores
// (requested again) counts once; with other scores in any column it is an
// error naming the frame and both lines, and saying that the log holds two
// measurements where its frames start again from the first (vantrice
// appends to a log that exists). `name` is used in messages only.
std::vector<FrameScores> ParseScoreLog(const std::string& text, const std::string& name);

// The frames missing between the first frame of `frames` and the last
// (frames in frame order, as ParseScoreLog returns them).
std::vector<FrameSpan> MissingFrames(const std::vector<FrameScores>& frames);

// Reads and parses the file at `path`.
std::vector<FrameScores> ReadScoreLog(const std::string& path);

// Calls each_line(number, begin, end) for every line of `text`, numbered
// from 1, without its line end (LF, or CR LF), as the log readers take them.
template <class EachLine>
void ForEachLogLine(const std::string& text, EachLine&& each_line) {
  size_t number = 0, pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    const char* begin = text.data() + pos;
    const char* end = text.data() + eol;
    pos = eol + 1;
    if (end > begin && end[-1] == '\r') --end;
    each_line(++number, begin, end);
  }
}

// The whole text of the file at `path`; a LogError naming it when it cannot
// be read (or is a folder).
std::string ReadLogText(const std::string& path);
