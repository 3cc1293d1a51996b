// The fused ten-score pass, written once over an instruction set's vector
// type V (analysis/vector_lanes.h) for both luma layouts; each instruction
// set's file instantiates it (kFusedPassesOf<V>).
//
// With S(j) = x[j-1] + 2x[j] + x[j+1] for a field x, line k of the weave
// a over b scores |Ma - Lb(k)| and |Mb - La(k+1)|, and b over a
// |Mb - La(k)| and |Ma - Lb(k+1)|, where M = S(k) + S(k+1) and L(j) = 2S(j).
// M, L(k) and L(k+1) of each of the four fields are worked out once per line
// and serve every pair the field is in: the differences alone are per pair.
//
// Each column of V::kLanes positions is walked a few lines at a time
// (kGroupLines) while S rolls down it, and the group then moves across the
// row, so the four fields are read once, a few lines at a time, as they
// stream through the cache.
//
// What V gives beside Lanes16's operations:
//   Abs(x)                  |x|
//   RoundingShiftRight3(x)  (x + 4) >> 3, for 0 <= x < 2^15
//   SumLanes(x)             the sum of the lanes, each below 2^15
//   Widened(p)              kLanes bytes from p, one to a lane
//   PairSums(x)             32-bit lane i: lanes 2i and 2i + 1 of x added
//   PairUp(a, b)            in each 128-bit chunk, its 32-bit lanes of a and
//                           of b added in pairs: a0 + a1, a2 + a3, b0 + b1, b2 + b3
//   SumChunks(x)            the 128-bit chunks of x added: four 32-bit lanes
//   kThresholdOnMagnitude   whether the threshold is tested on |diff|
//                           (against 8t + 3) rather than on the reduced value
//                           (against t): the same test, whichever runs faster
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/vector_lanes.h"
#include "analysis/weave_comb_blocks.h"
#include "analysis/weave_comb_fused.h"
#include "analysis/weave_comb_blocks_kernels.h"
#include "analysis/weave_comb_fused_kernels.h"

namespace {

// Where a layout keeps a line's luma, and what its scores are divided by.
template <LumaLayout kLayout>
struct LumaBytes {
    static constexpr bool kPlanar = kLayout == LumaLayout::kPlanar;
    static constexpr int kStep = kPlanar ? 1 : 2;  // from one position's luma byte to the next
    static constexpr WeaveCombFusedFunction kReference =
        kPlanar ? &WeaveCombFusedPlanarReference : &WeaveCombFusedReference;
    static constexpr WeaveCombBlocksFunction kBlocksReference =
        kPlanar ? &WeaveCombBlocksPlanarReference : &WeaveCombBlocksReference;

    // The last byte read of a line: row is the pass's row_size (width for planar).
    static int LastByte(int row) { return kPlanar ? row - 1 : (row - 1) & ~1; }
    // Planar lines score as the YUY2 line of the same luma.
    static int ScoredRowSize(int row) { return kPlanar ? 2 * row : row; }

    // The luma of kLanes positions from p. A full YUY2 column starts at the
    // even offset of its first luma; the tail column one byte before it, so
    // that it ends on the row's last luma.
    template <class V, bool kTail>
    static VANTRICE_INLINE typename V::Vec Load(const uint8_t* p) {
        if constexpr (kPlanar)
            return V::Widened(p);
        else if constexpr (kTail)
            return V::HighBytes(p);
        else
            return V::LowBytes(p);
    }
};

template <class V, LumaLayout kLayout>
class FusedPass {
public:
    using Vec = typename V::Vec;

    // 32-bit x86 has 8 vector registers and spills most of a walk: 2-line
    // groups keep its stack frame well under a page.
#if defined(__i386__)
    static constexpr int kGroupLines = 2;
#else
    static constexpr int kGroupLines = 4;
#endif

