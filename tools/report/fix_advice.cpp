#include "tools/report/fix_advice.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <numeric>

namespace {

const char* Parity(FieldOrder order) { return order == FieldOrder::kTopFirst ? "tff" : "bff"; }

bool Moves(ContentKind kind) { return kind == ContentKind::kInterlaced || kind == ContentKind::kTelecined; }

std::string Frames(const Segment& s) {
  return "frames " + std::to_string(s.first) + "-" + std::to_string(s.last);
}

RateFactor Reduced(int num, int den) {
  const int g = std::gcd(num, den);
  return {num / g, den / g};
}

std::string RateText(RateFactor r) { return std::to_string(r.num) + "/" + std::to_string(r.den); }

// The film's rate in a telecined range, as a fraction of the clip's.
RateFactor FilmRate(const Segment& s) {
  return Reduced(FilmFramesPerCycle(s.cadence), InfoOf(s.cadence).period);
}

// `expr` times num/den, written as short as it goes.
std::string Times(const std::string& expr, int num, int den) {
  std::string out = expr;
  if (num != 1) out.append("*").append(std::to_string(num));
  if (den != 1) out.append("/").append(std::to_string(den));
  return out;
}

// Keep `keep` frames of every `of`: ffmpeg's decimate drops the one most
// like its neighbour in each cycle.
std::string Decimate(int keep, int of) {
  if (keep == of) return "";
  return of == 5 ? "decimate" : "decimate=cycle=" + std::to_string(of);
}

std::string Join(std::string a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "," + b;
}

// What one range needs when the joined clip is to run at `rate` of the
// clip's frame rate (`variable`: every range at its own rate).
RangePlan PlanFor(const Segment& s, uint32_t first, RateFactor rate, bool variable, bool alone) {
  RangePlan p;
  p.order = s.order;
  switch (s.kind) {
    case ContentKind::kTelecined:
      p.step = RangePlan::Step::kFilmFrames;
      p.film = FilmFramesOf(s, first);
      break;
    case ContentKind::kInterlaced:
      p.step = RangePlan::Step::kDeinterlace;
      p.field_rate = alone;
      if (!alone && !variable) p.keep = rate.num, p.of = rate.den;
      break;
    case ContentKind::kStill:
      if (!variable && !s.new_frames && !(rate == RateFactor{})) {
        p.step = RangePlan::Step::kDrop, p.keep = rate.num, p.of = rate.den;
      }
      break;
    default: break;
  }
  return p;
}

std::string FilmNote(const Segment& s) {
  const RateFactor r = FilmRate(s);
  if (s.cadence == Cadence::kShifted22)
    return "fields paired again, each frame's second field with the next frame's first: the film frames exactly, "
           "at the frame rate";
  return "inverse telecine by field selection with the cadence found, exact: " + std::to_string(r.num) +
         " frames of every " + std::to_string(r.den) + ", at " + RateText(r) + " of the frame rate";
}

}  // namespace

FieldSelection FilmFramesOf(const Segment& s, uint32_t first) {
  const int period = InfoOf(s.cadence).period;
  const int local = static_cast<int>((static_cast<uint64_t>(s.phase) + static_cast<uint64_t>(period) -
                                      first % static_cast<uint64_t>(period)) % static_cast<uint64_t>(period));
  return SelectFilmFrames(s.cadence, local);
}

std::string FfmpegChain(const RangePlan& p) {
  switch (p.step) {
    case RangePlan::Step::kNone: return "";
    case RangePlan::Step::kDrop: return Decimate(p.keep, p.of);
    case RangePlan::Step::kDeinterlace:
      return Join(std::string("bwdif=mode=") + (p.field_rate ? "send_field" : "send_frame") + ":parity=" +
                      Parity(p.order),
                  Decimate(p.keep, p.of));
    case RangePlan::Step::kFilmFrames: {
      // The fields in time order, each woven with the next; the film frames
      // picked, then numbered again at the film's rate (in microseconds, so
      // that fps meets every frame on its own tick).
      const RateFactor per_woven = Reduced(static_cast<int>(p.film.positions.size()), p.film.cycle);
      return std::string("setfield=") + Parity(p.order) + ",separatefields,doubleweave" +
             (p.order == FieldOrder::kTopFirst ? "" : "=first_field=bottom") +
             ",select=" + FfmpegSelectExpression(p.film) + ",settb=AVTB,setpts=" +
             Times("N", per_woven.den, per_woven.num) + "/FRAME_RATE/TB,fps=" +
             Times("source_fps", per_woven.num, per_woven.den);
    }
  }
  return "";
}

