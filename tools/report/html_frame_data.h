// The per-frame data of the HTML report, packed for the page: a 200,000-frame
// clip's ten scores and judgements in about a megabyte, which the page's
// script unpacks (tools/report/html/report.js, UnpackFrames) with the
// browser's own inflate.
//
// Layout before compression, N frames, series after series:
//   frame numbers      N varints (7 bits a byte, low first), each the step
//                      from the frame before (the first: the number)
//   scores, column 0-9 each as planes of its changes from kScoreLag frames
//                      before: a byte B, then B planes of N bytes, the
//                      lowest byte of every zigzagged change first
//                      (0, -1, 1, -2, ... as 0, 1, 2, 3, ...)
//   judgement          N x 2 bytes, little endian (FrameFlags)
//   noise: clean, floor, margin   planes of the change from the frame before
// then deflated (raw, no zlib header) and written as base64.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

// Scores are told as changes from a cadence's cycle before, where 3:2 and
// 2:3:3:2 repeat themselves; other content changes as little over five
// frames as over one.
constexpr size_t kScoreLag = 5;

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

// Raw deflate (RFC 1951) of `bytes`, at zlib's best compression; built
// without zlib, stored blocks.
std::string Deflate(const std::string& bytes);

std::string Base64(const std::string& bytes);