    // What a column walk carries for one field from line k to the next: luma
    // of field line k + 1, P(k) = x[k] + x[k+1] and S(k) = P(k-1) + P(k).
    struct Rolling {
        Vec last, p, s;
    };

    // What line k's differences take from one field.
    struct LineSums {
        Vec m, l0, l1;  // M, L(k), L(k+1)
    };

    // Line k's sums from the luma of field line k + 2; leaves line k + 1's state.
    static VANTRICE_INLINE LineSums Advance(Rolling& r, Vec x_new) {
        const Vec p = r.last + x_new;
        const Vec s = r.p + p;
        const LineSums sums{r.s + s, r.s + r.s, s + s};
        r = {x_new, p, s};
        return sums;
    }

    // Line k of the pair a, b: a over b adds |Ma - Lb(k)| and |Mb - La(k+1)|,
    // b over a |Mb - La(k)| and |Ma - Lb(k+1)|, each reduced and counted.
    template <bool kThresholded>
    static VANTRICE_INLINE void AddPairLine(const LineSums& a, const LineSums& b, Vec limit, Vec& ab, Vec& ba) {
        const Vec d1 = Counted<kThresholded>(a.m - b.l0, limit);
        const Vec d2 = Counted<kThresholded>(b.m - a.l1, limit);
        const Vec d3 = Counted<kThresholded>(b.m - a.l0, limit);
        const Vec d4 = Counted<kThresholded>(a.m - b.l1, limit);
        ab += d1 + d2;
        ba += d3 + d4;
    }

    // The limit Counted compares with, for a threshold of 1 to 254.
    static VANTRICE_INLINE Vec Limit(int threshold) {
        return V::Splat(V::kThresholdOnMagnitude ? 8 * threshold + 3 : threshold);
    }

    static void Run(int* scores, const uint8_t* current, const uint8_t* next, int row_size, int height, int pitch,
                    int threshold) {
        int64_t totals[10] = {};
        if (height < 15 || row_size <= 0 || threshold >= 255) {
            // Nothing scored, or nothing can count.
            WeaveCombFusedScores(scores, totals, Bytes::ScoredRowSize(row_size), height);
            return;
        }
        const int last_byte = Bytes::LastByte(row_size);
        if (last_byte + 1 < kColumnBytes) {
            // Rows this short have no column that stays inside them.
            Bytes::kReference(scores, current, next, row_size, height, pitch, threshold);
            return;
        }
        FrameTotals sink{totals};
        Sweep(current, next, pitch, ScoredFieldLines(height), threshold, PlanColumns(last_byte), sink);
        WeaveCombFusedScores(scores, totals, Bytes::ScoredRowSize(row_size), height);
    }

    // The same sweep with its sums kept per block as well
    // (weave_comb_blocks.h): the frame's scores follow from the blocks'.
    static void RunBlocks(int* scores, uint32_t* block_sums, const uint8_t* current, const uint8_t* next,
                          int row_size, int height, int pitch, int threshold) {
        const BlockGrid grid = BlockGridOf(LumaSamples(kLayout, row_size), height);
        int64_t totals[10] = {};
        if (grid.Count() == 0 || threshold >= 255) {
            // Nothing scored, or nothing can count.
            for (int i = 0; i < grid.Count() * 10; ++i) block_sums[i] = 0;
            WeaveCombFusedScores(scores, totals, Bytes::ScoredRowSize(row_size), height);
            return;
        }
        const int last_byte = Bytes::LastByte(row_size);
        if (last_byte + 1 < kColumnBytes) {
            // Rows this short have no column that stays inside them.
            Bytes::kBlocksReference(scores, block_sums, current, next, row_size, height, pitch, threshold);
            return;
        }
        for (int i = 0; i < grid.Count() * 10; ++i) block_sums[i] = 0;
        BlockSums sink{block_sums, grid.columns * 10};
        Sweep(current, next, pitch, ScoredFieldLines(height), threshold, PlanColumns(last_byte), sink);
        for (int i = 0; i < grid.Count() * 10; ++i) totals[i % 10] += block_sums[i];
        WeaveCombFusedScores(scores, totals, Bytes::ScoredRowSize(row_size), height);
    }

private:
    using Bytes = LumaBytes<kLayout>;
    static constexpr int kColumnBytes = V::kLanes * Bytes::kStep;
    // Walks whose 16-bit sums are gathered before they are widened: each adds
    // at most kGroupLines x 510 to a lane, and 64 x 510 < 2^15.
    static constexpr int kWalksPerWiden = 64 / kGroupLines;

