/*
 * Builds the report as one HTML page with all its data inside. HtmlReportOfClip decides whether
 * pictures are made and which frame rate counts, then HtmlReport gathers the JSON report, the
 * page's own values and the packed frames into script elements. HtmlPage sets these into the
 * template through FillTemplate. Escaping happens at fixed points on the way: JsonString for
 * single strings, ScriptSafeJson for the finished JSON, MarkupEscape for title and version.
 * FillTemplate itself inserts values as they are.
 */
#include "tools/report/html_report.h"

#include <algorithm>

#include "tools/report/fix_advice.h"
#include "tools/report/html_assets.h"
#include "tools/report/html_frame_data.h"
#include "tools/report/markup_escape.h"
#include "tools/report/json_report.h"
#include "tools/report/script_fix.h"
#include "vantrice_version.h"

namespace {

// These words go into the JSON between quotes without escaping, so a new one must hold no quote or
// backslash.
const char* RoleWord(PictureRole role) {
  switch (role) {
    case PictureRole::kPattern: return "pattern";
    case PictureRole::kWorst: return "worst";
    case PictureRole::kBreak: return "break";
  }
  return "";
}

std::string DataUrl(const std::string& jpeg) { return JsonString("data:image/jpeg;base64," + Base64(jpeg)); }

// An empty `fixed` picture becomes null rather than a data URL without content; the caption is
// written either way.
std::string PicturesJson(const ClipPictures& p) {
  std::string out = "[";
  for (size_t i = 0; i < p.pictures.size(); ++i) {
    const ClipPicture& c = p.pictures[i];
    out += i ? ",\n" : "\n";
    out += "{\"frame\": " + std::to_string(c.choice.frame) + ", \"range\": " + std::to_string(c.choice.range) +
           ", \"role\": \"" + RoleWord(c.choice.role) + "\", \"worst\": " + (c.choice.worst ? "true" : "false") +
           ", \"crop\": [" + std::to_string(c.crop.x) + ", " + std::to_string(c.crop.y) + ", " +
           std::to_string(c.crop.width) + ", " + std::to_string(c.crop.height) + "]" +
           ", \"as_is\": " + DataUrl(c.as_is) + ", \"fixed\": " + (c.fixed.empty() ? "null" : DataUrl(c.fixed)) +
           ", \"fixed_caption\": " + JsonString(c.fixed_how.caption) + "}";
  }
  return out + "]";
}

// A problem replaces the whole note. Otherwise the size given is the first picture's crop,
// standing for them all.
std::string PicturesNote(const ClipPictures& p, const std::string& clip) {
  if (!p.problem.empty()) return p.problem;
  std::string note = std::to_string(p.pictures.size()) + " frames as pictures, cut from " + clip + " with ffmpeg (" +
                     (p.pictures.empty() ? std::string("none")
                                         : std::to_string(p.pictures[0].crop.width) + "x" +
                                               std::to_string(p.pictures[0].crop.height)) +
                     " of " + std::to_string(p.width) + "x" + std::to_string(p.height) + " where it combs most)";
  // The limit is in bytes and is rounded down to whole KB: 1,536 shows as 1.
  if (p.left_out) {
    note += "; " + std::to_string(p.left_out) + " more left out at the limit of " + std::to_string(p.limit / 1024) +
            " KB (--picture-limit)";
  }
  return note;
}

// The fix as a command line for each shell the report quotes for.
std::string CommandsJson(const Fix& fix, const ReportOptions& options) {
  std::string out = "{";
  for (Shell shell : {Shell::kPosix, Shell::kCmd, Shell::kPowerShell}) {
    const std::string command = FfmpegCommand(fix, options.input, options.output, shell);
    // Only the opening brace is there before the first entry, so a size above 1 means a comma is
    // due. A shell gets null when there is no command or when it can't pass the input or output
    // name, so each shell keeps its key.
    out += std::string(out.size() > 1 ? ", " : "") + "\"" + ShellName(shell) +
           "\": " + (command.empty() || !ShellCanPass(options.input, shell) || !ShellCanPass(options.output, shell)
                         ? std::string("null")
                         : JsonString(command));
  }
  return out + "}";
}

}  // namespace

// In valid JSON "<" occurs only inside strings, where the escape reads back as the same character.
// A clip named "</script>" thus arrives unchanged without ending the element.
std::string ScriptSafeJson(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<') out += "\\u003c";
    else out += c;
  }
  return out;
}

