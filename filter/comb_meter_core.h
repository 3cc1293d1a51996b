// What vantrice does with a clip, in every host: the refusals, the ten scores
// of frames n and n+1, and the log line. Hosts reach it through their
// adapters, which fetch the frames, describe them as FrameViews and raise
// the refusals in their own way.
#pragma once

#include <cstdint>

#include "filter/block_evidence.h"
#include "filter/frame_view.h"

namespace comb_meter_messages {
inline constexpr const char* kNotYuy2 = "vantrice: YUY2 data only (no RGB); use ConvertToYUY2";
inline constexpr const char* kTooShort = "vantrice: more than 2 frames are required";
inline constexpr const char* kOddWidth = "vantrice: width must be a multiple of 2; use Crop";
inline constexpr const char* kOddHeight = "vantrice: height must be a multiple of 2; use Crop";
// For hosts that also measure 8-bit planar YUV on its luma plane.
inline constexpr const char* kNotYuy2OrPlanar = "vantrice: YUY2 or 8-bit planar YUV data only; use ConvertToYUY2";
}  // namespace comb_meter_messages

// The frame property of the hosts that have them: the ten scores as
// integers, in the log's column order (0 Ct/Cb, 1 Ct/Nb, 2 Nt/Cb, 3 Cb/Ct,
// 4 Cb/Nt, 5 Nb/Ct, 6 Ct/Nt, 7 Nb/Cb, 8 Cb/Nb, 9 Nt/Ct). Scripts read it by
// this name: keep it.
inline constexpr const char* kCombScoresProperty = "VantriceCombScores";

// The noise threshold `vantrice analyse` uses unless told otherwise, and the
// one the documentation recommends to every host's users.
inline constexpr int kRecommendedThreshold = 2;

// Longest log line FormatLogLine writes: the frame and ten scores, each up
// to 10 digits after its padding, the line end and a terminating zero.
inline constexpr int kLogLineCapacity = 128;

// Frame n's log line as the selector asks (0 to 9: that column, 10: all ten)
// into `line`, ending in CR LF (`eol`, which a Windows text-mode stream makes
// of "\n", is what is written for it). Returns its length; 0 for any other
// selector, which logs nothing.
int FormatLogLine(char (&line)[kLogLineCapacity], int n, const int (&scores)[10], int selector, const char* eol);

class CombMeterCore {
public:
    // log_path is kept as given, not copied: it must outlive the core.
    CombMeterCore(const char* log_path, int threshold, int selector)
        : log_path(log_path), threshold(threshold), selector(selector) {}

    // The refusal of a clip at construction, or null: not YUY2 first, then
    // fewer than 2 frames.
    static const char* RefuseClip(bool is_yuy2, int num_frames);
    // The same, for hosts whose 8-bit planar YUV clips are measured too: a
    // clip of neither layout is told so.
    static const char* RefuseClipOfEitherLayout(bool is_yuy2_or_planar_yuv8, int num_frames);

    // The refusal of frame n before frame n+1 is fetched, or null: a width in
    // pixels that is odd first, then an odd height.
    static const char* RefuseFrame(const FrameView& current);

    // The ten scores of frames n and n+1, in log column order. Frame n+1
    // laid out otherwise than frame n is not read: no scores (false).
    bool Score(const FrameView& current, const FrameView& next, int (&scores)[10]) const;

    // The same scores and, from the same sweep, the blocks worth keeping
    // (block_evidence.h). `block_sums` is room for BlockSumCount(current)
    // sums. In block_evidence.cpp: the plugins, which keep no blocks, link
    // none of the block passes.
    bool ScoreBlocks(const FrameView& current, const FrameView& next, int (&scores)[10], uint32_t* block_sums,
                     FrameBlockEvidence& evidence) const;
    static int BlockSumCount(const FrameView& frame);

    // Appends frame n's line as the selector asks (0 to 9: that column, 10:
    // all ten, else none). The file is opened for appending and closed again
    // on every call, so it is created even when no line is due; a file that
    // cannot be opened is passed over.
    void AppendLogLine(int n, const int (&scores)[10]) const;

private:
    // Whether frame n+1 is laid out as frame n, so that it can be read with
    // frame n's geometry.
    static bool SameGeometry(const FrameView& current, const FrameView& next);

    const char* log_path;
    int threshold;
    int selector;
};
