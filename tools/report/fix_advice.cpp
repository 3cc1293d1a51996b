#include "tools/report/fix_advice.h"

namespace {

const char* Parity(FieldOrder order) { return order == FieldOrder::kTopFirst ? "tff" : "bff"; }

bool Moves(ContentKind kind) { return kind == ContentKind::kInterlaced || kind == ContentKind::kTelecined; }

std::string Frames(const Segment& s) {
  return "frames " + std::to_string(s.first) + "-" + std::to_string(s.last);
}

std::string Detelecine(FieldOrder order, int phase, uint32_t first) {
  return std::string("detelecine=first_field=") + (order == FieldOrder::kTopFirst ? "top" : "bottom") +
         ":pattern=23:start_frame=" + std::to_string(DetelecineStart(phase, first));
}

// Field rate keeps every instant the camera saw; frame rate keeps the clip's
// frame count, which a clip joined from several kinds needs.
std::string Bwdif(FieldOrder order, bool field_rate) {
  return std::string("bwdif=mode=") + (field_rate ? "send_field" : "send_frame") + ":parity=" + Parity(order);
}

// The chain for one range of a clip joined at one rate: 4/5 of the frame rate
// when the clip holds film (`film`), else the frame rate. Empty: leave as is.
std::string RangeChain(const Segment& s, uint32_t first, bool film) {
  switch (s.kind) {
    case ContentKind::kTelecined: return Detelecine(s.order, s.phase, first);
    case ContentKind::kInterlaced: return Bwdif(s.order, false) + (film ? ",decimate" : "");
    case ContentKind::kStill: return film ? "decimate" : "";
    default: return "";
  }
}

}  // namespace

int DetelecineStart(int phase, uint32_t first) {
  // Measured on ffmpeg's own telecine: start_frame 0 takes combed frames at
  // 2 and 3 (its telecine's output), and each frame cut from the front adds 1.
  const int local = static_cast<int>((static_cast<uint64_t>(phase) + 5 - first % 5) % 5);
  return (2 - local + 5) % 5;
}

Fix SuggestFix(const ClipAnalysis& a) {
  Fix fix;
  const std::vector<Segment>& segs = a.segments;
  bool film = false, progressive = false, combing = false;
  for (const Segment& s : segs) {
    film |= s.kind == ContentKind::kTelecined;
    progressive |= s.kind == ContentKind::kProgressive;
    combing |= Moves(s.kind) || s.kind == ContentKind::kIrregular;
  }
  for (size_t k = 0; k < segs.size(); ++k) {
    const uint32_t first = k == 0 ? 0 : segs[k].first;
    fix.range_filters.push_back(RangeChain(segs[k], first, film));
  }
  if (segs.size() == 1 && segs[0].kind == ContentKind::kInterlaced) fix.range_filters[0] = Bwdif(segs[0].order, true);

  if (!combing) {
    fix.note = progressive ? "the clip is progressive" : "nothing in the clip combs";
    return fix;
  }
  for (const Segment& s : segs) {
    if (s.kind == ContentKind::kIrregular) {
      fix.action = FixAction::kUnfixable;
      fix.note = Frames(s) + " comb without a steady pattern, which no one filter chain undoes; look at them "
                 "(--svg) before choosing";
      fix.range_filters.assign(segs.size(), "");
      return fix;
    }
    if (Moves(s.kind) && s.order == FieldOrder::kUnknown) {
      fix.action = FixAction::kUnfixable;
      fix.note = "the field order of " + Frames(s) + " is unclear, and the wrong one would make them worse";
      fix.range_filters.assign(segs.size(), "");
      return fix;
    }
  }
  if (film && progressive) {
    // Film comes out at 4/5 of the frame rate, full-rate video only at the
    // frame rate: one output rate drops real frames of one or the other.
    fix.action = FixAction::kUnfixable;
    fix.note = "film (telecined) and full-rate progressive video in one clip: no one frame rate keeps both; "
               "the chain for each range, cut at its first frame, is listed with it";
    return fix;
  }
  fix.action = FixAction::kFilter;
  if (segs.size() == 1) {
    fix.filter = fix.range_filters[0];
    fix.note = film ? "inverse telecine with the cadence found: 4 frames of every 5, at 4/5 of the frame rate"
                    : "deinterlaced at the field rate (twice the frame rate; mode=send_frame keeps the frame rate)";
    return fix;
  }
  // Cut at the ranges, one chain each, joined. The first piece starts at the
  // clip's start and the last runs to its end (the log has no line for the
  // last frame); trim drops the frames outside its piece, so nothing waits in
  // memory.
  fix.joined = true;
  std::string graph, labels;
  for (size_t k = 0; k < segs.size(); ++k) {
    const std::string label = "[r" + std::to_string(k) + "]";
    std::string trim;
    if (k > 0) trim += "start_frame=" + std::to_string(segs[k].first);
    if (k + 1 < segs.size()) {
      trim += (trim.empty() ? "" : ":") + std::string("end_frame=") + std::to_string(segs[k + 1].first);
    }
    const std::string& chain = fix.range_filters[k];
    graph += "[0:v]trim=" + trim + ",setpts=PTS-STARTPTS" + (chain.empty() ? "" : "," + chain) + label + ";";
    labels += label;
  }
  fix.filter = graph + labels + "concat=n=" + std::to_string(segs.size()) + "[v]";
  fix.note = film ? "each range with its own chain, joined at 4/5 of the frame rate: telecined ranges inverse "
                    "telecined, the others decimated (interlaced ones deinterlaced first)"
                  : "interlaced ranges deinterlaced at the frame rate, the others left as they are, joined";
  return fix;
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

namespace {

std::string FileWord(const std::string& name, const char* placeholder) {
  if (name.empty()) return placeholder;
  if (name.size() > 1 && name[0] == '-') return ShellQuote("./" + name);
  return ShellQuote(name);
}

}  // namespace

std::string FfmpegCommand(const Fix& fix, const std::string& input, const std::string& output) {
  if (fix.action != FixAction::kFilter) return "";
  std::string cmd = "ffmpeg -i " + FileWord(input, "INPUT");
  if (fix.joined) {
    cmd += " -filter_complex " + ShellQuote(fix.filter) + " -map '[v]'";
  } else {
    cmd += " -vf " + ShellQuote(fix.filter);
  }
  return cmd + " " + FileWord(output, "OUTPUT");
}
