#include "tools/report/segmentation.h"

#include <algorithm>
#include <cstdint>
#include <limits>

std::vector<ReadingRun> BestRuns(size_t frames, size_t readings, size_t min_run,
                                 const std::function<void(size_t, float*)>& misfit,
                                 const std::function<float(size_t)>& change) {
  if (frames == 0 || readings == 0) return {};
  const size_t length = std::max<size_t>(1, std::min(min_run, frames));
  constexpr float kNever = std::numeric_limits<float>::infinity();
  // cost[s * length + d]: the best price of frames 0..n with frame n in
  // reading s, its run d + 1 frames long so far (the last, length - 1:
  // that long or longer, free to change).
  std::vector<float> cost(readings * length, kNever), next(readings * length);
  // For each frame and reading: which reading the run starting there
  // follows, and whether a full-length run went on (or had just grown).
  std::vector<uint8_t> came_from(frames * readings, 0), went_on(frames * readings, 0);
  std::vector<float> frame_cost(readings);
  misfit(0, frame_cost.data());
  for (size_t s = 0; s < readings; ++s) cost[s * length] = frame_cost[s];
  for (size_t n = 1; n < frames; ++n) {
    misfit(n, frame_cost.data());
    // The two cheapest full runs to change from (the second for the
    // reading that is the cheapest itself).
    size_t best = 0, second = 0;
    float best_cost = kNever, second_cost = kNever;
    for (size_t s = 0; s < readings; ++s) {
      const float c = cost[s * length + length - 1];
      if (c < best_cost) {
        second = best, second_cost = best_cost;
        best = s, best_cost = c;
      } else if (c < second_cost) {
        second = s, second_cost = c;
      }
    }
    const float change_cost = change(n);
    for (size_t s = 0; s < readings; ++s) {
      const float* c = &cost[s * length];
      float* o = &next[s * length];
      const bool other = best == s;
      const float from = other ? second_cost : best_cost;
      const float f = frame_cost[s];
      came_from[n * readings + s] = static_cast<uint8_t>(other ? second : best);
      if (length == 1) {
        // Change or go on, whichever is cheaper.
        const bool stay = c[0] <= from + change_cost;
        went_on[n * readings + s] = stay;
        o[0] = f + (stay ? c[0] : from + change_cost);
        continue;
      }
      o[0] = f + from + change_cost;
      for (size_t d = 1; d + 1 < length; ++d) o[d] = f + c[d - 1];
      const bool stay = c[length - 1] <= c[length - 2];
      went_on[n * readings + s] = stay;
      o[length - 1] = f + (stay ? c[length - 1] : c[length - 2]);
    }
    cost.swap(next);
  }
  // The cheapest end: a full run (or the whole clip one run, if shorter).
  size_t s = 0;
  for (size_t k = 1; k < readings; ++k) {
    if (cost[k * length + length - 1] < cost[s * length + length - 1]) s = k;
  }
  std::vector<ReadingRun> runs;
  size_t d = length - 1, end = frames;
  for (size_t n = frames - 1;; --n) {
    // Frame n is in reading s, d + 1 frames into its run (or more).
    size_t prev_s = s, prev_d = d;
    bool starts = false;
    if (n == 0) {
      starts = true;
    } else if (length == 1) {
      starts = !went_on[n * readings + s];
      if (starts) prev_s = came_from[n * readings + s];
    } else if (d == 0) {
      starts = true;
      prev_s = came_from[n * readings + s], prev_d = length - 1;
    } else if (d == length - 1) {
      prev_d = went_on[n * readings + s] ? d : d - 1;
    } else {
      prev_d = d - 1;
    }
    if (starts) {
      runs.push_back({n, end, s});
      end = n;
    }
    if (n == 0) break;
    s = prev_s, d = prev_d;
  }
  std::reverse(runs.begin(), runs.end());
  return runs;
}
