// The text report: the verdict line, one line per frame, the combed frames.
#pragma once

#include <string>
#include <vector>

#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

std::string FormatReport(const std::vector<FrameScores>& frames, const ClipAnalysis& analysis);

// "2-3, 7-8, 12" for the combed frames; "none" when there are none.
std::string CombedRanges(const ClipAnalysis& analysis);
