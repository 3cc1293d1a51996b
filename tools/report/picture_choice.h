// Which frames of a clip the HTML report shows as pictures, and what the fix
// makes of each: for every range a short run of frames that shows its
// pattern, its worst combing, and the frames that break the pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/report/fix_advice.h"
#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

enum class PictureRole {
  kPattern,  // one run of the range's frames, as its pattern lays them out
  kWorst,    // the frame of the range whose own weave scores highest
  kBreak,    // a frame that combs otherwise than the range's pattern says
};

struct PictureChoice {
  uint32_t frame = 0;
  size_t range = 0;     // index in analysis.segments
  PictureRole role = PictureRole::kPattern;
  bool worst = false;   // also the range's worst combing (a pattern or break frame)
  // Frames of one group are cut out at one place; the group's first frame
  // in the list is the one whose combing picks it.
  size_t group = 0;
};

// The frames to show, most wanted first: each range's pattern, then each
// range's worst combing, then the frames that break a pattern, taken range
// by range in turn. At most `cap` frames; a group is never split.
std::vector<PictureChoice> ChoosePictures(const std::vector<FrameScores>& frames, const ClipAnalysis& analysis,
                                          size_t cap);

// The frame the fix makes of one frame, and how to have ffmpeg make it: the
// range's own chain run on a few frames around it.
struct FixedFrame {
  bool changed = false;    // false: the fix leaves the frame as it is, or there is no fix
  uint32_t trim_first = 0;  // the chain runs on the clip's frames trim_first .. trim_end - 1
  uint32_t trim_end = 0;
  std::string chain;       // ffmpeg filters
  uint32_t output = 0;     // the chain's output frame to show, counted from 0
  // Film: the woven frame shown, 2i for frame i as it is, 2i + 1 for frame
  // i's second field with frame i + 1's first.
  uint32_t woven = 0;
  std::string caption;     // "film frame: frame 12's bottom field with frame 13's top field", ...
};

FixedFrame FixedFrameFor(const ClipAnalysis& analysis, const Fix& fix, size_t range, uint32_t frame);
