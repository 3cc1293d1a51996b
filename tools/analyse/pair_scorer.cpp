#include "tools/analyse/pair_scorer.h"

#include <cstring>
#include <vector>

#include "analysis/weave_comb_blocks.h"

FrameMeasure PairScorer::Measure(int n, const Picture& current, const Picture& next) const {
    FrameMeasure m;
    m.frame = n;
    m.width = LumaSamples(current.luma.layout, current.luma.row_size);
    m.height = current.luma.height;
    thread_local std::vector<uint32_t> block_sums;
    block_sums.resize(size_t(CombMeterCore::BlockSumCount(current.luma)));
    if (core_.ScoreBlocks(current.luma, next.luma, m.scores, block_sums.data(), m.blocks)) return m;
    // The core reads both frames with frame n's line pitch. A decoder may
    // hand out the next frame with another one: its lines are laid out like
    // frame n's first (sizes and layout are one, the source sees to that).
    thread_local std::vector<uint8_t> lines;
    const FrameView& c = current.luma;
    const FrameView& x = next.luma;
    lines.resize(size_t(c.pitch) * size_t(c.height));
    for (int y = 0; y < c.height; ++y)
        std::memcpy(lines.data() + size_t(y) * c.pitch, x.data + ptrdiff_t(y) * x.pitch, size_t(c.row_size));
    const FrameView relaid{lines.data(), c.pitch, c.row_size, c.height, c.layout};
    core_.ScoreBlocks(c, relaid, m.scores, block_sums.data(), m.blocks);
    return m;
}
