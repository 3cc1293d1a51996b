// Pictures of a clip's frames for the HTML report, made with ffmpeg: each
// chosen frame (picture_choice.h) as it is beside the frame the fix makes of
// it, cut out where the combing is strongest, as small JPEG files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/report/fix_advice.h"
#include "tools/report/picture_choice.h"
#include "tools/report/picture_crop.h"
#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

struct ClipPicture {
  PictureChoice choice;
  CropWindow crop;
  std::string as_is;  // JPEG
  FixedFrame fixed_how;
  std::string fixed;  // JPEG; empty where the fix leaves the frame as it is
};

struct ClipPictures {
  std::vector<ClipPicture> pictures;  // most wanted first, within the size limit
  size_t chosen = 0;                  // frames chosen to be shown
  size_t left_out = 0;                // of those, left out by the size limit
  size_t limit = 0;                   // bytes of JPEG at most, all pictures together
  int width = 0, height = 0;          // the clip's frames
  int rate_num = 0, rate_den = 0;     // its frame rate as ffprobe reads it; 0: unknown
  std::string problem;                // why there are no pictures ("": there are)
};

// The default of `limit`: bytes of JPEG for all pictures of one page.
constexpr size_t kDefaultPictureLimit = 4000 * 1024;

// Decodes `clip` with ffmpeg (on PATH) and makes the pictures of the frames
// chosen for `analysis`, until they fill `limit` bytes. Never throws for a
// clip that cannot be used: `problem` says why instead.
ClipPictures MakeClipPictures(const std::string& clip, const std::vector<FrameScores>& frames,
                              const ClipAnalysis& analysis, const Fix& fix, size_t limit);

// The filter graph that gives, in this order, each frame of `frames` as it
// is and, where `fixed` has a chain, the frame the fix makes of it (both at
// the clip's size, as yuv444p, on the output pad [out]). Each branch becomes
// yuv444p at its end, so that the chain works on the clip's own pixels (4:2:0
// made 4:4:4 before it would mix the chroma of the fields it pairs anew).
std::string PictureGraph(const std::vector<uint32_t>& frames, const std::vector<FixedFrame>& fixed);
