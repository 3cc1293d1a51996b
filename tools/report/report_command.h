// The report command: `vantrice report [options] LOG...`, also the program
// vantrice-report. Reads comb logs and prints the verdict, the fix, a plot,
// JSON, or one line per log.
#pragma once

#include <string>
#include <vector>

// Runs the command on its arguments (the program's name not among them);
// messages begin with `program` ("vantrice report", "vantrice-report").
// Returns the exit code: 0, 1 for a log or file that cannot be used, 2 for
// a usage error.
int ReportCommand(const std::vector<std::string>& args, const std::string& program);
