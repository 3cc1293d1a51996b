#include "weave_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

uint32_t Weave(const ModelField& even, const ModelField& odd, uint32_t detail = 0) {
  // Unsigned: picture numbers of long clips overflow a signed product.
  const uint32_t jitter = (static_cast<uint32_t>(even.picture) * 7919u + static_cast<uint32_t>(odd.picture) * 104729u +
                           even.top * 31u + odd.top * 17u) % 37u;
  const bool in_place = even.top && !odd.top;
  if (even.picture == odd.picture && even.top == odd.top) return 450 + jitter;  // a field over itself
  const int apart = std::min(3, std::abs(even.instant - odd.instant));
  // Fields in the wrong place cost little beside motion, as in real logs
  // (640x480 testsrc2: Cb/Ct 350 against Ct/Cb 344 in a progressive frame).
  // Detail at the line rate shows as comb where the two fields of one
  // picture are woven; across pictures that moved its cells no longer line
  // up.
  const uint32_t lines = even.picture == odd.picture ? detail : 0;
  return 300 + 400 * static_cast<uint32_t>(apart) + (in_place ? 0 : 50) + lines + jitter;
}

}  // namespace

std::vector<ModelFrame> ProgressiveFrames(int count) {
  std::vector<ModelFrame> f;
  for (int n = 0; n < count; ++n) f.push_back({{n, true, 2 * n}, {n, false, 2 * n}});
  return f;
}

std::vector<ModelFrame> InterlacedFrames(int count, bool top_first) {
  std::vector<ModelFrame> f;
  for (int n = 0; n < count; ++n) {
    // With the top field first, frame 3 has its top at 6 and its bottom at 7; otherwise the two
    // swap. Picture and instant are equal because every field is a picture of its own.
    const int t = 2 * n + (top_first ? 0 : 1), b = 2 * n + (top_first ? 1 : 0);
    f.push_back({{2 * n + (top_first ? 0 : 1), true, t}, {2 * n + (top_first ? 1 : 0), false, b}});
  }
  return f;
}

std::vector<ModelFrame> StillFrames(int count) {
  std::vector<ModelFrame> f;
  for (int n = 0; n < count; ++n) f.push_back({{0, true, 0}, {0, false, 0}});
  return f;
}

std::vector<ModelFrame> TelecinedFrames(int count, bool top_first, int skip) {
  // Film frames give 2, 3, 2, 3, ... fields of alternating parity.
  std::vector<ModelField> fields;
  bool top = top_first;
  for (int film = 0; static_cast<int>(fields.size()) < 2 * (count + skip) + 4; ++film) {
    const int copies = film % 2 ? 3 : 2;
    // Two film frames fill five fields, so 5 * film / 2 rounds down to the index of the film
    // frame's first field: 0, 2, 5, 7, 10.
    for (int c = 0; c < copies; ++c, top = !top) fields.push_back({film, top, 5 * film / 2});
  }
  std::vector<ModelFrame> f;
  for (size_t i = 0; i + 1 < fields.size() && static_cast<int>(f.size()) < count + skip; i += 2) {
    const ModelField& a = fields[i];
    const ModelField& b = fields[i + 1];
    // Parity alternates, so a pair has one field of either kind; the top one goes first even if it
    // came second in time.
    f.push_back(a.top ? ModelFrame{a, b} : ModelFrame{b, a});
  }
  f.erase(f.begin(), f.begin() + skip);
  return f;
}

std::vector<ModelFrame> PulldownFrames(int count, bool top_first, const std::vector<int>& copies, int skip_fields,
                                       int film_interval) {
  std::vector<ModelField> fields;
  bool top = top_first;
  for (int film = 0; static_cast<int>(fields.size()) < 2 * count + skip_fields + 2; ++film) {
    // `copies` needs at least one positive entry: an empty list divides by zero here, and zeros
    // alone would never fill `fields`.
    const int n = copies[static_cast<size_t>(film) % copies.size()];
    for (int c = 0; c < n; ++c, top = !top) fields.push_back({film, top, film * film_interval});
  }
  // An odd count also changes which fields pair up: {2, 3} with 1 skipped gives films 0 1, 1 1, 2
  // 2, 3 3, 3 4.
  fields.erase(fields.begin(), fields.begin() + skip_fields);
  std::vector<ModelFrame> f;
  for (size_t i = 0; i + 1 < fields.size() && static_cast<int>(f.size()) < count; i += 2) {
    const ModelField& a = fields[i];
    const ModelField& b = fields[i + 1];
    f.push_back(a.top ? ModelFrame{a, b} : ModelFrame{b, a});
  }
  return f;
}

