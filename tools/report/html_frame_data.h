// The per-frame data of the HTML report, packed for the page: a 200,000-frame
// clip's ten scores and judgements in about a megabyte, which the page's
// script unpacks (tools/report/html/report.js, UnpackFrames) with the
// browser's own inflate.
//
// Layout before compression, N frames, each block column by column:
//   frame numbers      N varints, each the step from the frame before (the first: the number)
//   scores, column 0-9 10 x N zigzag varints, each the change from the frame before
//   judgement          N x 2 bytes, little endian (FrameFlags)
//   noise: clean, floor, margin   3 x N zigzag varints of the change
// then deflated (raw, no zlib header) and written as base64.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

// Bits of a frame's judgement word.
enum FrameFlagBit : uint16_t {
  kFlagCleanestMask = 0x000F,  // column of the cleanest weave
  kFlagCombed = 1 << 4,
  kFlagMismatched = 1 << 5,
  kFlagTwoPictures = 1 << 6,
  kFlagInterlaced = 1 << 7,
  kFlagTwoInstants = 1 << 8,
  kFlagClean = 1 << 9,
  kFlagAboveClean = 1 << 10,
  kFlagOrderShift = 11,        // 2 bits: 0 unknown, 1 top first, 2 bottom first
  kFlagBreaksPattern = 1 << 13,
};

uint16_t FrameFlags(const FrameVerdict& verdict, bool breaks_pattern);

// The packed bytes, before compression.
std::string PackFrames(const std::vector<FrameScores>& frames, const ClipAnalysis& analysis);

// PackFrames deflated and in base64, as the page embeds it.
std::string PackedFramesForPage(const std::vector<FrameScores>& frames, const ClipAnalysis& analysis);

// Raw deflate (RFC 1951) of `bytes`, at the best compression.
std::string Deflate(const std::string& bytes);

std::string Base64(const std::string& bytes);
