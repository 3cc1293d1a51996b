#include "tools/report/field_selection.h"

namespace {

// A film frame's fields: [first, end) in time order, counted from the first
// field of the stretch (negative: before it).
struct FieldRun {
  int first, end;
};

// The woven frame that holds a film frame whole: its first two fields, or,
// of three, the two that are one frame of the clip (the woven frame at an
// even position), which is there whenever that frame is.
int WovenFrameOf(const FieldRun& run) {
  if (run.end - run.first >= 3 && run.first % 2 != 0) return run.first + 1;
  return run.first;
}

}  // namespace

FieldSelection SelectFilmFrames(Cadence cadence, int local_phase) {
  const CadenceInfo& c = InfoOf(cadence);
  FieldSelection s;
  s.cycle = 2 * c.period;
  const int phase = ((local_phase % c.period) + c.period) % c.period;
  // Fields of the reference layout before the stretch's first field.
  const int skipped = 2 * ((c.reference_phase - phase + c.period) % c.period) + c.field_shift;
  // Walk the reference layout far enough to see one whole cycle well inside
  // the stretch, away from its cut-off first film frame.
  int at = -skipped;
  for (size_t k = 0; at < 3 * s.cycle; ++k) {
    const int length = c.fields_per_film[k % c.fields_per_film.size()];
    const int woven = WovenFrameOf({at, at + length});
    if (woven >= s.cycle && woven < 2 * s.cycle) s.positions.push_back(woven - s.cycle);
    at += length;
  }
  return s;
}

std::string FfmpegSelectExpression(const FieldSelection& selection) {
  const std::string n = "mod(n\\," + std::to_string(selection.cycle) + ")";
  const std::vector<int>& p = selection.positions;
  std::string expr;
  for (size_t i = 0; i < p.size();) {
    size_t j = i;
    while (j + 1 < p.size() && p[j + 1] == p[j] + 2) ++j;
    if (!expr.empty()) expr += "+";
    if (j - i >= 2) {
      // Every other woven frame from p[i] to p[j]: the frames of one parity.
      expr += "between(" + n + "\\," + std::to_string(p[i]) + "\\," + std::to_string(p[j]) + ")*" +
              (p[i] % 2 == 0 ? "not(mod(n\\,2))" : "mod(n\\,2)");
      i = j + 1;
    } else {
      expr += "eq(" + n + "\\," + std::to_string(p[i]) + ")";
      ++i;
    }
  }
  return expr;
}