    // (|diff| + 4) / 8 where that exceeds the threshold (see kThresholdOnMagnitude).
    template <bool kThresholded>
    static VANTRICE_INLINE Vec Counted(Vec diff, Vec limit) {
        const Vec magnitude = V::Abs(diff);
        const Vec reduced = V::RoundingShiftRight3(magnitude);
        if constexpr (!kThresholded) return reduced;
        return V::ZeroUnless(V::Greater(V::kThresholdOnMagnitude ? magnitude : reduced, limit), reduced);
    }

    // How the columns cover a row whose last read byte is last_byte. The
    // full columns start at offset 0 and end at or before last_byte, never
    // after it. The positions left over are scored by one tail column
    // ending exactly at last_byte; its lanes below tail_first_lane were
    // counted already.
    struct ColumnPlan {
        int full_columns;
        int tail_offset;  // -1: no tail
        int tail_first_lane;
    };

    static ColumnPlan PlanColumns(int last_byte) {
        const int full_columns = (last_byte + 1) / kColumnBytes;
        const int covered = full_columns * kColumnBytes;
        if (covered > last_byte) return {full_columns, -1, 0};
        const int tail_offset = last_byte - kColumnBytes + 1;
        // Lane j's luma lies at tail_offset + (kStep - 1) + kStep j.
        return {full_columns, tail_offset, (covered - tail_offset - (Bytes::kStep - 1)) / Bytes::kStep};
    }

    // Where a sweep's 16-bit sums go. A sink takes the sums of
    // kWalksPerFlush walks at a time (Flush: `column` is a vector column of
    // the block they lie in, and zeroes them), and hears when a group of
    // lines is done (EndGroup: the scored lines done so far).
    //
    // The frame pass: every sum into its 64-bit total.
    struct FrameTotals {
        int64_t* totals;
        static constexpr int kWalksPerFlush = kWalksPerWiden;
        VANTRICE_INLINE void Flush(Vec (&sums)[10], int) { Widen(sums, totals); }
        VANTRICE_INLINE void EndGroup(int) {}
    };

    // The block pass: the sums of each block's walks of a group added to
    // the block's 32-bit sums, all ten at once (AddLaneSums). A group never
    // spans two rows of blocks.
    static constexpr int kColumnsPerBlock = kBlockSamples / V::kLanes;
    static_assert(kColumnsPerBlock * V::kLanes == kBlockSamples && kBlockFieldLines % kGroupLines == 0);
    struct BlockSums {
        uint32_t* row;   // the ten sums of each block of the current row of blocks, in order
        int row_stride;  // from one row of blocks to the next
        static constexpr int kWalksPerFlush = kColumnsPerBlock;

        VANTRICE_INLINE void Flush(Vec (&sums)[10], int column) {
            AddLaneSums(sums, row + column / kColumnsPerBlock * 10);
        }

        VANTRICE_INLINE void EndGroup(int done) {
            if (done % kBlockFieldLines == 0) row += row_stride;
        }
    };

