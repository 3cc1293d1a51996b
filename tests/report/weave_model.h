// Scores for test clips, made from what the fields are rather than from the
// code under test: a weave scores a detail floor, more the further apart in
// time its two fields are (saturating), more again when its fields lie in the
// wrong vertical places, and a small jitter fixed by the pair of fields, so
// that a repeated field repeats its scores exactly, as it does in real logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/report/score_log.h"

struct ModelField {
  int picture = 0;  // which picture the field was taken from
  bool top = true;
  int instant = 0;  // in field intervals
};

struct ModelFrame {
  ModelField top, bottom;
};

// Frames of each kind; `first` is the number of the first frame made.
std::vector<ModelFrame> ProgressiveFrames(int count);
std::vector<ModelFrame> InterlacedFrames(int count, bool top_first);
std::vector<ModelFrame> StillFrames(int count);
// 3:2 pulldown of film frames: combed frames at n mod 5 = 2 and 3 when
// `skip` is 0; skipping frames at the start moves the cadence.
std::vector<ModelFrame> TelecinedFrames(int count, bool top_first, int skip = 0);

// Film frames spread over fields by `copies` (fields per film frame, in
// turn: {2, 3} for 3:2, {2, 3, 3, 2} for 2:3:3:2, eleven 2s and a 3 for Euro
// pulldown), the first `skip_fields` fields left out; film frames are
// `film_interval` field intervals apart.
std::vector<ModelFrame> PulldownFrames(int count, bool top_first, const std::vector<int>& copies, int skip_fields,
                                       int film_interval);

// The same of animation: each drawing held for `holds` film frames in turn
// ({2} on twos, {3}, or a mix), the film frames of one drawing one picture
// at one instant.
std::vector<ModelFrame> HeldPulldownFrames(int count, bool top_first, const std::vector<int>& copies,
                                           int skip_fields, int film_interval, const std::vector<int>& holds);

// Frames n and n+1 of `log` from two scenes: every weave across them as two
// unrelated pictures make it, far above any motion.
void CutAfter(std::vector<FrameScores>& log, size_t n);

// A fade at the video rate over frames [first, last) of `log`: every frame
// a little brighter or darker than the one before, which adds `step` to
// every weave of a frame's fields with the next frame's.
void Faded(std::vector<FrameScores>& log, size_t first, size_t last, uint32_t step);

// A fade in from black over the first `last` frames of `log`, at the video
// rate: the picture's scores grow from nothing frame by frame, and every
// weave across frames gains `step`, the change in brightness.
void FadedIn(std::vector<FrameScores>& log, size_t last, uint32_t step);

// Where the grain is new: in every field (video), or in every film frame,
// before the telecine, so that a repeated field repeats its grain.
enum class GrainOf { kEveryField, kFilmFrames };

// Scores as heavy grain leaves them: grain and the picture's own comb add as
// independent errors, so every score becomes sqrt(score^2 + grain^2), give
// or take a little (the grain of the two fields woven).
std::vector<FrameScores> Grainy(std::vector<FrameScores> log, uint32_t grain, GrainOf of = GrainOf::kEveryField);

// The two fields each column of the log weaves, even line first: frame n's
// top (0) and bottom (1) fields, frame n+1's top (2) and bottom (3).
inline constexpr int kWovenFields[kColumns][2] = {{0, 1}, {0, 3}, {2, 1}, {1, 0}, {1, 2},
                                                  {3, 0}, {0, 2}, {3, 1}, {1, 3}, {2, 0}};

// The ten scores of frames n and n+1 of `frames`, numbered from `first`; one
// line fewer than frames, like the log. `detail` at the line rate (a colour
// lookup pattern's one-line cells at a small size) adds to every weave of
// two fields of one picture: woven in place its lines show as comb.
std::vector<FrameScores> ModelLog(const std::vector<ModelFrame>& frames, uint32_t first = 0, uint32_t detail = 0);

// The same as log text with CR LF line ends.
std::string ModelLogText(const std::vector<FrameScores>& log);
