/*
 * Builds the text report as one string and leaves the printing to the caller. FormatReport first
 * works out the fix and the gaps in the log, then joins the verdict, the fix with its scripts, the
 * ranges, the table per frame if asked for, and the total of combed frames. The range lines pair
 * each range with its entry from CombingByRange and its chain from the fix by index. No state is
 * kept between calls.
 */
#include "tools/report/report_text.h"

#include <cstdio>

#include "tools/report/range_combing.h"
#include "tools/report/script_fix.h"

namespace {

// Frames that break a range's pattern listed at most this many spans each;
// --frames lists them all.
constexpr size_t kListedSpans = 10;

std::string Frames(const FrameSpan& s) {
  return s.first == s.last ? std::to_string(s.first) : std::to_string(s.first) + "-" + std::to_string(s.last);
}

std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "1500-1501 (00:00:50.050), 2100 (...), and 4 more (--frames lists every frame)".
std::string SpanList(const std::vector<FrameSpan>& spans, const FrameClock& clock) {
  std::string out;
  for (size_t i = 0; i < spans.size() && i < kListedSpans; ++i) {
    if (i) out += ", ";
    out += Frames(spans[i]);
    // Only the span's first frame is timed, and nothing is added when the clock has no time for
    // it.
    if (const auto ms = clock.StartMs(spans[i].first)) out += " (" + ClockText(*ms) + ")";
  }
  if (spans.size() > kListedSpans) {
    // Counts spans, not frames: 14 spans give ten listed and "4 more", however long those are.
    out += ", and " + std::to_string(spans.size() - kListedSpans) + " more (--frames lists every frame)";
  }
  return out;
}

// "combed: 493 of 1234, all in the pattern", "... 2 out of the pattern: 1500-1501".
std::string CombingLine(const Segment& s, const RangeCombing& c, const FrameClock& clock) {
  if (c.combed == 0) return "combed: none";
  std::string out = "combed: " + std::to_string(c.combed) + " of " + std::to_string(c.frames);
  // An irregular range expects no combing at all, so its list holds each of its combed frames and
  // a count of frames out of the pattern would only repeat the total.
  if (s.kind == ContentKind::kIrregular) return out + ", in no steady pattern: " + SpanList(c.off_pattern, clock);
  if (c.off_pattern.empty()) return out + ", all in the pattern";
  // The number counts frames while the list shows spans, so 1500-1501 counts as 2.
  return out + ", " + std::to_string(c.off_pattern_frames) + " out of the pattern: " + SpanList(c.off_pattern, clock);
}

// `text`'s lines, each after `indent`.
std::string Indented(const std::string& text, const std::string& indent) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    // A last line without a newline still gets one, and a final newline adds no empty line: "a\nb"
    // and "a\nb\n" both give two lines.
    if (eol == std::string::npos) eol = text.size();
    out += indent + text.substr(at, eol - at) + "\n";
    at = eol + 1;
  }
  return out;
}

std::string MissingList(const std::vector<FrameSpan>& missing) {
  std::string out;
  for (size_t i = 0; i < missing.size() && i < kListedSpans; ++i) out += (i ? ", " : "") + Frames(missing[i]);
  if (missing.size() > kListedSpans) out += ", and " + std::to_string(missing.size() - kListedSpans) + " more gaps";
  return out;
}

std::string RangesHeading(size_t count, const FrameClock& clock) {
  std::string out = "ranges (" + std::to_string(count) + ")";
  // The clip's own times win over a rate when both are known.
  if (!clock.times.empty()) {
    out += ", timed by the clip's own frame times";
  } else if (clock.rate.Known()) {
    out += ", at " + FrameRateText(clock.rate) + " frames a second";
  }
  return out + ":\n";
}

