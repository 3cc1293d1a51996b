// The block file beside a comb log: LOG + ".blocks", written by vantrice
// analyse. For each frame it keeps the few blocks of the picture (32 luma
// samples by 16 scored field lines) whose ten weave scores differ most, so
// that a small region combing over a still picture, drowned in the frame's
// totals, can still be seen. A block's scores are normalised as a frame's
// are, over the block's own area.
//
// The text: one header line naming the format, the frame and its grid,
//   vantrice-blocks 1 frame 720x480 grid 23x15 block 32x16
// then one line per frame: its number and its ten scores as the log has
// them, then for each block kept " | column row" and the block's ten
// scores, in log column order:
//   12 103 40 5 7 9 11 3 2 1 0 | 4 7 1200 30 0 0 900 0 0 0 0 0 | ...
// Lines end in CR LF (or LF); they may come in any order, and a frame given
// twice with the same values counts once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/report/score_log.h"

struct BlockScores {
  uint16_t column = 0, row = 0;
  std::array<uint32_t, kColumns> score{};

  bool operator==(const BlockScores&) const = default;
};

struct FrameBlocks {
  uint32_t frame = 0;
  std::vector<BlockScores> blocks;  // the strongest first

  bool operator==(const FrameBlocks&) const = default;
};

// The frame the blocks were measured on and its grid of blocks.
struct BlockGridShape {
  int width = 0, height = 0;   // luma samples, frame lines
  int columns = 0, rows = 0;   // blocks

  bool operator==(const BlockGridShape&) const = default;
};

struct BlockLog {
  BlockGridShape grid;
  // In frame order, each frame once. `scores` is the frame's own line of
  // the log (for telling whether the file belongs to that log).
  std::vector<FrameBlocks> frames;
  std::vector<FrameScores> scores;
};

// The block file of the log at `log_path`.
std::string BlockLogPath(const std::string& log_path);

// The grid vantrice analyse measures a frame of `width` luma samples and
// `height` lines in: a block per 32 samples across, per 16 of the scored
// field lines ((height - 15) / 2 + 1 of them) down. None below a height of 15.
BlockGridShape BlockGridShapeOf(int width, int height);

// The writer's lines, each with its CR LF.
std::string BlockLogHeader(const BlockGridShape& grid);
std::string BlockLogLine(const FrameScores& scores, const FrameBlocks& blocks);

// Parses a block file; a file that is not one, or is wrong at a line, is
// refused with a LogError naming `name` and the line.
BlockLog ParseBlockLog(const std::string& text, const std::string& name);
BlockLog ReadBlockLog(const std::string& path);

// Whether the block file read as `name` belongs to the log read as
// `log_name`: each of its frames must be in the log, with the log's scores.
// A LogError saying what to do when it does not.
void CheckBlockLogMatches(const BlockLog& blocks, const std::string& name, const std::vector<FrameScores>& log,
                          const std::string& log_name);
