// The frames of a clip cut into runs of one reading each, chosen together:
// the runs whose readings the frames fit best, each change of reading
// costing as much as a few frames that do not fit it, and no run shorter
// than a given length (unless the clip is). One pass over the frames
// (Viterbi's), whatever their number.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

struct ReadingRun {
  size_t begin = 0, end = 0;  // frame indices, [begin, end)
  size_t reading = 0;
};

// `misfit(n, out)` writes the misfit of frame n under each of `readings`
// readings to out[0 .. readings); `change(n)` is the price of a change of
// reading between frames n-1 and n. The runs cover [0, frames) in order.
// At most 255 readings.
std::vector<ReadingRun> BestRuns(size_t frames, size_t readings, size_t min_run,
                                 const std::function<void(size_t, float*)>& misfit,
                                 const std::function<float(size_t)>& change);
