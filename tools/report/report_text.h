// The text report, for a person at any length: the verdict, the fix, the
// ranges (frames, and times where the clock is known) each with its combed
// frames summed up against its pattern, and only the frames that break the
// pattern listed; the line per frame on request.
#pragma once

#include <string>
#include <vector>

#include "tools/report/fix_advice.h"
#include "tools/report/frame_clock.h"
#include "tools/report/score_log.h"
#include "tools/report/shell_quote.h"
#include "tools/report/verdict.h"

struct ReportOptions {
  std::string input, output;  // file names for the suggested command; empty: placeholders
  bool frame_table = false;   // the line per frame, and every combed frame listed (--frames)
  bool frame_records = true;  // the JSON's record per frame (off with --no-frames)
  Shell shell = DefaultShell();  // the command quoted for it
  FrameClock clock;           // the frames' times, where known
};

// The report of the frames of a log (in frame order) and their analysis.
std::string FormatReport(const std::vector<FrameScores>& frames, const ClipAnalysis& analysis,
                         const ReportOptions& options = {});

// "fix: ffmpeg -i INPUT -vf '...' OUTPUT" with its note below, "fix: nothing
// to do (...)" or "fix: none suggested: ...". `missing`: the frames not in
// the log, which the command takes with the range before them.
std::string FixLine(const Fix& fix, const ReportOptions& options, const std::vector<FrameSpan>& missing = {});

// The same fix as AviSynth script and VapourSynth Python, under the ffmpeg
// line: "     AviSynth: ..." and "     VapourSynth:" with its lines below;
// "" when the fix has no filter.
std::string ScriptLines(const Fix& fix, const ClipAnalysis& analysis);

// "2-3, 7-8, 12" for the combed frames; "none" when there are none.
std::string CombedRanges(const ClipAnalysis& analysis);

size_t CombedCount(const ClipAnalysis& analysis);

// "frames 40-99" and, where the clock knows them, ", 00:00:01.335-00:00:03.337":
// from the start of the first frame to the end of the last.
std::string SpanText(const FrameSpan& span, const FrameClock& clock);

// "high, 0.94": a range's confidence.
std::string ConfidenceText(const Segment& segment);

// "confidence high, 0.94", and where it is low the content next best for
// the range: "confidence low, 0.12; next best: ...". For range k.
std::string ConfidenceNote(const ClipAnalysis& analysis, size_t k);

// Under the verdict with an assumed cadence: "assumed 3:2 pulldown for the
// whole clip; frames that do not fit it: 12-13, 40" and a newline; else "".
std::string AssumedLine(const ClipAnalysis& analysis);
