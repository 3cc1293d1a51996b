/*
 * Writes a clip's analysis as a JSON object, built up as one string. JsonReport works out the fix
 * and the combing of each range once, then walks the ranges, reading both by the range's index.
 * Small helpers turn each value into a JSON literal, or into null where the value has no meaning
 * for that range or clip. Free text passes through JsonString, which escapes control characters
 * and replaces malformed bytes. JsonSummary takes finished reports and only indents and joins
 * them.
 */
#include "tools/report/json_report.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tools/report/range_combing.h"
#include "tools/report/script_fix.h"

namespace {

const char* KindWord(ContentKind kind) {
  switch (kind) {
    case ContentKind::kProgressive: return "progressive";
    case ContentKind::kInterlaced: return "interlaced";
    case ContentKind::kTelecined: return "telecined";
    case ContentKind::kStill: return "still";
    case ContentKind::kIrregular: return "irregular";
  }
  return "";
}

// OrderWord's empty string for an unknown order becomes a JSON null, not an empty string.
std::string OrderValue(FieldOrder order) {
  const std::string word = OrderWord(order);
  return word.empty() ? "null" : JsonString(word);
}

std::string StringOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

// A telecined range's phase; null for other kinds and for shifted 2:2,
// whose every frame combs.
std::string PhaseValue(const Segment& s) {
  if (s.kind != ContentKind::kTelecined || s.cadence == Cadence::kShifted22) return "null";
  return std::to_string(s.phase);
}

// A confidence to two decimals.
std::string ConfidenceValue(float c) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(c));
  return text;
}

std::string CadenceValue(const Segment& s) {
  return s.kind == ContentKind::kTelecined ? JsonString(InfoOf(s.cadence).name) : "null";
}

// Length of the UTF-8 sequence at `p` (of `left` bytes), 0 when it is not one.
size_t Utf8Length(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  size_t n = 0;
  uint32_t code = 0;
  if (c < 0x80) return 1;
  // The lead byte's top bits give the length and its remaining bits start the code point. For C3
  // A9, n is 2 and code starts as 3; the loop then makes it (3 << 6) | 0x29 = 0xE9.
  if ((c & 0xE0) == 0xC0) n = 2, code = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) n = 3, code = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) n = 4, code = c & 0x07;
  else return 0;
  // Must come before the loop, which would otherwise read past the end when the text stops in the
  // middle of a sequence.
  if (left < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  // kLeast is indexed by length: C0 80 decodes to 0, below the 0x80 a two-byte form must reach, so
  // it is rejected.
  if (code < kLeast[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return n;
}

// Seconds to the millisecond, "12.345"; null when not known.
std::string Seconds(std::optional<int64_t> ms) {
  if (!ms) return "null";
  char text[32];
  // The sign is written apart from the digits because whole seconds alone would lose it: -500 ms
  // divides to 0 and must still read "-0.500".
  std::snprintf(text, sizeof text, "%s%lld.%03lld", *ms < 0 ? "-" : "", static_cast<long long>(std::llabs(*ms) / 1000),
                static_cast<long long>(std::llabs(*ms) % 1000));
  return text;
}

// [[first, last], ...]
std::string Spans(const std::vector<FrameSpan>& spans) {
  std::string out = "[";
  for (size_t i = 0; i < spans.size(); ++i) {
    out += (i ? ", [" : "[") + std::to_string(spans[i].first) + ", " + std::to_string(spans[i].last) + "]";
  }
  return out + "]";
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      const size_t n = Utf8Length(p + i, text.size() - i);
      // Only one byte is skipped, so that a valid character right after a broken one survives: E2
      // 82 41 gives two replacements and then "A".
      if (n == 0) {
        out += "\\ufffd";
        ++i;
        continue;
      }
      // A whole sequence is copied at once; the continue skips the single-byte step at the end of
      // the loop.
      out.append(text, i, n);
      i += n;
      continue;
    }
    ++i;
  }
  return out + "\"";
}

std::string OrderWord(FieldOrder order) {
  switch (order) {
    case FieldOrder::kTopFirst: return "tff";
    case FieldOrder::kBottomFirst: return "bff";
    default: return "";
  }
}

// A clip with no ranges at all also comes out as "mixed", since only a count of exactly one names
// a kind.
std::string ClipKind(const ClipAnalysis& a) {
  return a.segments.size() == 1 ? KindWord(a.segments[0].kind) : "mixed";
}

// Ranges without an order don't count against the rest: top, unknown, top gives top, while top and
// bottom together give unknown.
FieldOrder ClipOrder(const ClipAnalysis& a) {
  FieldOrder order = FieldOrder::kUnknown;
  for (const Segment& s : a.segments) {
    if (s.order == FieldOrder::kUnknown) continue;
    if (order != FieldOrder::kUnknown && order != s.order) return FieldOrder::kUnknown;
    order = s.order;
  }
  return order;
}

