// An independent model of what the plugin must log, computed from a clip's
// luma straight from the metric's definition and the log's column table.
#pragma once

#include <array>
#include <string>
#include <vector>

// The luma of every frame of a Y4M file, read by this test's own reader.
struct LumaClip {
    int width = 0;
    int height = 0;
    std::vector<std::vector<unsigned char>> frames;  // width * height each
};

// Throws std::runtime_error when the file cannot be read.
LumaClip ReadLuma(const std::string& y4m_path);

// The ten column scores for frames n and n + 1, as a YUY2 frame of the
// clip's size (row size 2 * width) would give them.
std::array<int, 10> ReferenceScores(const LumaClip& clip, int n, int threshold);

// The whole log for requests 0 .. frames - 2, CR LF line ends.
std::string ReferenceLog(const LumaClip& clip, int threshold, int selector);