std::vector<ModelFrame> HeldPulldownFrames(int count, bool top_first, const std::vector<int>& copies,
                                           int skip_fields, int film_interval, const std::vector<int>& holds) {
  std::vector<ModelFrame> frames = PulldownFrames(count, top_first, copies, skip_fields, film_interval);
  // Film frame k shows drawing d(k): the pictures and instants of the
  // drawing's first film frame.
  std::vector<int> drawing_of;
  for (int d = 0; static_cast<int>(drawing_of.size()) < 2 * count + 8; ++d) {
    for (int k = 0; k < holds[static_cast<size_t>(d) % holds.size()]; ++k) drawing_of.push_back(d);
  }
  std::vector<int> first_film(drawing_of.back() + 1, -1);
  for (size_t k = drawing_of.size(); k-- > 0;) first_film[static_cast<size_t>(drawing_of[k])] = static_cast<int>(k);
  for (ModelFrame& f : frames) {
    for (ModelField* field : {&f.top, &f.bottom}) {
      const int film = first_film[static_cast<size_t>(drawing_of[static_cast<size_t>(field->picture)])];
      field->picture = film;
      field->instant = film * film_interval;
    }
  }
  return frames;
}

void CutAfter(std::vector<FrameScores>& log, size_t n) {
  for (int c : {kCtNb, kNtCb, kCbNt, kNbCt, kCtNt, kNbCb, kCbNb, kNtCt}) {
    log[n].score[static_cast<size_t>(c)] = 20000 + static_cast<uint32_t>(c) * 37;
  }
}

void Faded(std::vector<FrameScores>& log, size_t first, size_t last, uint32_t step) {
  for (size_t n = first; n < last && n < log.size(); ++n) {
    for (int c : {kCtNb, kNtCb, kCbNt, kNbCt, kCtNt, kNbCb, kCbNb, kNtCt}) log[n].score[static_cast<size_t>(c)] += step;
  }
}

void FadedIn(std::vector<FrameScores>& log, size_t last, uint32_t step) {
  // The comb threshold hides a dim picture's small differences: its scores
  // grow with the square of its brightness, nothing in the first frames.
  for (size_t n = 0; n < last && n < log.size(); ++n) {
    for (uint32_t& s : log[n].score) s = static_cast<uint32_t>(uint64_t{s} * n * n / (uint64_t{last} * last));
  }
  Faded(log, 0, last, step);
}

std::vector<FrameScores> Grainy(std::vector<FrameScores> log, uint32_t grain, GrainOf of) {
  for (FrameScores& f : log) {
    for (int c = 0; c < kColumns; ++c) {
      uint32_t& s = f.score[static_cast<size_t>(c)];
      // Grain new in every field: no two weaves score alike by chance, as
      // a repeated field would make them. Grain of the film frames: the
      // same two fields woven alike score alike (the model's score of a pair
      // stands for the pair).
      const uint32_t key = of == GrainOf::kEveryField ? f.frame * 2654435761u + static_cast<uint32_t>(c) * 40503u
                                                      : s * 2654435761u;
      const uint32_t jitter = key % 29u;
      s = static_cast<uint32_t>(std::lround(std::hypot(static_cast<double>(s), static_cast<double>(grain)))) + jitter;
    }
  }
  return log;
}

std::vector<FrameScores> ModelLog(const std::vector<ModelFrame>& frames, uint32_t first, uint32_t detail) {
  std::vector<FrameScores> log;
  for (size_t n = 0; n + 1 < frames.size(); ++n) {
    const ModelField* fields[4] = {&frames[n].top, &frames[n].bottom, &frames[n + 1].top, &frames[n + 1].bottom};
    FrameScores s;
    s.frame = first + static_cast<uint32_t>(n);
    for (size_t c = 0; c < kColumns; ++c) {
      s.score[c] = Weave(*fields[kWovenFields[c][0]], *fields[kWovenFields[c][1]], detail);
    }
    log.push_back(s);
  }
  return log;
}

std::string ModelLogText(const std::vector<FrameScores>& log) {
  std::string text;
  // Ten-digit values would need 122 characters and the terminator, so any 32-bit score fits.
  char line[128];
  for (const FrameScores& f : log) {
    std::snprintf(line, sizeof line, "%6u %8u %8u %8u %8u %8u %8u %8u %8u %8u %8u\r\n", f.frame, f.score[0],
                  f.score[1], f.score[2], f.score[3], f.score[4], f.score[5], f.score[6], f.score[7], f.score[8],
                  f.score[9]);
    text += line;
  }
  return text;
}
