// The text report: the verdict line, the fix, the ranges, one line per
// frame, the combed frames.
#pragma once

#include <string>
#include <vector>

#include "tools/report/fix_advice.h"
#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

struct ReportOptions {
  std::string input, output;  // file names for the suggested command; empty: placeholders
  bool frame_table = true;    // the line per frame
  // What the measuring command knows of the clip's timing (a log alone
  // carries none): its frame rate (0/0: unknown) and each frame's
  // presentation time in seconds from the first (empty, or < 0: unknown).
  unsigned fps_numerator = 0, fps_denominator = 0;
  std::vector<double> frame_seconds;
};

std::string FormatReport(const std::vector<FrameScores>& frames, const ClipAnalysis& analysis,
                         const ReportOptions& options = {});

// "fix: ffmpeg -i INPUT -vf '...' OUTPUT", "fix: nothing to do (...)" or
// "fix: none suggested: ...".
std::string FixLine(const Fix& fix, const ReportOptions& options);

// The same fix as AviSynth script and VapourSynth Python, under the ffmpeg
// line: "     AviSynth: ..." and "     VapourSynth:" with its lines below;
// "" when the fix has no filter.
std::string ScriptLines(const Fix& fix, const ClipAnalysis& analysis);

// "2-3, 7-8, 12" for the combed frames; "none" when there are none.
std::string CombedRanges(const ClipAnalysis& analysis);

size_t CombedCount(const ClipAnalysis& analysis);
