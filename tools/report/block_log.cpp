/*
 * Turns frames' block scores into lines of text and reads such text back strictly.
 * BlockGridShapeOf settles the grid for a frame size; the header states it and ParseBlockLog works
 * it out again, so a grid that does not follow from its frame is refused. Parsing goes line by
 * line through Tokens, which reads from left to right, then sorts the frames and merges repeats.
 * CheckBlockLogMatches needs that sorted order to walk the result beside the comb log.
 */
#include "tools/report/block_log.h"

#include <algorithm>
#include <cstring>

namespace {

// BlockLogHeader writes these and ParseHeader demands the same values, so files written before a
// change to one are refused after it. The message in ParseBlockLog spells out 1 and 32x16 by hand
// and has to follow.
constexpr int kBlockSamples = 32, kBlockFieldLines = 16;
constexpr char kMagic[] = "vantrice-blocks";
constexpr int kVersion = 1;
// Far more than analyse keeps: a bound on a line's work and memory.
constexpr size_t kMostBlocksOfAFrame = 256;

std::string Where(const std::string& name, size_t line) { return name + ":" + std::to_string(line) + ": "; }

// A line's text, tokens read in turn; spaces and tabs between them.
class Tokens {
 public:
  Tokens(const char* p, const char* end) : p_(p), end_(end) {}

  bool AtEnd() {
    Skip();
    return p_ == end_;
  }

  // An unsigned decimal of at most 32 bits.
  bool Number(uint32_t& value) {
    Skip();
    const char* start = p_;
    uint64_t v = 0;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
      v = v * 10 + static_cast<uint64_t>(*p_ - '0');
      // Checked after each digit, v is at most 4294967295 before the next one, so v * 10 + 9
      // cannot wrap 64 bits; 4294967296 is refused at its last digit.
      if (v > 0xFFFFFFFFull) return false;
      ++p_;
    }
    value = static_cast<uint32_t>(v);
    // At least one digit, and a blank or the end after the last: "12x" is no number. A refusal can
    // leave p_ inside the word, so the callers give up at the first false.
    return p_ != start && (p_ == end_ || *p_ == ' ' || *p_ == '\t');
  }

  // Exactly this word.
  bool Word(const char* word) {
    Skip();
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    if (p_ + n != end_ && p_[n] != ' ' && p_[n] != '\t') return false;
    p_ += n;
    return true;
  }

  // "AxB": two numbers of up to 32 bits, each at most `limit`.
  bool Size(int& a, int& b, uint32_t limit) {
    Skip();
    const char* x = std::find(p_, end_, 'x');
    const char* word_end = std::find_if(p_, end_, [](char c) { return c == ' ' || c == '\t'; });
    if (x >= word_end) return false;
    uint32_t u = 0, v = 0;
    // Each half gets its own Tokens that ends where the half does: "720x480" gives 720 and 480,
    // while "720x480x2" fails because its second half is "480x2".
    Tokens first(p_, x), second(x + 1, word_end);
    if (!first.Number(u) || !first.AtEnd() || !second.Number(v) || !second.AtEnd() || u > limit || v > limit)
      return false;
    a = static_cast<int>(u);
    b = static_cast<int>(v);
    p_ = word_end;
    return true;
  }

 private:
  void Skip() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
  }
  const char* p_;
  const char* end_;
};

// The frames and lines a frame size allows: far beyond any video, small
// enough that the grid's arithmetic stays in range.
constexpr uint32_t kLargestSize = 1u << 20;

bool ParseHeader(Tokens& t, BlockGridShape& grid) {
  uint32_t version = 0;
  int block_w = 0, block_h = 0;
  return t.Word(kMagic) && t.Number(version) && version == kVersion && t.Word("frame") &&
         t.Size(grid.width, grid.height, kLargestSize) && t.Word("grid") &&
         t.Size(grid.columns, grid.rows, kLargestSize) && t.Word("block") && t.Size(block_w, block_h, kLargestSize) &&
         block_w == kBlockSamples && block_h == kBlockFieldLines && t.AtEnd();
}

void AppendNumber(std::string& out, uint32_t value) {
  out += ' ';
  out += std::to_string(value);
}

}  // namespace

std::string BlockLogPath(const std::string& log_path) { return log_path + ".blocks"; }

BlockGridShape BlockGridShapeOf(int width, int height) {
  // Heights below 15 need their own case: for 14, (14 - 15) / 2 rounds to 0, which would count one
  // line. 720x480 has 465 / 2 + 1 = 233 lines, so 751 / 32 = 23 columns and 248 / 16 = 15 rows, a
  // part block at an edge counting as one.
  const int lines = height < 15 ? 0 : (height - 15) / 2 + 1;
  if (width <= 0 || lines <= 0) return {width, height, 0, 0};
  return {width, height, (width + kBlockSamples - 1) / kBlockSamples, (lines + kBlockFieldLines - 1) / kBlockFieldLines};
}

std::string BlockLogHeader(const BlockGridShape& grid) {
  return std::string(kMagic) + " " + std::to_string(kVersion) + " frame " + std::to_string(grid.width) + "x" +
         std::to_string(grid.height) + " grid " + std::to_string(grid.columns) + "x" + std::to_string(grid.rows) +
         " block " + std::to_string(kBlockSamples) + "x" + std::to_string(kBlockFieldLines) + "\r\n";
}

