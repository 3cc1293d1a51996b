/*
 * Splits a log at its gaps, analyses each run of consecutive frames separately and appends the
 * results in log order.
 */
#include "tools/report/log_analysis.h"

ClipAnalysis AnalyseLog(const std::vector<FrameScores>& frames, const AnalysisOptions& options) {
  if (MissingFrames(frames).empty()) return AnalyseScores(frames, options);
  ClipAnalysis all;
  all.assumed = options.assume;
  size_t begin = 0;
  // The index runs one past the last frame so that the final run is closed too: frames 10, 11, 15
  // are cut at i = 2 and i = 3, giving {10, 11} and {15}.
  for (size_t i = 1; i <= frames.size(); ++i) {
    if (i < frames.size() && frames[i].frame == frames[i - 1].frame + 1) continue;
    const std::vector<FrameScores> run(frames.begin() + static_cast<std::ptrdiff_t>(begin),
                                       frames.begin() + static_cast<std::ptrdiff_t>(i));
    ClipAnalysis part = AnalyseScores(run, options);
    all.frames.insert(all.frames.end(), part.frames.begin(), part.frames.end());
    all.segments.insert(all.segments.end(), part.segments.begin(), part.segments.end());
    all.noise.insert(all.noise.end(), part.noise.begin(), part.noise.end());
    all.runners_up.insert(all.runners_up.end(), part.runners_up.begin(), part.runners_up.end());
    all.not_fitting.insert(all.not_fitting.end(), part.not_fitting.begin(), part.not_fitting.end());
    begin = i;
  }
  return all;
}
