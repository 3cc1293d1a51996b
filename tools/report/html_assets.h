// The HTML report's page templates, script and style, as the files in
// tools/report/html/ hold them; the build embeds them (cmake/embed_files.cmake).
#pragma once

namespace html_assets {

extern const char page_html[];   // a page, with {{...}} places for its data and script
extern const char report_css[];  // the style of the report and the table
extern const char report_js[];
extern const char summary_js[];

}  // namespace html_assets
