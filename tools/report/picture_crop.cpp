#include "tools/report/picture_crop.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr int kBlock = 8;

}  // namespace

CropWindow PictureSize(int width, int height) {
  return {0, 0, std::min(width, 240) & ~1, std::min(height, 180) & ~1};
}

CropWindow MostCombedWindow(const uint8_t* luma, int width, int height, int pitch, CropWindow size) {
  CropWindow best = size;
  best.x = (width - size.width) / 2 & ~1;
  best.y = (height - size.height) / 2 & ~1;
  const int bw = width / kBlock, bh = height / kBlock;
  const int ww = size.width / kBlock, wh = size.height / kBlock;
  if (bw == 0 || bh == 0 || ww == 0 || wh == 0) return best;
  // Comb of each block: a line above or below both its neighbours, by the
  // product of its two differences (zero where the picture only changes
  // smoothly). Summed over blocks, then over every window of blocks by a
  // table of sums.
  std::vector<uint64_t> sums(static_cast<size_t>(bw + 1) * (bh + 1), 0);
  auto at = [&](int bx, int by) -> uint64_t& { return sums[static_cast<size_t>(by) * (bw + 1) + bx]; };
  std::vector<uint64_t> row(bw);
  for (int by = 0; by < bh; ++by) {
    std::fill(row.begin(), row.end(), 0);
    for (int y = std::max(1, by * kBlock); y < std::min(height - 1, (by + 1) * kBlock); ++y) {
      const uint8_t* up = luma + static_cast<ptrdiff_t>(y - 1) * pitch;
      const uint8_t* mid = up + pitch;
      const uint8_t* down = mid + pitch;
      for (int x = 0; x < bw * kBlock; ++x) {
        const int product = (mid[x] - up[x]) * (mid[x] - down[x]);
        if (product > 0) row[x / kBlock] += static_cast<uint64_t>(product);
      }
    }
    for (int bx = 0; bx < bw; ++bx) at(bx + 1, by + 1) = at(bx, by + 1) + at(bx + 1, by) - at(bx, by) + row[bx];
  }
  uint64_t most = 0;
  for (int by = 0; by + wh <= bh; ++by) {
    for (int bx = 0; bx + ww <= bw; ++bx) {
      const uint64_t comb = at(bx + ww, by + wh) - at(bx, by + wh) - at(bx + ww, by) + at(bx, by);
      if (comb > most) {
        most = comb;
        best.x = bx * kBlock;
        best.y = by * kBlock;
      }
    }
  }
  best.x = std::min(best.x, width - size.width);
  best.y = std::min(best.y, height - size.height) & ~1;
  return best;
}
