// The pictures the pass tests score, in either layout: kinds of luma that
// reach the rounding and threshold edges, the thresholds that matter for
// them, and frames that hold only the bytes a pass may read.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "analysis/weave_comb_fused.h"
#include "tests/analysis/test_frames.h"

namespace vantrice_test {


// Out of range; the small ones, where rounding matters; the signed-byte edge
// (127/128); and values across 8..253 on both sides of where the pictures
// below change their scores (ThresholdsOfTheTablesChangeScores checks that
// each of those does).
inline const int kThresholds[] = {-1000, -1, 0, 1, 2, 3, 7, 8, 31, 32, 64, 100, 127, 128, 159,
                           191, 218, 222, 223, 250, 252, 253, 254, 255, 1000};
// For the largest frames, whose reference calls take longest.
inline const int kFewThresholds[] = {-1, 0, 3, 120, 254};

enum class Picture { kRandom, kHighContrast, kAlternatingLines, kNearThreshold, kRampWithNoise, kNearFullContrast };
inline const Picture kPictures[] = {Picture::kRandom,        Picture::kHighContrast,  Picture::kAlternatingLines,
                                    Picture::kNearThreshold, Picture::kRampWithNoise, Picture::kNearFullContrast};

// Luma of frame line y at position i (the YUY2 byte 2i).
inline int PictureLuma(Picture picture, std::mt19937& rng, int y, int i) {
    switch (picture) {
        case Picture::kRandom: return static_cast<int>(rng() % 256);
        case Picture::kHighContrast: return rng() % 2 ? 255 : 0;
        case Picture::kAlternatingLines: return (y % 2 ? 235 : 16) + static_cast<int>(rng() % 5) - 2;
        // Small steps: differences on and around the rounding and threshold
        // edges (8t + 3 and 8t + 4 for small t).
        case Picture::kNearThreshold: return 100 + static_cast<int>(rng() % 7) + (i % 4 == 0 ? 3 : 0);
        case Picture::kRampWithNoise: return (y * 5 + i + static_cast<int>(rng() % 9)) % 256;
        // Reduced differences of 251 to 255, the top of the byte range:
        // scores that change at the thresholds just below 254.
        case Picture::kNearFullContrast: return static_cast<int>(y % 2 ? 255 - rng() % 4 : rng() % 4);
    }
    return 0;
}

// The luma of one frame: `positions` samples on each of `height` lines.
struct Luma {
    int positions = 0;
    std::vector<uint8_t> samples;
    int operator()(int y, int i) const { return samples[static_cast<size_t>(y) * positions + i]; }
};

inline Luma MakeLuma(Picture picture, int positions, int height, uint32_t seed) {
    Luma luma{positions, std::vector<uint8_t>(static_cast<size_t>(positions) * (height > 0 ? height : 0))};
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < positions; ++i)
            luma.samples[static_cast<size_t>(y) * positions + i] = static_cast<uint8_t>(PictureLuma(picture, rng, y, i));
    return luma;
}

// The positions of a line: `row` is the passes' row argument, bytes for
// YUY2 (the even offsets below it) and samples for planar luma.
inline int Positions(LumaLayout layout, int row) {
    if (row <= 0) return 0;
    return layout == LumaLayout::kPlanar ? row : (row + 1) / 2;
}

// The YUY2 row size whose scores a line of the layout must give.
inline int Yuy2RowSize(LumaLayout layout, int row) { return layout == LumaLayout::kPlanar ? 2 * row : row; }

// A frame of the luma in the layout, with junk chroma and padding.
inline Frame FrameOf(LumaLayout layout, const Luma& luma, int row, int height, int pitch, uint32_t junk_seed) {
    if (layout == LumaLayout::kPlanar) return MakePlanarFrame(row, height, pitch, luma, junk_seed);
    return MakeFrame(
        row, height, pitch, [&](int y, int x) { return luma(y, x / 2); }, junk_seed);
}

// A frame of the layout holding only the bytes its reference may read (frame
// lines 4 to 2 x last + 1, up to the last read byte of each), fenced by
// unreadable pages: after its last read byte, before its first, or around
// every read line (pitch two pages, each line on the first of them). The
// bytes around the luma hold junk.
class GuardedFrame {
public:
    GuardedFrame(LumaLayout layout, const Luma& luma, int row, int height, int pitch, Fence fence, uint32_t seed) {
        const int last = LastReadLine(height);
        const size_t page = PageSize();
        if (last < 2 || row <= 0) {
            block_ = std::make_unique<GuardedBlock>(0, true);
            frame_ = block_->Unreadable();
            return;
        }
        const int first_line = 4, last_line = 2 * last + 1;
        const bool planar = layout == LumaLayout::kPlanar;
        const size_t line_bytes = planar ? static_cast<size_t>(row) : static_cast<size_t>(LastReadByte(row)) + 1;
        uint8_t* line4 = nullptr;
        if (FencesEachLine(fence)) {
            if (static_cast<size_t>(pitch) != 2 * page || line_bytes > page) throw std::invalid_argument("pitch");
            mapped_size_ = (2 * static_cast<size_t>(last_line - first_line + 1) + 1) * page;
            void* base = mmap(nullptr, mapped_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
            mapped_ = static_cast<uint8_t*>(base);
            for (int y = first_line; y <= last_line; ++y) {
                uint8_t* line_page = mapped_ + (2 * static_cast<size_t>(y - first_line) + 1) * page;
                if (mprotect(line_page, page, PROT_READ | PROT_WRITE) != 0) throw std::runtime_error("mprotect");
                for (size_t i = 0; i < page; ++i) line_page[i] = static_cast<uint8_t>(i * 167 + y * 29 + seed);
            }
            line4 = mapped_ + page + (fence == Fence::kAfterEachLine ? page - line_bytes : 0);
        } else {
            const size_t size = static_cast<size_t>(last_line - first_line) * pitch + line_bytes;
            block_ = std::make_unique<GuardedBlock>(size, fence == Fence::kAfterLastByte);
            for (size_t i = 0; i < size; ++i) block_->data()[i] = static_cast<uint8_t>(i * 167 + seed);
            line4 = block_->data();
        }
        const size_t step = planar ? 1 : 2;
        for (int y = first_line; y <= last_line; ++y)
            for (size_t x = 0; x < line_bytes; x += step)
                line4[static_cast<size_t>(y - first_line) * pitch + x] = static_cast<uint8_t>(luma(y, x / step));
        frame_ = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(line4) -
                                                  static_cast<uintptr_t>(first_line) * pitch);
    }
    ~GuardedFrame() {
        if (mapped_) munmap(mapped_, mapped_size_);
    }
    GuardedFrame(const GuardedFrame&) = delete;
    GuardedFrame& operator=(const GuardedFrame&) = delete;

    const uint8_t* frame() const { return frame_; }

private:
    std::unique_ptr<GuardedBlock> block_;
    uint8_t* mapped_ = nullptr;
    size_t mapped_size_ = 0;
    const uint8_t* frame_ = nullptr;
};

}  // namespace vantrice_test
