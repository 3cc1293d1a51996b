// An SVG plot of a clip's scores over frame numbers: the in-frame weave, the
// best cross-frame weave, the combed frames and the content of each range.
// Long clips are drawn per pixel column (min/max bands and means), so the
// file stays small whatever the frame count; a score far above the rest is
// clipped at the top with a mark, so that it does not flatten the pattern.
#pragma once

#include <string>
#include <vector>

#include "tools/report/frame_clock.h"
#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

// The best weave of a field of frame n with the other parity of frame n+1.
uint32_t BestCrossFrameScore(const FrameScores& f);

// `frames` in frame order with their analysis; with a known clock a time
// axis under the frame numbers.
std::string RenderSvg(const std::vector<FrameScores>& frames, const ClipAnalysis& analysis,
                      const FrameClock& clock = {});