std::string FillTemplate(std::string page, const std::vector<std::pair<std::string, std::string>>& values) {
  // Every place is found before any is filled, so that a value holding
  // "{{...}}" fills nothing.
  std::vector<std::pair<size_t, size_t>> places;  // (offset, value)
  // A name may stand in several places and each is recorded; a mark in the page that no value
  // names stays as it is.
  for (size_t v = 0; v < values.size(); ++v) {
    const std::string mark = "{{" + values[v].first + "}}";
    for (size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at + mark.size())) {
      places.push_back({at, v});
    }
  }
  // The search went name by name, while the copying below needs the places in page order.
  std::sort(places.begin(), places.end());
  std::string out;
  size_t from = 0;
  for (const auto& [at, v] : places) {
    out.append(page, from, at - from);
    out += values[v].second;
    // The 4 are the two pairs of braces: {{TITLE}} is 5 + 4 = 9 characters long.
    from = at + values[v].first.size() + 4;
  }
  out.append(page, from, std::string::npos);
  return out;
}

// Only version and title are escaped here; `data` and `script` go in raw, so the caller must have
// made them fit for HTML.
std::string HtmlPage(const std::string& title, const std::string& data, const std::string& script) {
  return FillTemplate(html_assets::page_html, {{"VERSION", MarkupEscape(VANTRICE_VERSION)},
                                               {"TITLE", MarkupEscape(title)},
                                               {"STYLE", html_assets::report_css},
                                               {"DATA", data},
                                               {"SCRIPT", script}});
}

std::string HtmlReport(const std::string& log_name, const std::vector<FrameScores>& frames, const ClipAnalysis& a,
                       const ReportOptions& options, const ClipPictures* pictures, FrameRate rate) {
  const Fix fix = SuggestFix(a);
  std::string page = "{\"version\": " + JsonString(VANTRICE_VERSION) +
                     ", \"clip\": " + (options.input.empty() ? std::string("null") : JsonString(options.input));
  if (rate.num > 0 && rate.den > 0) {
    // Both terms must match exactly: 60000/2002 would not count as 30000/1001. A given rate equal
    // to the clip's is also labelled as the clip's.
    const bool clips = pictures && pictures->rate_num == static_cast<int>(rate.num) &&
                       pictures->rate_den == static_cast<int>(rate.den);
    page += ", \"fps\": [" + std::to_string(rate.num) + ", " + std::to_string(rate.den) + "], \"fps_from\": " +
            JsonString(clips ? "the clip's" : "as given");
  } else {
    page += ", \"fps\": null";
  }
  page += ",\n\"commands\": " + CommandsJson(fix, options) + ", \"avisynth_none\": " + JsonString(AvisynthNone(fix));
  if (pictures) {
    page += ",\n\"pictures_note\": " + JsonString(PicturesNote(*pictures, options.input)) +
            ",\n\"pictures\": " + PicturesJson(*pictures);
  } else {
    // Both branches write the same two keys, here with an empty list.
    page += ",\n\"pictures_note\": " +
            JsonString("no pictures: give the clip (--input CLIP) to see its frames beside the frames after the fix") +
            ", \"pictures\": []";
  }
  page += "}";
  const std::string report = JsonReport(log_name, frames, a, options, false);
  // The report and the page's values are joined first and escaped together, so no part can be
  // missed. The packed frames need no escaping, as base64 has no "<".
  return HtmlPage("vantrice: " + ClipVerdict(a) + " — " + log_name,
                  "<script type=\"application/json\" id=\"vantrice-report\">" +
                      ScriptSafeJson("{\"report\": " + report + ", \"page\": " + page + "}") +
                      "</script>\n<script type=\"text/plain\" id=\"vantrice-frames\">" +
                      PackedFramesForPage(frames, a) + "</script>",
                  html_assets::report_js);
}

std::string HtmlReportOfClip(const std::string& log_name, const std::vector<FrameScores>& frames,
                             const ClipAnalysis& a, const ReportOptions& options, size_t picture_limit,
                             std::string& warning) {
  // On this path `warning` is left as the caller passed it.
  if (options.input.empty() || picture_limit == 0) {
    return HtmlReport(log_name, frames, a, options, nullptr, options.clock.rate);
  }
  // The pictures come first because the clip's rate is learned along with them.
  const ClipPictures pictures = MakeClipPictures(options.input, frames, a, SuggestFix(a), picture_limit);
  warning = pictures.problem;
  // The clip's own rate wins over the one in the options. Both terms are checked to be above 0
  // before the casts, since a negative number would turn into a huge unsigned one.
  const FrameRate clips = pictures.rate_num > 0 && pictures.rate_den > 0
                              ? FrameRate{static_cast<uint32_t>(pictures.rate_num), static_cast<uint32_t>(pictures.rate_den)}
                              : options.clock.rate;
  return HtmlReport(log_name, frames, a, options, &pictures, clips);
}
