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

// "high, 0.94": a range's confidence.
std::string ConfidenceText(const Segment& segment);

// Under the verdict: the confidence of a clip of one range and the content
// next best ("confidence high, 0.94; next best: ..."), and with an assumed
// cadence the frames that do not fit it; each line ends in a newline.
std::string ReadingLines(const ClipAnalysis& analysis);
