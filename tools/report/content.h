// The contents the report tells apart, and a range of frames of one of them.
#pragma once

#include <cstdint>

#include "tools/report/cadence.h"
#include "tools/report/frame_judgement.h"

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
  // How much better this content fits the range's frames than any other
  // would, from 0 (another fits as well) to 1 (by far, over many frames).
  float confidence = 1;
  // Still: its frames differ (grain new in every frame, as on video), so
  // that dropping one loses a picture; a held picture's repeat bit for bit.
  bool new_frames = false;
};
