// The report as one HTML page that opens from disk and fetches nothing: the
// verdict, the fix for every shell and host, the ranges, a timeline of the
// scores to zoom from the whole clip down to single frames, and, where the
// clip is at hand, pictures of its frames as they are and after the fix.
// The page's script and style are the files of tools/report/html/.
#pragma once

#include <string>
#include <vector>

#include "tools/report/clip_pictures.h"
#include "tools/report/frame_clock.h"
#include "tools/report/report_text.h"
#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

// The page. `pictures` may be null (no clip); `rate` gives the time axis.
std::string HtmlReport(const std::string& log_name, const std::vector<FrameScores>& frames,
                       const ClipAnalysis& analysis, const ReportOptions& options, const ClipPictures* pictures,
                       FrameRate rate);

// The page as `vantrice report --html` writes it: with pictures made from
// options.input where it names a clip and `picture_limit` is not 0, the
// time axis at the clip's rate (else at options.clock's). Why there are no
// pictures, where asked for, goes to `warning`.
std::string HtmlReportOfClip(const std::string& log_name, const std::vector<FrameScores>& frames,
                             const ClipAnalysis& analysis, const ReportOptions& options, size_t picture_limit,
                             std::string& warning);

// `text` for inside a <script> element's JSON: "<" written as \u003c, so
// that no string in it can end the element.
std::string ScriptSafeJson(const std::string& json);

// A page of the template (tools/report/html/page.html): its `title`, its
// `data` (script elements, made safe with ScriptSafeJson) and `script`.
std::string HtmlPage(const std::string& title, const std::string& data, const std::string& script);

// `page` with each {{NAME}} of `values` put in its place.
std::string FillTemplate(std::string page, const std::vector<std::pair<std::string, std::string>>& values);