    // out[c] += the sum of sums[c]'s lanes, for the ten; zeroes the sums.
    // Two levels of PairUp turn every four vectors into one whose chunks
    // hold a part of each of their four totals, in order; SumChunks adds
    // the parts.
    static VANTRICE_INLINE void AddLaneSums(Vec (&sums)[10], uint32_t* out) {
        using Int32Vec = typename V::Int32Vec;
        Int32Vec w[10];
#pragma GCC unroll 10
        for (int c = 0; c < 10; ++c) {
            w[c] = V::PairSums(sums[c]);
            sums[c] = Vec{};
        }
        Int32Vec pairs[5], quads[3];
#pragma GCC unroll 5
        for (int i = 0; i < 5; ++i) pairs[i] = V::PairUp(w[2 * i], w[2 * i + 1]);
        quads[0] = V::PairUp(pairs[0], pairs[1]);
        quads[1] = V::PairUp(pairs[2], pairs[3]);
        quads[2] = V::PairUp(pairs[4], Int32Vec{});
        int32_t totals[12];
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) {
            const Int32x4 four = V::SumChunks(quads[i]);
            std::memcpy(totals + 4 * i, &four, sizeof four);
        }
#pragma GCC unroll 10
        for (int c = 0; c < 10; ++c) out[c] += static_cast<uint32_t>(totals[c]);
    }

    // The scored lines of the frame, a group at a time, across the row.
    template <class Sink>
    static VANTRICE_INLINE void Sweep(const uint8_t* current, const uint8_t* next, int pitch, int lines, int threshold,
                      const ColumnPlan& plan, Sink& sink) {
        const ptrdiff_t field_pitch = 2 * static_cast<ptrdiff_t>(pitch);
        for (int k = 3; k <= lines + 2; k += kGroupLines) {
            const int steps = lines + 3 - k < kGroupLines ? lines + 3 - k : kGroupLines;
            const uint8_t* c = current + (k - 1) * field_pitch;
            const uint8_t* n = next + (k - 1) * field_pitch;
            // A reduced 0 adds nothing either way.
            if (threshold > 0)
                WalkGroup<true>(c, n, pitch, steps, plan, Limit(threshold), sink);
            else
                WalkGroup<false>(c, n, pitch, steps, plan, Vec{}, sink);
            sink.EndGroup(k - 3 + steps);
        }
    }

    // Scores `steps` lines of one column into the ten 16-bit sums; current
    // and next address frame line 2(k - 1), the top fields' line k - 1 of
    // the first scored line k. First each field's M and L down the walk,
    // then each pair's differences from them: sixteen registers cannot hold
    // the four fields' rolling sums and the ten totals at once, and the line
    // sums held in between stay in L1.
    template <bool kTail, bool kThresholded>
    static VANTRICE_INLINE void WalkColumn(const uint8_t* current, const uint8_t* next, ptrdiff_t pitch, int steps,
                                           Vec limit, Vec (&sums)[10]) {
        const ptrdiff_t field_pitch = 2 * pitch;
        const uint8_t* const fields[4] = {current, current + pitch, next, next + pitch};
        Vec m[4][kGroupLines] = {}, l[4][kGroupLines + 1] = {};  // zeroed for the short last group only
#pragma GCC unroll 4
        for (int f = 0; f < 4; ++f) {
            const uint8_t* x = fields[f];  // field line k - 1
            const Vec x0 = Load<kTail>(x), x1 = Load<kTail>(x + field_pitch), x2 = Load<kTail>(x + 2 * field_pitch);
            const Vec p = x1 + x2;
            Rolling rolling{x2, p, x0 + x1 + p};
            l[f][0] = rolling.s + rolling.s;
#pragma GCC unroll 8
            for (int s = 0; s < steps; ++s) {
                const LineSums line = Advance(rolling, Load<kTail>(x + (3 + s) * field_pitch));
                m[f][s] = line.m;
                l[f][s + 1] = line.l1;
            }
        }
#pragma GCC unroll 5
        for (const FusedPair& pair : kFusedPairs) {
            const int a = pair.a, b = pair.b;
            Vec ab{}, ba{};
#pragma GCC unroll 8
            for (int s = 0; s < steps; ++s)
                AddPairLine<kThresholded>({m[a][s], l[a][s], l[a][s + 1]}, {m[b][s], l[b][s], l[b][s + 1]}, limit, ab,
                                          ba);
            sums[pair.ab] += ab;
            sums[pair.ba] += ba;
        }
    }

