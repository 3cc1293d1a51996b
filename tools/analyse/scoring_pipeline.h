// A clip measured at the speed its decoding allows: the source decodes on
// the calling thread (with its own decoding threads behind it), each pair of
// frames n and n+1 goes to a pool of measuring threads by reference, and the
// measures come back in frame order. The frames in flight are bounded, so
// memory does not grow with the clip.
#pragma once

#include <functional>

#include "tools/analyse/pair_scorer.h"
#include "tools/analyse/picture.h"

// Called on the calling thread for frames 0, 1, 2, ... in turn: frame n's
// measures and its presentation time (< 0: unknown).
using MeasureSink = std::function<void(const FrameMeasure& measure, double seconds)>;

// Measures every frame pair of `source` on `threads` threads (at least 1).
// Returns the frames the source gave. Throws AnalyseError for a clip that
// cannot be measured (fewer than two frames, a size the core refuses, a
// frame of another size or layout) or what the source or the sink throws,
// after every thread has stopped.
long long MeasureClip(FrameSource& source, const PairScorer& scorer, int threads, const MeasureSink& sink);
