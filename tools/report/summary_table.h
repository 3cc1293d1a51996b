// The table of many logs: one tab-separated line per log, for a library of
// captures (`column -ts $'\t'` lines it up).
#pragma once

#include <string>

#include "tools/report/verdict.h"

// "log  kind  order  phase  combed  fix" with tabs between.
std::string SummaryHeader();

// One log's line: its name, the kind of the clip (mixed for several ranges),
// the order and phase ("-" where there is none), combed frames "12/159", and
// the filter to apply, "nothing to do" or "none suggested".
std::string SummaryLine(const std::string& log_name, const ClipAnalysis& analysis);
