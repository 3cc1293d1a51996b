#include "tools/report/report_text.h"

#include <cstdio>

#include "tools/report/script_fix.h"

std::string CombedRanges(const ClipAnalysis& a) {
  std::string text;
  const auto& v = a.frames;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].combed) continue;
    size_t j = i;
    while (j + 1 < v.size() && v[j + 1].combed && v[j + 1].frame == v[j].frame + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(v[i].frame);
    if (j > i) {
      text += '-';
      text += std::to_string(v[j].frame);
    }
    i = j;
  }
  return text.empty() ? "none" : text;
}

size_t CombedCount(const ClipAnalysis& a) {
  size_t combed = 0;
  for (const FrameVerdict& v : a.frames) combed += v.combed;
  return combed;
}

std::string FixLine(const Fix& fix, const ReportOptions& options) {
  switch (fix.action) {
    case FixAction::kNothing: return "fix: nothing to do (" + fix.note + ")";
    case FixAction::kUnfixable: return "fix: none suggested: " + fix.note;
    case FixAction::kFilter: break;
  }
  return "fix: " + FfmpegCommand(fix, options.input, options.output) + "\n     (" + fix.note + ")";
}

namespace {

// `text`'s lines, each after `indent`.
std::string Indented(const std::string& text, const std::string& indent) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    out += indent + text.substr(at, eol - at) + "\n";
    at = eol + 1;
  }
  return out;
}

}  // namespace

std::string ScriptLines(const Fix& fix, const ClipAnalysis& a) {
  if (fix.action != FixAction::kFilter) return "";
  const std::string avisynth = AvisynthFix(fix, a);
  std::string out = "     AviSynth:";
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
  std::string out = ClipVerdict(a) + "\n" + ReadingLines(a) + FixLine(fix, options) + "\n" + ScriptLines(fix, a) + "\n";
  if (a.segments.size() > 1) {
    out += "ranges (" + std::to_string(a.segments.size()) + "), each with its chain:\n";
    for (size_t k = 0; k < a.segments.size(); ++k) {
      const std::string& chain = fix.range_filters[k];
      out += "  " + RangeText(a.segments[k]) + " (confidence " + ConfidenceText(a.segments[k]) + "): ";
      if (!chain.empty()) {
        out += chain;
      } else if (fix.action == FixAction::kUnfixable && a.segments[k].kind != ContentKind::kProgressive) {
        out += "none suggested";
      } else {
        out += "left as it is";
      }
      out += "\n";
    }
    out += "\n";
  }
  if (options.frame_table) {
    out += " frame  cleanest      score  in-frame  combs\n";
    char line[96];
    for (size_t i = 0; i < frames.size(); ++i) {
      const FrameVerdict& v = a.frames[i];
      std::snprintf(line, sizeof line, "%6u  %-5s (%d)  %8u  %8u  %s\n", v.frame, ColumnName(v.cleanest),
                    v.cleanest, frames[i].score[v.cleanest], frames[i].score[kCtCb], v.combed ? "yes" : "no");
      out += line;
    }
    out += "\n";
  }
  out += "combed frames (" + std::to_string(CombedCount(a)) + " of " + std::to_string(frames.size()) +
         "): " + CombedRanges(a) + "\n";
  return out;
}

std::string ConfidenceText(const Segment& s) {
  char value[16];
  std::snprintf(value, sizeof value, "%.2f", static_cast<double>(s.confidence));
  return std::string(ConfidenceWord(s.confidence)) + ", " + value;
}

std::string ReadingLines(const ClipAnalysis& a) {
  std::string out;
  if (a.segments.size() == 1) {
    out += "confidence " + ConfidenceText(a.segments[0]);
    if (!a.runners_up.empty()) out += "; next best: " + DescribeSegment(a.runners_up[0]);
    out += "\n";
  }
  if (a.assumed) {
    out += std::string("assumed ") + InfoOf(*a.assumed).description + " for the whole clip; frames that do not fit it: ";
    if (a.not_fitting.empty()) out += "none";
    for (size_t k = 0; k < a.not_fitting.size(); ++k) {
      const auto [first, last] = a.not_fitting[k];
      if (k) out += ", ";
      out += std::to_string(first);
      if (last > first) out.append("-").append(std::to_string(last));
    }
    out += "\n";
  }
  return out;
}
