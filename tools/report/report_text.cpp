#include "tools/report/report_text.h"

#include <cstdio>

std::string CombedRanges(const ClipAnalysis& a) {
  std::string text;
  const auto& v = a.frames;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].combed) continue;
    size_t j = i;
    while (j + 1 < v.size() && v[j + 1].combed && v[j + 1].frame == v[j].frame + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(v[i].frame);
    if (j > i) {
      text += '-';
      text += std::to_string(v[j].frame);
    }
    i = j;
  }
  return text.empty() ? "none" : text;
}

std::string FormatReport(const std::vector<FrameScores>& frames, const ClipAnalysis& a) {
  std::string out = ClipVerdict(a) + "\n\n";
  if (a.segments.size() > 1) {
    out += "ranges (" + std::to_string(a.segments.size()) + "):\n";
    for (const Segment& s : a.segments) out += "  " + RangeText(s) + "\n";
    out += "\n";
  }
  out += " frame  cleanest      score  in-frame  combs\n";
  char line[96];
  size_t combed = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameVerdict& v = a.frames[i];
    combed += v.combed;
    std::snprintf(line, sizeof line, "%6u  %-5s (%d)  %8u  %8u  %s\n", v.frame, ColumnName(v.cleanest), v.cleanest,
                  frames[i].score[v.cleanest], frames[i].score[kCtCb], v.combed ? "yes" : "no");
    out += line;
  }
  out += "\ncombed frames (" + std::to_string(combed) + " of " + std::to_string(frames.size()) +
         "): " + CombedRanges(a) + "\n";
  return out;
}
