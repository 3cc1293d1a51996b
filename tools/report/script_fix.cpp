#include "tools/report/script_fix.h"

#include <algorithm>

namespace {

bool TopFirst(const RangePlan& p) { return p.order == FieldOrder::kTopFirst; }

std::string List(const std::vector<int>& values, const char* separator) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) out += (i ? separator : "") + std::to_string(values[i]);
  return out;
}

std::vector<int> FirstOf(int keep) {
  std::vector<int> v;
  for (int i = 0; i < keep; ++i) v.push_back(i);
  return v;
}

// AviSynth: the calls that follow a clip, ".AssumeTFF().Bob()"; `frames` is
// the range's frame count as an expression of the script. The double weave
// holds one frame more than the fields make (the last field over itself),
// which no film frame is: it goes.
std::string AvisynthCalls(const RangePlan& p, const std::string& frames) {
  const std::string order = TopFirst(p) ? ".AssumeTFF()" : ".AssumeBFF()";
  std::string out;
  switch (p.step) {
    case RangePlan::Step::kNone: return "";
    case RangePlan::Step::kFilmFrames:
      return order + ".SeparateFields().DoubleWeave().Trim(0, -(2 * " + frames + " - 1)).SelectEvery(" +
             std::to_string(p.film.cycle) + ", " + List(p.film.positions, ", ") + ")";
    case RangePlan::Step::kDeinterlace:
      out = order + ".Bob()" + (p.field_rate ? "" : ".SelectEven()");
      break;
    case RangePlan::Step::kDrop: break;
  }
  if (p.keep < p.of) out += ".SelectEvery(" + std::to_string(p.of) + ", " + List(FirstOf(p.keep), ", ") + ")";
  return out;
}

// VapourSynth: statements on the variable `v`.
std::string VapourSynthLines(const RangePlan& p, const std::string& v) {
  const std::string tff = TopFirst(p) ? "True" : "False";
  std::string out;
  switch (p.step) {
    case RangePlan::Step::kNone: return "";
    case RangePlan::Step::kFilmFrames:
      return v + " = core.std.SeparateFields(" + v + ", tff=" + tff + ")\n" + v + " = core.std.DoubleWeave(" + v +
             ", tff=" + tff + ")[:-1]\n" + v + " = core.std.SelectEvery(" + v + ", cycle=" +
             std::to_string(p.film.cycle) + ", offsets=[" + List(p.film.positions, ", ") + "])\n";
    case RangePlan::Step::kDeinterlace:
      out = v + " = core.std.SetFieldBased(" + v + ", " + (TopFirst(p) ? "2" : "1") + ")  # interlaced, " +
            (TopFirst(p) ? "top" : "bottom") + " field first: put your deinterlacer here (std has none), at the " +
            (p.field_rate ? "field rate (a frame per field)" : "frame rate") + "\n";
      break;
    case RangePlan::Step::kDrop: break;
  }
  if (p.keep < p.of)
    out += v + " = core.std.SelectEvery(" + v + ", cycle=" + std::to_string(p.of) + ", offsets=[" +
           List(FirstOf(p.keep), ", ") + "])\n";
  return out;
}

}  // namespace

std::string AvisynthNone(const Fix& fix) {
  if (fix.action == FixAction::kFilter && fix.variable_rate)
    return "an AviSynth clip has one frame rate, so no script keeps both; use the ffmpeg command";
  return "";
}

std::string AvisynthFix(const Fix& fix, const ClipAnalysis& a) {
  if (fix.action != FixAction::kFilter || fix.variable_rate) return "";
  const std::vector<Segment>& segs = a.segments;
  if (segs.size() == 1) {
    const std::string calls = AvisynthCalls(fix.plans[0], "FrameCount");
    return calls.substr(1) + "\n";  // on last, without the leading '.'
  }
  // Each range cut from last (a negative end counts frames: Trim(a, 0) would
  // run to the end), its calls, and the pieces joined.
  std::string out, joined;
  for (size_t k = 0; k < segs.size(); ++k) {
    const uint32_t first = k == 0 ? 0 : segs[k].first;
    const bool last_piece = k + 1 == segs.size();
    const std::string frames = last_piece ? "(FrameCount - " + std::to_string(first) + ")"
                                          : std::to_string(segs[k + 1].first - first);
    const std::string name = std::string(1, 'r').append(std::to_string(k));
    out += name + " = Trim(" + std::to_string(first) + ", " +
           (last_piece ? std::string("0") : "-" + frames) + ")" + AvisynthCalls(fix.plans[k], frames) + "\n";
    joined += (k ? " ++ " : "") + name;
  }
  return out + joined + "\n";
}

std::string VapourSynthFix(const Fix& fix, const ClipAnalysis& a) {
  if (fix.action != FixAction::kFilter) return "";
  const std::vector<Segment>& segs = a.segments;
  // Film frames woven back are progressive; say so to what follows.
  const bool film = std::any_of(fix.plans.begin(), fix.plans.end(),
                                [](const RangePlan& p) { return p.step == RangePlan::Step::kFilmFrames; });
  const std::string progressive = film ? "clip = core.std.SetFieldBased(clip, 0)\n" : "";
  if (segs.size() == 1) return VapourSynthLines(fix.plans[0], "clip") + progressive;
  std::string out, pieces;
  for (size_t k = 0; k < segs.size(); ++k) {
    const uint32_t first = k == 0 ? 0 : segs[k].first;
    const std::string name = std::string(1, 'r').append(std::to_string(k));
    out += name + " = clip[" + std::to_string(first) + ":" +
           (k + 1 < segs.size() ? std::to_string(segs[k + 1].first) : "") + "]\n" +
           VapourSynthLines(fix.plans[k], name);
    pieces += (k ? ", " : "") + name;
  }
  // Pieces of other frame rates make a clip of variable rate, each frame
  // with its own duration (vspipe --timecodes writes them out).
  return out + "clip = core.std.Splice([" + pieces + "]" + (fix.variable_rate ? ", mismatch=True" : "") + ")\n" +
         progressive;
}