std::string JsonReport(const std::string& log_name, const std::vector<FrameScores>& frames, const ClipAnalysis& a,
                       const ReportOptions& options, bool frame_records) {
  // Both results are indexed by range below, so each needs an entry for every segment, in the same
  // order.
  const Fix fix = SuggestFix(a);
  const std::vector<RangeCombing> combing = CombingByRange(a);
  const FrameClock& clock = options.clock;
  // Phase and cadence are given for the clip only when one telecined range covers it; otherwise
  // they stand in the ranges alone.
  const bool one_telecine = a.segments.size() == 1 && a.segments[0].kind == ContentKind::kTelecined;
  std::string out = "{\n";
  out += "  \"log\": " + JsonString(log_name) + ",\n";
  out += "  \"frames_logged\": " + std::to_string(frames.size()) + ",\n";
  out += "  \"verdict\": " + JsonString(ClipVerdict(a)) + ",\n";
  out += "  \"kind\": " + JsonString(ClipKind(a)) + ",\n";
  out += "  \"order\": " + OrderValue(ClipOrder(a)) + ",\n";
  out += "  \"phase\": " + (one_telecine ? PhaseValue(a.segments[0]) : std::string("null")) + ",\n";
  out += "  \"combed_frames\": " + std::to_string(CombedCount(a)) + ",\n";
  out += "  \"ranges\": [";
  for (size_t k = 0; k < a.segments.size(); ++k) {
    const Segment& s = a.segments[k];
    out += k ? ",\n" : "\n";
    out += "    {\"first\": " + std::to_string(s.first) + ", \"last\": " + std::to_string(s.last) +
           ", \"kind\": " + JsonString(KindWord(s.kind)) + ", \"order\": " + OrderValue(s.order) +
           ", \"phase\": " + PhaseValue(s) +
           ", \"description\": " + JsonString(DescribeSegment(s)) +
           ", \"filter\": " + StringOrNull(fix.range_filters[k]) + ", \"cadence\": " + CadenceValue(s) +
           ", \"start_time\": " + Seconds(clock.StartMs(s.first)) + ", \"end_time\": " + Seconds(clock.EndMs(s.last)) +
           ", \"combed_frames\": " + std::to_string(combing[k].combed) +
           ", \"off_pattern\": " + Spans(combing[k].off_pattern) +
           ", \"confidence\": " + ConfidenceValue(s.confidence) + "}";
  }
  out += "\n  ],\n";
  const char* action = fix.action == FixAction::kNothing ? "nothing" :
                       fix.action == FixAction::kFilter ? "filter" : "unfixable";
  // For "exact" and "audio", null means there is no filter to speak of, which differs from false.
  // The filter option follows the fix: a joined one needs ffmpeg's -filter_complex, a plain chain
  // goes with -vf.
  out += "  \"fix\": {\"action\": " + JsonString(action) +
         ", \"filter_option\": " + StringOrNull(fix.action != FixAction::kFilter ? "" :
                                                fix.joined ? "-filter_complex" : "-vf") +
         ", \"filter\": " + StringOrNull(fix.filter) +
         ", \"command\": " + StringOrNull(FfmpegCommand(fix, options.input, options.output, options.shell)) +
         ", \"note\": " + JsonString(fix.note) +
         ", \"exact\": " + (fix.action != FixAction::kFilter ? "null" : fix.exact ? "true" : "false") +
         ", \"variable_rate\": " + (fix.variable_rate ? "true" : "false") +
         ", \"avisynth\": " + StringOrNull(AvisynthFix(fix, a)) +
         ", \"vapoursynth\": " + StringOrNull(VapourSynthFix(fix, a)) +
         ", \"shell\": " + JsonString(ShellName(options.shell)) +
         ", \"audio\": " + (fix.action != FixAction::kFilter ? "null" : OutputTakesAudio(options.output) ? "true" : "false") +
         "}";
  // From here on each part brings its own leading comma, so that the optional frame records can be
  // left out without leaving a stray one.
  out += ",\n  \"cadence\": " + (one_telecine ? CadenceValue(a.segments[0]) : std::string("null"));
  if (frame_records) {
    out += ",\n  \"frames\": [";
    for (size_t i = 0; i < frames.size(); ++i) {
      // Verdicts and scores are paired by position, not by frame number, so a.frames must follow
      // the order of `frames` and be at least as long.
      const FrameVerdict& v = a.frames[i];
      out += i ? ",\n" : "\n";
      out += "    {\"frame\": " + std::to_string(v.frame) + ", \"cleanest\": " + std::to_string(v.cleanest) +
             ", \"cleanest_weave\": " + JsonString(ColumnName(v.cleanest)) +
             ", \"cleanest_score\": " + std::to_string(frames[i].score[v.cleanest]) +
             ", \"in_frame_score\": " + std::to_string(frames[i].score[kCtCb]) +
             ", \"combed\": " + (v.combed ? "true" : "false") + "}";
    }
    out += "\n  ]";
  }
  out += ",\n  \"frame_rate\": " + (clock.rate.Known() ? JsonString(FrameRateText(clock.rate)) : std::string("null"));
  out += ",\n  \"missing_frames\": " + Spans(MissingFrames(frames));
  out += ",\n  \"assumed\": " + (a.assumed ? JsonString(InfoOf(*a.assumed).name) : std::string("null"));
  // Null says that no cadence was assumed; an empty list says that one was and no span failed to
  // fit it.
  out += ",\n  \"not_fitting\": " + (a.assumed ? Spans(a.not_fitting) : std::string("null"));
  return out + "\n}\n";
}

std::string JsonSummary(const std::vector<std::string>& reports) {
  std::string out = "{\"logs\": [";
  for (size_t i = 0; i < reports.size(); ++i) {
    out += i ? ",\n" : "\n";
    // Each report is an object of its own; indent it one level more.
    std::string body = reports[i];
    while (!body.empty() && body.back() == '\n') body.pop_back();
    // JsonString escapes line breaks inside strings, so the ones found here are layout and
    // indenting after them changes no value. The search resumes just past each break, on the
    // inserted spaces. Trailing breaks are gone by now, which keeps the separating comma right
    // behind the closing brace.
    for (size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 1)) body.insert(at + 1, "  ");
    out += "  " + body;
  }
  // Without reports the brackets close on the same line, giving {"logs": []}.
  return out + (reports.empty() ? "]}\n" : "\n]}\n");
}