    template <bool kTail>
    static VANTRICE_INLINE Vec Load(const uint8_t* p) {
        return Bytes::template Load<V, kTail>(p);
    }

    // Adds each 16-bit sum's lanes to its 64-bit total.
    static VANTRICE_INLINE void Widen(Vec (&sums16)[10], int64_t* totals) {
        for (int c = 0; c < 10; ++c) {
            totals[c] += V::SumLanes(sums16[c]);
            sums16[c] = Vec{};
        }
    }

    // Prefetches into L2 the frame lines that the next group reads first, at
    // one column: its fields' lines k + kGroupLines + 2 to k + 2 kGroupLines + 1.
    // A group's 4 x (kGroupLines + 3) frame lines are more streams than the
    // hardware prefetcher follows: on frames fetched from memory, 720x480 ran
    // 30% and 1920x1080 10% faster so, cached frames 2% slower (measured with
    // the AVX2 pass); 8-line groups were slower either way.
    static VANTRICE_INLINE void Prefetch(const uint8_t* current, const uint8_t* next, ptrdiff_t pitch) {
#pragma GCC unroll 16
        for (int line = 2 * kGroupLines + 6; line <= 4 * kGroupLines + 5; ++line) {
            __builtin_prefetch(current + line * pitch, 0, 2);
            __builtin_prefetch(next + line * pitch, 0, 2);
        }
    }

    // One group of lines across the whole row.
    template <bool kThresholded, class Sink>
    static VANTRICE_INLINE void WalkGroup(const uint8_t* current, const uint8_t* next, ptrdiff_t pitch, int steps,
                                          const ColumnPlan& plan, Vec limit, Sink& sink) {
        Vec sums[10] = {};
        int walks = 0;
        for (int c = 0; c < plan.full_columns; ++c) {
            const uint8_t* column_current = current + c * kColumnBytes;
            const uint8_t* column_next = next + c * kColumnBytes;
            if (c % (64 / kColumnBytes) == 0)  // once per cache line
                Prefetch(column_current, column_next, pitch);
            // The common case with its line count a constant, so that the walk is straight-line code.
            if (steps == kGroupLines)
                WalkColumn<false, kThresholded>(column_current, column_next, pitch, kGroupLines, limit, sums);
            else
                WalkColumn<false, kThresholded>(column_current, column_next, pitch, steps, limit, sums);
            if (++walks == Sink::kWalksPerFlush) {
                sink.Flush(sums, c);
                walks = 0;
            }
        }
        if (plan.tail_offset >= 0) {
            Vec tail[10] = {};
            WalkColumn<true, kThresholded>(current + plan.tail_offset, next + plan.tail_offset, pitch, steps, limit,
                                           tail);
            const typename V::Mask keep = V::LanesFrom(plan.tail_first_lane);
            for (int c = 0; c < 10; ++c) sums[c] += V::ZeroUnless(keep, tail[c]);
            // Its new lanes start at the position column full_columns would.
            sink.Flush(sums, plan.full_columns);
        } else if (walks > 0) {
            sink.Flush(sums, plan.full_columns - 1);
        }
    }
};

// An instruction set's fused passes, one per layout (weave_comb_fused_kernels.h).
template <class V>
constexpr FusedPasses kFusedPassesOf{&FusedPass<V, LumaLayout::kYuy2>::Run, &FusedPass<V, LumaLayout::kPlanar>::Run};

// Its block passes (weave_comb_blocks_kernels.h).
template <class V>
constexpr BlockPasses kBlockPassesOf{&FusedPass<V, LumaLayout::kYuy2>::RunBlocks,
                                     &FusedPass<V, LumaLayout::kPlanar>::RunBlocks};

}  // namespace
