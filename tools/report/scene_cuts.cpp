#include "tools/report/scene_cuts.h"

#include <algorithm>

namespace {

// The frames on each side whose links show what motion makes here: in
// animation only the frames where a drawing changes move, one in five or
// fewer.
constexpr size_t kAround = 12;
// The largest links around left out: other cuts.
constexpr size_t kOtherCuts = 2;

// The best weave of frame n's fields with frame n+1's: what the two have in
// common at most.
uint32_t BestLink(const FrameScores& f) {
  uint32_t best = f.score[kCtNb];
  for (int c : {kNtCb, kCbNt, kNbCt, kCtNt, kNbCb, kCbNb, kNtCt}) best = std::min(best, f.score[static_cast<size_t>(c)]);
  return best;
}

}  // namespace

std::vector<bool> CutsAfter(const std::vector<FrameScores>& frames, const std::vector<NoiseLevel>& noise) {
  const size_t n = frames.size();
  std::vector<uint32_t> link(n);
  for (size_t i = 0; i < n; ++i) link[i] = BestLink(frames[i]);
  std::vector<bool> cuts(n, false);
  std::vector<uint32_t> around;
  for (size_t i = 0; i < n; ++i) {
    around.clear();
    for (size_t j = i >= kAround ? i - kAround : 0; j < std::min(n, i + kAround + 1); ++j) {
      if (j != i) around.push_back(link[j]);
    }
    if (around.empty()) continue;
    // The largest step to a new picture around, other cuts aside.
    const size_t rank = around.size() > kOtherCuts ? around.size() - 1 - kOtherCuts : 0;
    std::nth_element(around.begin(), around.begin() + static_cast<ptrdiff_t>(rank), around.end());
    const uint64_t usual = around[rank];
    // Only frames in the log: the next frame's own weave where it has a line.
    const bool next_logged = i + 1 < n && frames[i + 1].frame == frames[i].frame + 1;
    const uint64_t own = std::max(frames[i].score[kCtCb], next_logged ? frames[i + 1].score[kCtCb] : 0u);
    const uint64_t margin = noise[i].margin;
    cuts[i] = 2 * uint64_t{link[i]} > 5 * std::max(usual, own) + 8 * margin;
  }
  return cuts;
}

std::vector<Scene> ScenesOf(const std::vector<bool>& cut_after) {
  std::vector<Scene> scenes;
  for (size_t begin = 0, n = 0; n < cut_after.size(); ++n) {
    if (cut_after[n] || n + 1 == cut_after.size()) {
      scenes.push_back({begin, n + 1});
      begin = n + 1;
    }
  }
  return scenes;
}
