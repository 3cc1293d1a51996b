// The report as JSON for scripts. The keys and their types are listed in
// docs/json.md and stay as they are.
#pragma once

#include <string>
#include <vector>

#include "tools/report/report_text.h"
#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

// One log: verdict, ranges, fix, and with `frame_records` one record per frame.
std::string JsonReport(const std::string& log_name, const std::vector<FrameScores>& frames,
                       const ClipAnalysis& analysis, const ReportOptions& options, bool frame_records);

// Several logs: {"logs": [...]}, each entry one JsonReport without frames.
std::string JsonSummary(const std::vector<std::string>& reports);

// `text` as a JSON string, quotes included. Bytes that are not UTF-8 become
// U+FFFD, so that the output always parses.
std::string JsonString(const std::string& text);

// The one-word kind of the clip: "progressive", "interlaced", "telecined",
// "still", "irregular", or "mixed" for more than one range.
std::string ClipKind(const ClipAnalysis& analysis);

// "tff", "bff", or "" when unknown.
std::string OrderWord(FieldOrder order);

// The field order of the clip: the one order of every range that has one,
// else unknown.
FieldOrder ClipOrder(const ClipAnalysis& analysis);
