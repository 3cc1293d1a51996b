// From the ten weave scores of every frame to a verdict on the clip: which
// frames comb, their field order, and whether they follow a pulldown
// cadence (cadence.h). The rules are written out in
// docs/reading-the-scores.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/report/block_log.h"
#include "tools/report/content.h"
#include "tools/report/frame_judgement.h"
#include "tools/report/score_log.h"

// How to read a clip.
struct AnalysisOptions {
  // Read the whole clip as one range of this cadence (the order and phase
  // that fit best), whatever else would fit better: the way out where no
  // fix is suggested.
  std::optional<Cadence> assume;
  // The frames' blocks (block_log.h), in frame order, where they were
  // measured: what a small region shows where the frame's totals show
  // nothing. Not owned.
  const std::vector<FrameBlocks>* blocks = nullptr;
};

struct ClipAnalysis {
  std::vector<FrameVerdict> frames;
  std::vector<Segment> segments;  // cover every frame, in order
  std::vector<NoiseLevel> noise;  // one per frame: the noise level around it
  // One per segment: the content that fits its frames next best.
  std::vector<Segment> runners_up;
  // With AnalysisOptions::assume: the frames that do not fit the assumed
  // cadence.
  std::optional<Cadence> assumed;
  std::vector<FrameSpan> not_fitting;
};

// `frames` in frame order, as ReadScoreLog returns them; not empty.
ClipAnalysis AnalyseScores(const std::vector<FrameScores>& frames, const AnalysisOptions& options = {});

// "high", "medium" or "low", for a confidence: medium from this on, high
// from kHighConfidence.
constexpr float kMediumConfidence = 0.4f, kHighConfidence = 0.75f;
const char* ConfidenceWord(float confidence);

// "interlaced, top field first", "telecined (3:2 pulldown), ...".
std::string DescribeSegment(const Segment& segment);

// "frames 40-99 telecined (3:2 pulldown), ..."
std::string RangeText(const Segment& segment);

// A verdict lists at most this many ranges; past it, it names the content of
// most frames.
constexpr size_t kMaxRangesInVerdict = 8;

// The one-line verdict on the whole clip; mixed content lists its ranges.
std::string ClipVerdict(const ClipAnalysis& analysis);