// Every range with its combed frames, and for more than one its chain; the
// frames missing from the log in their place among them.
std::string RangeLines(const ClipAnalysis& a, const Fix& fix, const std::vector<FrameSpan>& missing,
                       const FrameClock& clock) {
  const std::vector<RangeCombing> combing = CombingByRange(a);
  std::string out = RangesHeading(a.segments.size(), clock);
  // Runs on through all the ranges, so a gap is printed once, ahead of the first range that starts
  // after it: a gap 50-59 comes before a range from 60.
  size_t gap = 0;
  for (size_t k = 0; k < a.segments.size(); ++k) {
    const Segment& s = a.segments[k];
    for (; gap < missing.size() && missing[gap].first < s.first; ++gap) {
      out += "  " + SpanText(missing[gap], clock) + ": not in the log\n";
    }
    out += "  " + SpanText({s.first, s.last}, clock) + ": " + DescribeSegment(s) + " (" + ConfidenceNote(a, k) + ")\n";
    out += "      " + CombingLine(s, combing[k], clock);
    // With a single range the chain is already in the fix line, so it is not repeated.
    if (a.segments.size() > 1) {
      // Needs one entry per range in the fix, in the order of the segments.
      const std::string& chain = fix.range_filters[k];
      if (!chain.empty()) {
        // An empty chain has two meanings, told apart below: a range that no fix is suggested for,
        // or one that needs no filter.
        out += "; chain: " + chain;
      } else if (fix.action == FixAction::kUnfixable && s.kind != ContentKind::kProgressive) {
        out += "; none suggested";
      } else {
        out += "; left as it is";
      }
    }
    out += "\n";
  }
  return out;
}

std::string CombedSummary(const ClipAnalysis& a, size_t frame_count, bool every_frame) {
  const size_t combed = CombedCount(a);
  std::string out = "combed frames (" + std::to_string(combed) + " of " + std::to_string(frame_count) + "): ";
  // The full list is given only for the table per frame; otherwise the frames that matter are
  // already under their ranges.
  if (every_frame || combed == 0) return out + CombedRanges(a) + "\n";
  size_t off = 0;
  for (const RangeCombing& c : CombingByRange(a)) off += c.off_pattern_frames;
  if (off == 0) return out + "all in their ranges' patterns\n";
  return out + Count(off, "frame", "frames") + " out of their ranges' patterns, listed with the ranges\n";
}

}  // namespace

std::string CombedRanges(const ClipAnalysis& a) {
  std::string text;
  const auto& v = a.frames;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].combed) continue;
    size_t j = i;
    while (j + 1 < v.size() && v[j + 1].combed && v[j + 1].frame == v[j].frame + 1) ++j;
    if (!text.empty()) text += ", ";
    text += Frames({v[i].frame, v[j].frame});
    // The loop's own step then goes to the frame after the run. Combed frames 2, 3 and 7 give
    // "2-3, 7"; frames on either side of a gap in the log stay apart.
    i = j;
  }
  return text.empty() ? "none" : text;
}

size_t CombedCount(const ClipAnalysis& a) {
  size_t combed = 0;
  // A bool adds 0 or 1.
  for (const FrameVerdict& v : a.frames) combed += v.combed;
  return combed;
}

std::string SpanText(const FrameSpan& span, const FrameClock& clock) {
  std::string out = "frames " + std::to_string(span.first) + "-" + std::to_string(span.last);
  const auto start = clock.StartMs(span.first), end = clock.EndMs(span.last);
  // Both ends must be known, or the span is given in frames alone.
  if (start && end) out += ", " + ClockText(*start) + "-" + ClockText(*end);
  return out;
}

std::string FixLine(const Fix& fix, const ReportOptions& options, const std::vector<FrameSpan>& missing) {
  switch (fix.action) {
    case FixAction::kNothing: return "fix: nothing to do (" + fix.note + ")";
    case FixAction::kUnfixable: return "fix: none suggested: " + fix.note;
    // Only this action goes on to the command below.
    case FixAction::kFilter: break;
  }
  std::string out = "fix: " + FfmpegCommand(fix, options.input, options.output, options.shell) + "\n     (" +
                    fix.note + ")";
  if (!OutputTakesAudio(options.output)) {
    out += "\n     (without the audio: " + options.output.substr(options.output.rfind('.')) +
           " holds video alone; a .mkv output keeps it)";
  }
  if (!missing.empty()) {
    out += "\n     (frames " + MissingList(missing) + " are not in the log: the command treats them as the range "
           "before them)";
  }
  return out;
}

