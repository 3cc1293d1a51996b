// From the ten weave scores of every frame to a verdict on the clip: which
// frames comb, their field order, and whether they follow a 3:2 pulldown
// cadence. The rules are written out in the README ("Reading the scores").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/report/score_log.h"

enum class FieldOrder { kUnknown, kTopFirst, kBottomFirst };

enum class ContentKind {
  kProgressive,  // frame n weaves clean by itself
  kInterlaced,   // every frame combs, its fields are of different instants
  kTelecined,    // two frames of five comb: 3:2 pulldown
  kStill,        // nothing combs and nothing moves: no field order to read
  kIrregular,    // combing without a steady pattern
};

struct FrameVerdict {
  uint32_t frame = 0;
  int cleanest = 0;      // column of the lowest of the ten scores
  bool combed = false;      // frame n combs in itself (final, in the light of its range)
  bool mismatched = false;  // a field of frame n+1 fits a field of frame n better than its own partner
  bool interlaced = false;  // frame n's fields are of two instants, as in interlaced video
  bool clean = false;       // frame n weaves clearly better than any pairing across frames
  FieldOrder order = FieldOrder::kUnknown;  // the cross-frame link that fits, if one clearly does
};

struct Segment {
  uint32_t first = 0;  // frame numbers, inclusive
  uint32_t last = 0;
  ContentKind kind = ContentKind::kProgressive;
  FieldOrder order = FieldOrder::kUnknown;
  int phase = 0;  // telecined: the combed frames are n mod 5 == phase and phase + 1
};

struct ClipAnalysis {
  std::vector<FrameVerdict> frames;
  std::vector<Segment> segments;  // cover every frame, in order
  uint32_t noise_margin = 0;      // scores closer than this count as equal
  uint32_t noise_floor = 0;       // the share of every score that detail and noise make
};

// `frames` in frame order, as ReadScoreLog returns them; not empty.
ClipAnalysis AnalyseScores(const std::vector<FrameScores>& frames);

// The judgement of one frame alone; `noise_margin` as in ClipAnalysis.
FrameVerdict JudgeFrame(const FrameScores& scores, uint32_t noise_margin, uint32_t noise_floor = 0);

// The margin below which two scores count as equal, from the clip's
// typical cleanest score.
uint32_t NoiseMargin(const std::vector<FrameScores>& frames);

// What every weave of the clip scores whatever the motion (grain, fine
// detail): half the median cleanest score. The frame rules compare scores
// above it.
uint32_t NoiseFloor(const std::vector<FrameScores>& frames);

// "interlaced, top field first", "telecined (3:2 pulldown), ...".
std::string DescribeSegment(const Segment& segment);

// "frames 40-99 telecined (3:2 pulldown), ..."
std::string RangeText(const Segment& segment);

// A verdict lists at most this many ranges; past it, it names the content of
// most frames.
constexpr size_t kMaxRangesInVerdict = 8;

// The one-line verdict on the whole clip; mixed content lists its ranges.
std::string ClipVerdict(const ClipAnalysis& analysis);
