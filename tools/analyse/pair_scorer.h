// The one measuring stage: frames n and n+1 in, frame n's measures out,
// with the plugins' filter core. Runs on any thread; holds no state that
// one call hands to the next.
#pragma once

#include "filter/comb_meter_core.h"
#include "tools/analyse/picture.h"

// What is measured of frame n.
struct FrameMeasure {
    int frame = 0;
    int scores[10] = {};        // log column order
    int width = 0, height = 0;  // of the frame: luma samples and lines, which its blocks' grid follows
    FrameBlockEvidence blocks;  // the blocks worth keeping (filter/block_evidence.h)
};

class PairScorer {
public:
    explicit PairScorer(int threshold) : core_(nullptr, threshold, 10) {}

    // The refusal of a clip whose frames look like `first`, or null.
    static const char* Refuse(const Picture& first) { return CombMeterCore::RefuseFrame(first.luma); }

    // Frame n's measures from frames n and n+1, which have one size and
    // layout: the scores and the blocks from one sweep.
    FrameMeasure Measure(int n, const Picture& current, const Picture& next) const;

private:
    CombMeterCore core_;
};
