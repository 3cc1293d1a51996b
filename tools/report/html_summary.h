// Many clips as HTML: a folder with one page per log (html_report.h) and
// index.html, a table of them all, one row per log linking to its page,
// sorted by any column.
#pragma once

#include <set>
#include <string>
#include <vector>

// A file name in the folder for the page of `log_name`: its last part with
// anything but letters, digits, '.', '-' and '_' made '_', then ".html";
// made unique among `taken` (which it joins) with "-2", "-3", ...
std::string PageFileName(const std::string& log_name, std::set<std::string>& taken);

// The table: `records` as JsonReport without frames, `pages` the file name of
// each one's page; `unread` the messages of logs that could not be read.
std::string HtmlSummary(const std::vector<std::string>& records, const std::vector<std::string>& pages,
                        const std::vector<std::string>& unread);
