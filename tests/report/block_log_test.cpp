/*
 * Checks the text format that keeps a frame's ten scores together with the scores of single
 * blocks: writing it, parsing it back, reading it from disk and matching it to the log it belongs
 * to. Two helpers build scores that differ from column to column, so swapped columns would show as
 * a mismatch. A parsed file holds its frames' blocks and their scores in two lists, and one index
 * serves both. Bad input must throw LogError, and the tests pin the wording, which names the file
 * at fault.
 */
#include "tools/report/block_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char kHeader[] = "vantrice-blocks 1 frame 720x480 grid 23x15 block 32x16";

// Scores rise by 10 per column: first = 100 gives 100, 110, up to 190.
FrameScores ScoresOf(uint32_t frame, uint32_t first) {
  FrameScores f;
  f.frame = frame;
  for (int c = 0; c < kColumns; ++c) f.score[c] = first + 10 * static_cast<uint32_t>(c);
  return f;
}

// Columns 0, 3, 6 and 9 are 40 times larger than the rest before the column number is added: first
// = 7 gives 280, 8, 9, 283 and so on.
BlockScores Block(uint16_t column, uint16_t row, uint32_t first) {
  BlockScores b;
  b.column = column;
  b.row = row;
  for (int c = 0; c < kColumns; ++c) b.score[c] = first * (c % 3 == 0 ? 40 : 1) + static_cast<uint32_t>(c);
  return b;
}

TEST(BlockLog, WhatTheWriterWritesReadsBack) {
  const BlockGridShape grid = BlockGridShapeOf(720, 480);
  ASSERT_EQ(grid.columns, 23);
  ASSERT_EQ(grid.rows, 15);
  EXPECT_EQ(BlockLogHeader(grid), std::string(kHeader) + "\r\n");
  // Listed by frame number, the order the parser must return. Frame 0 has no blocks at all, and
  // column 22, row 14 is the last cell of a 23x15 grid. 4000000000 / 40 times 40 plus 9 is
  // 4000000009, which fits 32 bits unsigned but not signed.
  const std::vector<FrameBlocks> frames = {
      {0, {}},
      {1, {Block(22, 14, 300), Block(0, 0, 7), Block(5, 9, 4000000000u / 40)}},
      {2, {Block(3, 3, 1)}},
  };
  // Written out of order, frame 1 twice, a blank line, an LF line end.
  std::string text = BlockLogHeader(grid);
  // The second line for frame 1 is identical to the first, so it is merged, not refused: four
  // lines give three frames.
  for (size_t i : {2, 1, 0, 1}) text += BlockLogLine(ScoresOf(frames[i].frame, 100 + frames[i].frame), frames[i]);
  text += "\r\n";
  text.back() = '\n';
  const BlockLog log = ParseBlockLog(text, "clip.log.blocks");
  EXPECT_EQ(log.grid, grid);
  ASSERT_EQ(log.frames.size(), 3u);
  ASSERT_EQ(log.scores.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log.frames[i], frames[i]) << i;
    EXPECT_EQ(log.scores[i].frame, frames[i].frame);
    EXPECT_EQ(log.scores[i].score, ScoresOf(frames[i].frame, 100 + frames[i].frame).score);
  }
}

TEST(BlockLog, ALineAsTheFormatShowsIt) {
  // The tab after the second bar counts as a space would. Each block is column, row, then ten
  // scores.
  const std::string text = std::string(kHeader) +
                           "\n12 103 40 5 7 9 11 3 2 1 0 | 4 7 1200 30 0 0 900 0 0 0 0 0 |\t0 14 1 2 3 4 5 6 7 8 9 10\n";
  const BlockLog log = ParseBlockLog(text, "b");
  ASSERT_EQ(log.frames.size(), 1u);
  EXPECT_EQ(log.frames[0].frame, 12u);
  ASSERT_EQ(log.frames[0].blocks.size(), 2u);
  EXPECT_EQ(log.frames[0].blocks[0].column, 4);
  EXPECT_EQ(log.frames[0].blocks[0].row, 7);
  EXPECT_EQ(log.frames[0].blocks[0].score[0], 1200u);
  EXPECT_EQ(log.frames[0].blocks[0].score[4], 900u);
  EXPECT_EQ(log.frames[0].blocks[1].score[9], 10u);
  EXPECT_EQ(log.scores[0].score[1], 40u);
}