std::string ScriptLines(const Fix& fix, const ClipAnalysis& a) {
  if (fix.action != FixAction::kFilter) return "";
  const std::string avisynth = AvisynthFix(fix, a);
  std::string out = "     AviSynth:";
  // Must come before the test for one line, which an empty text would pass too: npos + 1 wraps to
  // 0, its size.
  if (avisynth.empty()) {
    out += " none: " + AvisynthNone(fix) + "\n";
  } else if (avisynth.find('\n') + 1 == avisynth.size()) {
    out += " " + avisynth;  // one line
  } else {
    out.append("\n").append(Indented(avisynth, "       "));
  }
  return out + "     VapourSynth:\n" + Indented(VapourSynthFix(fix, a), "       ");
}

std::string FormatReport(const std::vector<FrameScores>& frames, const ClipAnalysis& a,
                         const ReportOptions& options) {
  const Fix fix = SuggestFix(a);
  const std::vector<FrameSpan> missing = MissingFrames(frames);
  std::string out =
      ClipVerdict(a) + "\n" + AssumedLine(a) + FixLine(fix, options, missing) + "\n" + ScriptLines(fix, a) + "\n";
  out += RangeLines(a, fix, missing, options.clock) + "\n";
  if (options.frame_table) {
    out += " frame  cleanest      score  in-frame  combs\n";
    char line[96];
    for (size_t i = 0; i < frames.size(); ++i) {
      // Scores and verdicts are paired by index, so the analysis must come from these same frames
      // in the same order.
      const FrameVerdict& v = a.frames[i];
      // cleanest is used as the index into the frame's scores, so the score column shows the value
      // of the column named beside it.
      std::snprintf(line, sizeof line, "%6u  %-5s (%d)  %8u  %8u  %s\n", v.frame, ColumnName(v.cleanest),
                    v.cleanest, frames[i].score[v.cleanest], frames[i].score[kCtCb], v.combed ? "yes" : "no");
      out += line;
    }
    out += "\n";
  }
  return out + CombedSummary(a, frames.size(), options.frame_table);
}

std::string ConfidenceText(const Segment& s) {
  char value[16];
  // Two decimals are for reading only; ConfidenceWord gets the value unrounded.
  std::snprintf(value, sizeof value, "%.2f", static_cast<double>(s.confidence));
  return std::string(ConfidenceWord(s.confidence)) + ", " + value;
}

std::string ConfidenceNote(const ClipAnalysis& a, size_t k) {
  std::string out = "confidence " + ConfidenceText(a.segments[k]);
  // Where another reading fits about as well, say which.
  if (a.segments[k].confidence < kMediumConfidence && k < a.runners_up.size()) {
    out += "; next best: " + DescribeSegment(a.runners_up[k]);
  }
  return out;
}

std::string AssumedLine(const ClipAnalysis& a) {
  if (!a.assumed) return "";
  std::string out = std::string("assumed ") + InfoOf(*a.assumed).description + " for the whole clip; frames that do not fit it: ";
  if (a.not_fitting.empty()) out += "none";
  for (size_t k = 0; k < a.not_fitting.size(); ++k) {
    if (k) out += ", ";
    out += std::to_string(a.not_fitting[k].first);
    // A span of one frame is printed as a single number, so 12-13 and 40-40 read "12-13, 40".
    if (a.not_fitting[k].last > a.not_fitting[k].first) out.append("-").append(std::to_string(a.not_fitting[k].last));
  }
  return out + "\n";
}
