// From the ten weave scores of every frame to a verdict on the clip: which
// frames comb, their field order, and whether they follow a pulldown
// cadence (cadence.h). The rules are written out in
// docs/reading-the-scores.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/report/cadence.h"
#include "tools/report/frame_judgement.h"
#include "tools/report/score_log.h"

enum class ContentKind {
  kProgressive,  // frame n weaves clean by itself
  kInterlaced,   // every frame combs, its fields are of different instants
  kTelecined,    // film in a pulldown cadence: frames that mix two film frames in a steady pattern
  kStill,        // nothing combs and nothing moves: no field order to read
  kIrregular,    // combing without a steady pattern
};

struct Segment {
  uint32_t first = 0;  // frame numbers, inclusive
  uint32_t last = 0;
  ContentKind kind = ContentKind::kProgressive;
  FieldOrder order = FieldOrder::kUnknown;
  Cadence cadence = Cadence::k32;  // telecined: how the film frames were spread over the fields
  int phase = 0;  // telecined: the combed frames are n mod period == phase, ... (CadenceCombs)
};

struct ClipAnalysis {
  std::vector<FrameVerdict> frames;
  std::vector<Segment> segments;  // cover every frame, in order
  std::vector<NoiseLevel> noise;  // one per frame: the noise level around it
};

// `frames` in frame order, as ReadScoreLog returns them; not empty.
ClipAnalysis AnalyseScores(const std::vector<FrameScores>& frames);

// "interlaced, top field first", "telecined (3:2 pulldown), ...".
std::string DescribeSegment(const Segment& segment);

// "frames 40-99 telecined (3:2 pulldown), ..."
std::string RangeText(const Segment& segment);

// A verdict lists at most this many ranges; past it, it names the content of
// most frames.
constexpr size_t kMaxRangesInVerdict = 8;

// The one-line verdict on the whole clip; mixed content lists its ranges.
std::string ClipVerdict(const ClipAnalysis& analysis);