TEST(BlockLog, FilesThatAreNotBlockFilesAreRefusedAtTheirLine) {
  const std::string h = std::string(kHeader) + "\r\n";
  const std::string scores = "5 1 2 3 4 5 6 7 8 9 10";
  std::string many = h + scores;
  // The last block, i = 256, lands on column 3, row 11. All 257 are distinct cells inside the
  // grid, so only the limit of 256 can refuse this line.
  for (int i = 0; i < 257; ++i) many += " | " + std::to_string(i % 23) + " " + std::to_string(i / 23) + " 1 2 3 4 5 6 7 8 9 10";
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"", "b: not a block file of vantrice analyse (empty file)"},
      {"\r\n  \n", "b: not a block file of vantrice analyse (empty file)"},
      {"0 1 2 3 4 5 6 7 8 9 10\r\n", "b:1: not a block file of vantrice analyse"},
      {"vantrice-blocks 2 frame 720x480 grid 23x15 block 32x16\n", "b:1: not a block file"},
      {"vantrice-blocks 1 frame 720x480 grid 22x15 block 32x16\n", "b:1: not a block file"},
      {"vantrice-blocks 1 frame 720x480 grid 23x15 block 16x16\n", "b:1: not a block file"},
      {"vantrice-blocks 1 frame 720x10 grid 0x0 block 32x16\n", "b:1: not a block file"},
      {"vantrice-blocks 1 frame 720x480 grid 23x15 block 32x16 more\n", "b:1: not a block file"},
      {"vantrice-blocks 1 frame 720x480x2 grid 23x15 block 32x16\n", "b:1: not a block file"},
      {"\n" + h + "5 1 2 3 4 5 6 7 8 9\r\n", "b:3: not a frame number and ten scores"},
      {h + "5 1 2 3 4 5 6 7 8 9 4294967296\r\n", "b:2: not a frame number and ten scores"},
      {h + "5 1 2 3 4 5 6 7 8 9 10x\r\n", "b:2: not a frame number and ten scores"},
      {h + scores + " | 1 2 1 2 3 4 5 6 7 8 9\r\n", "b:2: not a block's \"| column row\" and ten scores"},
      {h + scores + " 1 2 1 2 3 4 5 6 7 8 9 10\r\n", "b:2: not a block's"},
      {h + scores + " |\r\n", "b:2: not a block's"},
      {h + scores + " |1 2 1 2 3 4 5 6 7 8 9 10\r\n", "b:2: not a block's"},
      {h + "\r\n" + scores + " | 23 0 1 2 3 4 5 6 7 8 9 10\r\n", "b:3: a block outside the grid"},
      {h + scores + " | 0 15 1 2 3 4 5 6 7 8 9 10\r\n", "b:2: a block outside the grid"},
      {h + scores + " | 3 4 1 2 3 4 5 6 7 8 9 10 | 3 4 1 2 3 4 5 6 7 8 9 11\r\n", "b:2: a block given twice"},
      {many + "\r\n", "b:2: more than 256 blocks for one frame"},
      {h + scores + "\r\n7 0 0 0 0 0 0 0 0 0 0\r\n" + scores + " | 1 1 1 2 3 4 5 6 7 8 9 10\r\n",
       "b: frame 5 is given twice with different values, at lines 2 and 4"},
      {h + scores + "\r\n5 1 2 3 4 5 6 7 8 9 11\r\n", "b: frame 5 is given twice with different values, at lines 2 and 3"},
  };
  for (const Case& c : cases) {
    try {
      ParseBlockLog(c.text, "b");
      // Reached only when the parser accepted the text; the cut keeps the 257-block case readable.
      ADD_FAILURE() << "read: " << c.text.substr(0, 120);
    } catch (const LogError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
    }
  }
}

TEST(BlockLog, BelongsToTheLogWhoseScoresItRepeats) {
  const BlockGridShape grid = BlockGridShapeOf(720, 480);
  std::string text = BlockLogHeader(grid);
  for (uint32_t n : {2u, 3u}) text += BlockLogLine(ScoresOf(n, n), {n, {Block(1, 1, n)}});
  const BlockLog blocks = ParseBlockLog(text, "c.log.blocks");
  std::vector<FrameScores> log;
  for (uint32_t n = 0; n < 6; ++n) log.push_back(ScoresOf(n, n));
  // The log may have frames the block file lacks.
  EXPECT_NO_THROW(CheckBlockLogMatches(blocks, "c.log.blocks", log, "c.log"));
  // Entries sit at their frame number, so this is frame 3, going from 73 to 74. Frame 2 still
  // agrees and must not be the one reported.
  log[3].score[7] += 1;
  try {
    CheckBlockLogMatches(blocks, "c.log.blocks", log, "c.log");
    ADD_FAILURE() << "frame 3's scores differ";
  } catch (const LogError& e) {
    EXPECT_EQ(std::string(e.what()),
              "c.log.blocks does not belong to c.log: frame 3 has other scores there (remove c.log.blocks, or run "
              "vantrice analyse again to write both)");
  }
  // Leaves frames 0 and 1, so the changed frame 3 is gone too and the first frame missing is 2.
  log.erase(log.begin() + 2, log.end());
  try {
    CheckBlockLogMatches(blocks, "c.log.blocks", log, "c.log");
    ADD_FAILURE() << "frame 2 is not in the log";
  } catch (const LogError& e) {
    EXPECT_NE(std::string(e.what()).find("frame 2 is not in it"), std::string::npos) << e.what();
  }
}

TEST(BlockLog, ReadsFilesAndSaysWhatCannotBeRead) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantrice_block_log_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "a.log.blocks").string();
  EXPECT_EQ(BlockLogPath((dir / "a.log").string()), path);
  {
    // The inner scope closes the stream, so the text is on disk before it is read. Binary mode
    // keeps CR LF as written.
    std::ofstream out(path, std::ios::binary);
    out << kHeader << "\r\n0 1 2 3 4 5 6 7 8 9 10 | 2 2 0 0 0 5 0 0 0 0 0 0\r\n";
  }
  const BlockLog log = ReadBlockLog(path);
  ASSERT_EQ(log.frames.size(), 1u);
  EXPECT_EQ(log.frames[0].blocks[0].score[3], 5u);
  // A folder exists but has no text to read; on Linux opening it can succeed and only the read
  // fails.
  for (const std::string& bad : {(dir / "missing.blocks").string(), dir.string()}) {
    try {
      ReadBlockLog(bad);
      ADD_FAILURE() << bad;
    } catch (const LogError& e) {
      // rfind from position 0 tests for a prefix, leaving the system's reason after the colon
      // open.
      EXPECT_EQ(std::string(e.what()).rfind("cannot read " + bad + ": ", 0), 0u) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
