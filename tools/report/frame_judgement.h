// One frame judged from its ten weave scores: does it comb, how, and in
// which field order; against the noise level of the frames around it.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/report/score_log.h"

enum class FieldOrder { kUnknown, kTopFirst, kBottomFirst };

// What every weave of the frames around a frame scores whatever the motion
// (grain, fine detail), and how close two scores may be and count as equal.
struct NoiseLevel {
  uint32_t clean = 0;   // the median cleanest score: the clean level around the frame
  uint32_t floor = 0;   // the share of every score that detail and noise make; the rules compare what lies above
  uint32_t margin = 4;  // scores closer than this count as equal
};

// The noise level at every frame, from the frames up to kNoiseRadius away
// in its own scene: with `cut_after` (one per frame, a cut between it and the
// next), none across a cut, where another picture brings detail and grain
// of its own.
constexpr int kNoiseRadius = 25;
std::vector<NoiseLevel> LocalNoiseLevels(const std::vector<FrameScores>& frames,
                                         const std::vector<bool>* cut_after = nullptr);

// The noise level of frames whose median cleanest score is `clean` and
// median highest score `highest`.
NoiseLevel NoiseLevelOf(uint32_t clean, uint32_t highest);

struct FrameVerdict {
  uint32_t frame = 0;
  int cleanest = 0;           // column of the lowest of the ten scores
  bool combed = false;        // frame n combs in itself (final, in the light of its range)
  bool mismatched = false;    // a field of frame n+1 fits a field of frame n better than its own partner
  bool two_pictures = false;  // mismatched, and frame n's fields are as far apart as fields a frame apart: film
  bool interlaced = false;    // frame n's fields are of two instants, as in interlaced video
  bool two_instants = false;  // interlaced, or its own weave up to three times better than the pairing
                              // across frames (within interlaced video, still of two instants)
  bool clean = false;         // frame n weaves clearly better than any pairing across frames
  bool whole = false;         // ... over three times better: whole by itself even within interlaced video
  bool above_clean = false;   // frame n's own weave stands clearly above the clean level around it
  bool repeats = false;       // a field of frame n comes again in frame n+1, bit for bit (pulldown)
  float strength = 0;         // how clearly the scores show what sets mismatched, two_instants or clean, 0-1
  FieldOrder order = FieldOrder::kUnknown;  // the cross-frame link that fits, if one clearly does (combed frames)
  FieldOrder link = FieldOrder::kUnknown;   // the same for every frame: which link is clearly the better one
};

FrameVerdict JudgeFrame(const FrameScores& scores, const NoiseLevel& noise);
