/*
 * Picks a distinct page name for each log and builds the index page, whose script reads the
 * records, page names and unread messages from one embedded JSON block.
 */
#include "tools/report/html_summary.h"

#include "tools/report/html_assets.h"
#include "tools/report/html_report.h"
#include "tools/report/json_report.h"

std::string PageFileName(const std::string& log_name, std::set<std::string>& taken) {
  const size_t slash = log_name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? log_name : log_name.substr(slash + 1);
  for (char& c : base) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (!plain) c = '_';
  }
  // Never a hidden file, nor the table's own name.
  if (base.empty() || base[0] == '.') base = "log" + base;
  // Renamed here, a log called "index" gets "index-log.html"; left to the loop below it would
  // become "index-2.html".
  if (base == "index") base = "index-log";
  std::string name = base + ".html";
  // With the same set passed each time, "a/b c.log" gives "b_c.log.html" and a second such log
  // "b_c.log-2.html".
  for (int n = 2; taken.count(name) || name == "index.html"; ++n) name = base + "-" + std::to_string(n) + ".html";
  taken.insert(name);
  return name;
}

std::string HtmlSummary(const std::vector<std::string>& records, const std::vector<std::string>& pages,
                        const std::vector<std::string>& unread) {
  std::string data = "{\"logs\": [";
  // The records are JSON objects already and go in raw, while page names and messages are plain
  // text and need quoting.
  for (size_t i = 0; i < records.size(); ++i) data += (i ? ",\n" : "\n") + records[i];
  data += "], \"pages\": [";
  for (size_t i = 0; i < pages.size(); ++i) data += (i ? ", " : "") + JsonString(pages[i]);
  data += "], \"unread\": [";
  for (size_t i = 0; i < unread.size(); ++i) data += (i ? ", " : "") + JsonString(unread[i]);
  data += "]}";
  return HtmlPage("vantrice: " + std::to_string(records.size()) + " clips",
                  "<script type=\"application/json\" id=\"vantrice-summary\">" + ScriptSafeJson(data) + "</script>",
                  html_assets::summary_js);
}
