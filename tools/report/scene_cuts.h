// Cuts between frames: where every weave of a frame's fields with the next
// frame's stands far above what the frames around show and above both
// frames' own weaves, the two frames are of two scenes.
#pragma once

#include <vector>

#include "tools/report/frame_judgement.h"
#include "tools/report/score_log.h"

// One per frame: a cut follows it (between it and the next frame).
std::vector<bool> CutsAfter(const std::vector<FrameScores>& frames, const std::vector<NoiseLevel>& noise);

// The frames [begin, end) of one scene.
struct Scene {
  size_t begin, end;
};

// The scenes between the cuts of `cut_after` (one per frame), in order.
std::vector<Scene> ScenesOf(const std::vector<bool>& cut_after);
