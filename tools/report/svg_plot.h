// An SVG plot of a clip's scores over frame numbers: the in-frame weave, the
// best cross-frame weave, the combed frames and the content of each range.
// Long clips are drawn per pixel column (min/max bands), so the file stays
// small whatever the frame count.
#pragma once

#include <string>
#include <vector>

#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

// The best weave of a field of frame n with the other parity of frame n+1.
uint32_t BestCrossFrameScore(const FrameScores& f);

std::string RenderSvg(const std::vector<FrameScores>& frames, const ClipAnalysis& analysis);
