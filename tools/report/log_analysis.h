// The analysis of a whole log: where frames are missing from it, the frames
// on either side of the gap were not neighbours in what was measured, so
// each run of frames is judged by itself and no range spans a gap.
#pragma once

#include <vector>

#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

// AnalyseScores over each run of consecutive frames of `frames` (in frame
// order, not empty), the runs' verdicts, ranges and noise one after the other.
ClipAnalysis AnalyseLog(const std::vector<FrameScores>& frames, const AnalysisOptions& options = {});
