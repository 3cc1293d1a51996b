// The report command: `vantrice report [options] LOG...`, also the program
// vantrice-report. Reads comb logs and prints the verdict, the fix, a plot,
// JSON, or one line per log.
#pragma once

#include <string>
#include <vector>

#include "tools/report/block_log.h"
#include "tools/report/clip_pictures.h"
#include "tools/report/report_text.h"
#include "tools/report/score_log.h"
#include "tools/report/verdict.h"

// Runs the command on its arguments (the program's name not among them);
// messages begin with `program` ("vantrice report", "vantrice-report").
// Returns the exit code: 0, 1 for a log or file that cannot be used, 2 for
// a usage error.
int ReportCommand(const std::vector<std::string>& args, const std::string& program);

// What to write about one clip beside the text report; shared by every
// command that reports (report, analyse).
struct ReportOutputs {
  std::string svg, json;  // file names; empty: none. json "-": standard output, instead of the text
  std::string html;       // the page's file name (a folder for many logs); empty: none
  size_t picture_limit = kDefaultPictureLimit;  // bytes of the page's pictures, at most; 0: none
  ReportOptions report;
  AnalysisOptions analysis;
};

// Takes the report option at args[i], if it is one, into `outputs` and moves
// i past its value: true. A report option given wrongly sets `problem`.
// Anything else: false, nothing changed.
bool ParseReportOption(const std::vector<std::string>& args, size_t& i, ReportOutputs& outputs,
                       std::string& problem);

// The lines of the usage that ParseReportOption's options take.
const char* ReportOptionsUsage();

// Writes `data` to the file `path`, or to standard output for "-": true, or
// false with a message beginning with `program`.
bool WriteReportFile(const std::string& path, const std::string& data, const std::string& program);

// Writes the report of the clip whose scores are `frames` (`name` is the
// log's name, for the JSON and messages): the plot and the JSON where asked,
// then the text on standard output; a warning on standard error when frames
// are missing from the log. `blocks`, where there is one, is the clip's
// block file (block_log.h). Returns the exit code: 0, 1 with a message
// beginning with `program` when an output cannot be written, 2 when the
// shell asked for cannot pass a file name.
int WriteReports(const std::string& name, const std::vector<FrameScores>& frames, const ReportOutputs& outputs,
                 const std::string& program, const BlockLog* blocks = nullptr);
