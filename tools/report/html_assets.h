// The HTML report's page templates, script and style, as the files in
// tools/report/html/ hold them; the build embeds them (cmake/embed_files.cmake).
#pragma once

namespace html_assets {

extern const char report_html[];   // the page of one clip, with {{...}} places
extern const char summary_html[];  // the table of many
extern const char report_css[];    // the style of both
extern const char report_js[];
extern const char summary_js[];

}  // namespace html_assets
