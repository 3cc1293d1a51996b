#include "tools/report/score_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const char* const kColumnNames[kColumns] = {"Ct/Cb", "Ct/Nb", "Nt/Cb", "Cb/Ct", "Cb/Nt",
                                            "Nb/Ct", "Ct/Nt", "Nb/Cb", "Cb/Nb", "Nt/Ct"};

// Reads one unsigned decimal of at most 10 digits that fits 32 bits; moves
// `p` past it. Leading spaces and tabs are skipped.
bool ReadNumber(const char*& p, const char* end, uint32_t& value) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  const char* start = p;
  uint64_t v = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    if (v > 0xFFFFFFFFull) return false;
    ++p;
  }
  if (p == start) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

std::string Where(const std::string& name, size_t line) {
  return name + ":" + std::to_string(line) + ": ";
}

}  // namespace

const char* ColumnName(int column) {
  return column >= 0 && column < kColumns ? kColumnNames[column] : "?";
}

std::vector<FrameScores> ParseScoreLog(const std::string& text, const std::string& name) {
  // Each frame with the line it came from, for the message when a frame is
  // logged twice with other scores.
  struct Logged {
    FrameScores scores;
    size_t line;
  };
  std::vector<Logged> frames;
  ForEachLogLine(text, [&](size_t line_no, const char* p, const char* end) {
    const char* q = p;
    while (q < end && (*q == ' ' || *q == '\t')) ++q;
    if (q == end) return;

    FrameScores f;
    bool ok = ReadNumber(p, end, f.frame);
    for (int c = 0; ok && c < kColumns; ++c) ok = ReadNumber(p, end, f.score[c]);
    while (ok && p < end && (*p == ' ' || *p == '\t')) ++p;
    if (!ok || p != end) {
      throw LogError(Where(name, line_no) +
                     "not a line of a frame number and ten scores (write the log with param3=10)");
    }
    frames.push_back({f, line_no});
  });
  if (frames.empty()) throw LogError(name + ": no scores in the log (empty file)");

  // Hosts that work on many frames at once write the lines in the order the
  // frames finish, and a frame asked for again is logged again.
  std::stable_sort(frames.begin(), frames.end(),
                   [](const Logged& a, const Logged& b) { return a.scores.frame < b.scores.frame; });
  std::vector<FrameScores> unique;
  unique.reserve(frames.size());
  size_t first_line = 0;  // of the frame in unique.back()
  bool again = false;     // that frame logged more than once
  size_t repeated = 0;    // frames logged more than once
  const Logged* conflict = nullptr;
  size_t conflict_first_line = 0;
  for (const Logged& f : frames) {
    if (!unique.empty() && unique.back().frame == f.scores.frame) {
      repeated += !again;
      again = true;
      if (!conflict && unique.back().score != f.scores.score) conflict = &f, conflict_first_line = first_line;
      continue;
    }
    unique.push_back(f.scores);
    first_line = f.line;
    again = false;
  }
  if (!conflict) return unique;
  // A frame asked for again gives the same line again. Other scores come from
  // a log measured twice (with another threshold, or after the clip changed)
  // or lines of another clip: most frames twice is the former.
  const std::string frame = "frame " + std::to_string(conflict->scores.frame);
  const std::string lines = std::to_string(conflict_first_line) + " and " + std::to_string(conflict->line);
  const char remedy[] = "vantrice appends to a log that exists, so remove the log before measuring again";
  if (repeated > 1 && repeated * 2 >= unique.size()) {
    throw LogError(name + ": the log holds two measurements: " + std::to_string(repeated) + " of its " +
                   std::to_string(unique.size()) + " frames are logged more than once, " + frame +
                   " with other scores at lines " + lines + "; " + remedy);
  }
  throw LogError(name + ": " + frame + " is logged twice with different scores, at lines " + lines +
                 ": lines of two clips or of two measurements; " + remedy);
}

std::vector<FrameSpan> MissingFrames(const std::vector<FrameScores>& frames) {
  std::vector<FrameSpan> missing;
  for (size_t i = 1; i < frames.size(); ++i) {
    if (frames[i].frame > frames[i - 1].frame + 1) missing.push_back({frames[i - 1].frame + 1, frames[i].frame - 1});
  }
  return missing;
}

std::string ReadLogText(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw LogError("cannot read " + path + ": is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LogError("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw LogError("cannot read " + path + ": " + std::strerror(errno));
  return text.str();
}

std::vector<FrameScores> ReadScoreLog(const std::string& path) { return ParseScoreLog(ReadLogText(path), path); }