Fix SuggestFix(const ClipAnalysis& a) {
  Fix fix;
  const std::vector<Segment>& segs = a.segments;
  bool film = false, progressive = false, video_rate = false, combing = false, one_film_rate = true;
  RateFactor film_rate;
  for (const Segment& s : segs) {
    if (s.kind == ContentKind::kTelecined) {
      if (film && !(FilmRate(s) == film_rate)) one_film_rate = false;
      film_rate = FilmRate(s);
      film = true;
    }
    progressive |= s.kind == ContentKind::kProgressive;
    // A still whose frames all differ keeps its rate as moving video does.
    video_rate |= s.kind == ContentKind::kProgressive || (s.kind == ContentKind::kStill && s.new_frames);
    combing |= Moves(s.kind) || s.kind == ContentKind::kIrregular;
  }
  fix.range_filters.assign(segs.size(), "");

  if (!combing) {
    fix.note = progressive ? "the clip is progressive" : "nothing in the clip combs";
    return fix;
  }
  for (const Segment& s : segs) {
    if (s.kind == ContentKind::kIrregular) {
      fix.action = FixAction::kUnfixable;
      fix.note = Frames(s) + " comb without a steady pattern, which no one filter chain undoes; look at them "
                 "(--svg) before choosing";
      return fix;
    }
    if (Moves(s.kind) && s.order == FieldOrder::kUnknown) {
      fix.action = FixAction::kUnfixable;
      fix.note = "the field order of " + Frames(s) + " is unclear, and the wrong one would make them worse";
      return fix;
    }
  }

  // Film comes out at its own rate (4/5 of the frame rate for 3:2), full-rate
  // video only at the frame rate: beside each other, or films of two rates,
  // they keep their own rates and timestamps.
  fix.variable_rate = segs.size() > 1 && film && (!one_film_rate || (video_rate && !(film_rate == RateFactor{})));
  fix.rate = film && one_film_rate ? film_rate : RateFactor{};
  fix.exact = true;
  for (size_t k = 0; k < segs.size(); ++k) {
    const uint32_t first = k == 0 ? 0 : segs[k].first;
    fix.plans.push_back(PlanFor(segs[k], first, fix.rate, fix.variable_rate, segs.size() == 1));
    fix.range_filters[k] = FfmpegChain(fix.plans[k]);
    const RangePlan::Step step = fix.plans[k].step;
    fix.exact &= step == RangePlan::Step::kNone || step == RangePlan::Step::kFilmFrames;
  }
  fix.action = FixAction::kFilter;
  if (segs.size() == 1) {
    fix.filter = fix.range_filters[0];
    fix.note = film ? FilmNote(segs[0])
                    : "deinterlaced at the field rate (twice the frame rate; mode=send_frame keeps the frame rate); "
                      "not exact: every other line of each frame is made up";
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
  const std::string lossy = fix.exact ? "" : "; not exact where frames are deinterlaced or dropped";
  if (fix.variable_rate) {
    const bool interlaced = std::any_of(segs.begin(), segs.end(),
                                        [](const Segment& s) { return s.kind == ContentKind::kInterlaced; });
    fix.note = std::string("each range at its own rate, joined with their timestamps (variable frame rate): "
                           "telecined ranges inverse telecined by field selection, the others as they are") +
               (interlaced ? " (interlaced ones deinterlaced at the frame rate)" : "") + lossy +
               "; write it to a container that keeps timestamps, such as .mkv";
  } else if (film) {
    const std::string at = fix.rate == RateFactor{} ? "the frame rate" : RateText(fix.rate) + " of the frame rate";
    fix.note = "each range with its own chain, joined at " + at + ": telecined ranges inverse telecined by field selection, the others decimated "
               "(interlaced ones deinterlaced first)" + lossy;
  } else {
    fix.note = "interlaced ranges deinterlaced at the frame rate, the others left as they are, joined" + lossy;
  }
  return fix;
}

namespace {

// A word of the command as it is where no shell changes it, else quoted.
std::string Word(const std::string& word, Shell shell) {
  for (char c : word) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       (c != '\0' && std::strchr("-._/:=+", c));
    if (!plain) return ShellQuote(word, shell);
  }
  return word;
}

std::string FileWord(const std::string& name, const char* placeholder, Shell shell) {
  if (name.empty()) return placeholder;
  if (name.size() > 1 && name[0] == '-') return ShellQuote("./" + name, shell);
  return ShellQuote(name, shell);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool OutputTakesAudio(const std::string& output) {
  static const char* const kVideoAlone[] = {"y4m", "yuv", "raw", "h264", "264", "h265", "265", "hevc",
                                            "m1v", "m2v", "ivf", "obu", "gif", "png", "apng"};
  const size_t slash = output.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos) return true;
  const std::string extension = Lower(base.substr(dot + 1));
  return std::none_of(std::begin(kVideoAlone), std::end(kVideoAlone),
                      [&](const char* e) { return extension == e; });
}

std::string FfmpegCommand(const Fix& fix, const std::string& input, const std::string& output, Shell shell) {
  if (fix.action != FixAction::kFilter) return "";
  std::string cmd = "ffmpeg -i " + FileWord(input, "INPUT", shell);
  const bool audio = OutputTakesAudio(output);
  if (fix.joined) {
    cmd += " -filter_complex " + ShellQuote(fix.filter, shell) + " -map " + Word("[v]", shell);
  } else {
    cmd += " -vf " + ShellQuote(fix.filter, shell);
    // Once one stream is mapped, ffmpeg takes no other by itself.
    if (audio) cmd += " -map 0:v:0";
  }
  if (audio) cmd += " -map " + Word("0:a?", shell) + " -c:a copy";
  // Each frame with its own timestamp, not one frame rate for all.
  if (fix.variable_rate) cmd += " -fps_mode passthrough";
  return cmd + " " + FileWord(output, "OUTPUT", shell);
}
