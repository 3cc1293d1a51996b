#include "tools/report/frame_judgement.h"

#include "tools/report/scene_cuts.h"

#include <algorithm>

namespace {

// a is clearly above b: by a quarter of b and the noise margin.
bool Above(uint64_t a, uint64_t b, uint64_t margin) { return a * 4 > b * 5 + margin * 4; }

// How far a clears that bar, from 0 (just) to 1 (by half the bar and the
// margin again, or more): how much a sign that rests on it tells.
float Clearance(uint64_t a, uint64_t b, uint64_t margin) {
  const double bar = static_cast<double>(b) * 1.25 + static_cast<double>(margin);
  const double by = (static_cast<double>(a) - bar) / (bar / 2 + static_cast<double>(margin));
  return static_cast<float>(std::clamp(by, 0.0, 1.0));
}

// The mean of the middle half of `values`: the level most of them have,
// which moves smoothly where they fall in two groups (a held drawing's
// frames and those where it changes), as a median jumps between them.
uint32_t CentralMean(std::vector<uint32_t> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t from = values.size() / 4, to = values.size() - values.size() / 4;
  uint64_t sum = 0;
  for (size_t i = from; i < to; ++i) sum += values[i];
  return static_cast<uint32_t>(sum / (to - from));
}

}  // namespace

NoiseLevel NoiseLevelOf(uint32_t clean, uint32_t highest) {
  NoiseLevel n;
  n.clean = clean;
  // Half the clean level at least; more when the ten scores of a frame lie
  // close together (heavy grain adds the same to every weave, and the motion
  // shows only in what is left above it).
  const uint32_t spread = highest > clean ? highest - clean : 0;
  n.floor = std::max(clean / 2, clean > spread / 2 ? clean - spread / 2 : 0);
  n.margin = std::max({4u, clean / 64, (clean - n.floor) / 8});
  return n;
}

std::vector<NoiseLevel> LocalNoiseLevels(const std::vector<FrameScores>& frames, const std::vector<bool>* cut_after) {
  std::vector<uint32_t> lowest, highest;
  lowest.reserve(frames.size());
  highest.reserve(frames.size());
  for (const FrameScores& f : frames) {
    lowest.push_back(*std::min_element(f.score.begin(), f.score.end()));
    highest.push_back(*std::max_element(f.score.begin(), f.score.end()));
  }
  std::vector<NoiseLevel> levels;
  levels.reserve(frames.size());
  const std::vector<Scene> scenes = cut_after ? ScenesOf(*cut_after) : std::vector<Scene>{{0, frames.size()}};
  for (const Scene& scene : scenes) {
    for (size_t i = scene.begin; i < scene.end; ++i) {
      const size_t begin = std::max(scene.begin, i >= kNoiseRadius ? i - kNoiseRadius : 0);
      const size_t end = std::min(scene.end, i + kNoiseRadius + 1);
      levels.push_back(NoiseLevelOf(CentralMean({lowest.begin() + static_cast<ptrdiff_t>(begin),
                                                 lowest.begin() + static_cast<ptrdiff_t>(end)}),
                                    CentralMean({highest.begin() + static_cast<ptrdiff_t>(begin),
                                                 highest.begin() + static_cast<ptrdiff_t>(end)})));
    }
  }
  return levels;
}

FrameVerdict JudgeFrame(const FrameScores& f, const NoiseLevel& noise) {
  FrameVerdict v;
  v.frame = f.frame;
  v.cleanest = static_cast<int>(std::min_element(f.score.begin(), f.score.end()) - f.score.begin());

  const uint64_t margin = noise.margin;
  auto above_floor = [&noise](uint32_t score) { return uint64_t{score > noise.floor ? score - noise.floor : 0}; };
  const uint64_t in = above_floor(f.score[kCtCb]);
  const uint64_t top_link = above_floor(f.score[kNtCb]);     // Cb then Nt: adjacent in time when top is first
  const uint64_t bottom_link = above_floor(f.score[kCtNb]);  // Ct then Nb: adjacent when bottom is first
  const uint64_t lo = std::min(top_link, bottom_link), hi = std::max(top_link, bottom_link);
  const bool one_sided = Above(hi, lo, margin);
  // A field repeated in frame n+1 (pulldown) makes two weaves of frame n+1
  // copies of frame n's own two: Nt/Cb and Cb/Nt of Ct/Cb and Cb/Ct when the
  // top field repeats, Ct/Nb and Nb/Ct when the bottom one does.
  const bool repeats = (f.score[kNtCb] == f.score[kCtCb] && f.score[kCbNt] == f.score[kCbCt]) ||
                       (f.score[kCtNb] == f.score[kCtCb] && f.score[kNbCt] == f.score[kCbCt]);
  v.repeats = repeats;
  // Fields a whole frame apart: the two tops, or the two bottoms, of frames n
  // and n+1 (whichever pair moved; in pulldown one pair may be a repeat).
  const uint64_t frame_apart = std::max(std::min(above_floor(f.score[kCtNt]), above_floor(f.score[kNtCt])),
                                        std::min(above_floor(f.score[kCbNb]), above_floor(f.score[kNbCb])));
  v.above_clean = Above(in, above_floor(noise.clean), margin);
  if (one_sided) v.order = v.link = top_link < bottom_link ? FieldOrder::kTopFirst : FieldOrder::kBottomFirst;

  if (Above(in, lo, margin) && v.above_clean) {
    // A field of the next frame fits a field of frame n better than its own
    // partner does, and frame n's own weave stands above the clean level.
    v.mismatched = true;
    v.strength = Clearance(in, lo, margin);
    // Frame n's fields as far apart as fields a frame apart: two film frames
    // woven together. Interlaced fields are half a frame apart, and fields a
    // frame apart comb clearly more. Or its own weave a third of the way or
    // more from the link that fits to the other one: in film the three are
    // no, one and two film frames apart, in interlaced video one, one and
    // three fields (slow motion, where little combs, shows it best).
    v.two_pictures = !Above(frame_apart, in, margin) || 3 * (in - lo) >= hi - lo;
  } else if (lo > 3 * in + margin) {
    // Frame n's fields sit together far better than any pairing across frames.
    v.clean = v.whole = true;
    v.strength = 1;
  } else {
    // Frame n's own weave is within reach of the best pairing across frames,
    // while the pairing of the other field order is clearly worse: its fields
    // are of different instants, as in interlaced video, unless that
    // one-sidedness comes from a field repeated in frame n+1 (pulldown).
    v.two_instants = one_sided && !repeats;
    // Interlaced by itself only while that pairing is at most 1.8 times its
    // own weave: fine detail moving in progressive video makes one pairing
    // gain as much, with frame n's own weave still over twice as good.
    v.interlaced = v.two_instants && 5 * lo <= 9 * in + 5 * margin;
    // Else it weaves clean when both pairings across frames stand above its
    // own weave, by a quarter or by twice the margin (fine detail moving
    // raises all three alike).
    if (!v.interlaced) v.clean = Above(lo, in, margin) || lo > in + 2 * margin;
    if (v.two_instants) {
      v.strength = Clearance(hi, lo, margin);
    } else if (v.clean) {
      v.strength = std::max(Clearance(lo, in, margin), 0.25f);
    }
  }
  v.combed = v.mismatched || v.interlaced;
  if (!v.combed) v.order = FieldOrder::kUnknown;
  return v;
}
