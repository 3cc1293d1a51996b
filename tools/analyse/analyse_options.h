// The command line of `vantrice analyse`.
#pragma once

#include <string>
#include <vector>

#include "tools/report/report_command.h"

struct AnalyseOptions {
    std::vector<std::string> inputs;  // "-": Y4M on standard input
    std::string log;                  // --log FILE: one input's log
    std::string logs;                 // --logs DIR: DIR/<name>.log for each input
    int threshold;                    // the filter's noise threshold
    int jobs = 1;                     // inputs analysed at once
    bool quiet = false;
    bool force_progress = false;
    bool help = false;
    bool version = false;
    ReportOutputs outputs;            // the report's options, shared with `report`
};

struct AnalyseUsageError {
    std::string message;
};

// Throws AnalyseUsageError for anything it cannot accept.
AnalyseOptions ParseAnalyseOptions(const std::vector<std::string>& args);

std::string AnalyseUsageText(const std::string& program);