std::string BlockLogLine(const FrameScores& scores, const FrameBlocks& blocks) {
  std::string line = std::to_string(blocks.frame);
  for (uint32_t s : scores.score) AppendNumber(line, s);
  for (const BlockScores& b : blocks.blocks) {
    line += " |";
    AppendNumber(line, b.column);
    AppendNumber(line, b.row);
    for (uint32_t s : b.score) AppendNumber(line, s);
  }
  return line + "\r\n";
}

BlockLog ParseBlockLog(const std::string& text, const std::string& name) {
  struct Read {
    FrameScores scores;
    FrameBlocks blocks;
    size_t line;
  };
  BlockLog log;
  std::vector<Read> frames;
  bool header = false;
  ForEachLogLine(text, [&](size_t line_no, const char* p, const char* end) {
    Tokens t(p, end);
    if (t.AtEnd()) return;
    if (!header) {
      // The grid follows from the frame size alone, so a header with other numbers is refused;
      // zero columns, as a frame of under 15 lines gives, are refused as well.
      if (!ParseHeader(t, log.grid) || log.grid != BlockGridShapeOf(log.grid.width, log.grid.height) ||
          log.grid.columns == 0)
        throw LogError(Where(name, line_no) + "not a block file of vantrice analyse (its first line must read \"" +
                       kMagic + " 1 frame WxH grid CxR block 32x16\" for the frame's grid)");
      header = true;
      return;
    }
    Read r{{}, {}, line_no};
    bool ok = t.Number(r.scores.frame);
    for (int c = 0; ok && c < kColumns; ++c) ok = t.Number(r.scores.score[c]);
    r.blocks.frame = r.scores.frame;
    const char* problem = ok ? nullptr : "not a frame number and ten scores";
    while (!problem && !t.AtEnd()) {
      if (r.blocks.blocks.size() == kMostBlocksOfAFrame) {
        problem = "more than 256 blocks for one frame";
        break;
      }
      BlockScores b;
      uint32_t column = 0, row = 0;
      if (!t.Word("|") || !t.Number(column) || !t.Number(row)) {
        problem = "not a block's \"| column row\" and ten scores";
        break;
      }
      for (int c = 0; ok && c < kColumns; ++c) ok = t.Number(b.score[c]);
      if (!ok) {
        problem = "not a block's \"| column row\" and ten scores";
      } else if (column >= static_cast<uint32_t>(log.grid.columns) || row >= static_cast<uint32_t>(log.grid.rows)) {
        problem = "a block outside the grid";
      } else {
        // Compared above while still 32 bits wide, as the cast would turn 65536 into 0. The
        // largest frame, 1 << 20 each way, has 32768 columns and as many rows, so a place inside
        // the grid fits.
        b.column = static_cast<uint16_t>(column);
        b.row = static_cast<uint16_t>(row);
        for (const BlockScores& other : r.blocks.blocks)
          if (other.column == b.column && other.row == b.row) problem = "a block given twice";
        r.blocks.blocks.push_back(b);
      }
    }
    if (problem) throw LogError(Where(name, line_no) + problem + " (write the file with vantrice analyse)");
    frames.push_back(std::move(r));
  });
  if (!header) throw LogError(name + ": not a block file of vantrice analyse (empty file)");

  // A stable sort keeps repeats of a frame in file order, so the one kept, and first_line with it,
  // is the earliest.
  std::stable_sort(frames.begin(), frames.end(),
                   [](const Read& a, const Read& b) { return a.scores.frame < b.scores.frame; });
  size_t first_line = 0;
  for (const Read& r : frames) {
    if (!log.frames.empty() && log.frames.back().frame == r.blocks.frame) {
      // Repeats are neighbours after the sort, so the last kept frame is enough to compare with.
      // The blocks' order counts too: the same blocks listed otherwise are different values.
      if (log.frames.back() != r.blocks || log.scores.back().score != r.scores.score)
        throw LogError(name + ": frame " + std::to_string(r.blocks.frame) + " is given twice with different values, at lines " +
                       std::to_string(first_line) + " and " + std::to_string(r.line) + " (two clips in one file?)");
      continue;
    }
    log.frames.push_back(r.blocks);
    log.scores.push_back(r.scores);
    first_line = r.line;
  }
  return log;
}

BlockLog ReadBlockLog(const std::string& path) { return ParseBlockLog(ReadLogText(path), path); }

void CheckBlockLogMatches(const BlockLog& blocks, const std::string& name, const std::vector<FrameScores>& log,
                          const std::string& log_name) {
  // Both in frame order.
  size_t at = 0;
  // `at` moves forward and stays on a match, so both lists are passed once. Frames of the log that
  // have no line in the block file are stepped over without complaint.
  for (const FrameScores& s : blocks.scores) {
    while (at < log.size() && log[at].frame < s.frame) ++at;
    const bool found = at < log.size() && log[at].frame == s.frame;
    if (!found || log[at].score != s.score)
      throw LogError(name + " does not belong to " + log_name + ": frame " + std::to_string(s.frame) +
                     (found ? " has other scores there" : " is not in it") + " (remove " + name +
                     ", or run vantrice analyse again to write both)");
  }
}
