// The command line of vantrice-run.
#pragma once

#include <string>
#include <vector>

struct RunOptions {
    std::string script_path;     // empty with -e
    std::string inline_script;   // the text given with -e
    bool has_inline = false;
    std::string output_path;     // -o; "-" is standard output
    int start = 0;
    int end = -1;                // -1: the clip's last frame
    bool info = false;
    bool force_progress = false;
    bool quiet = false;
    bool read_ahead = true;      // --no-read-ahead: sources decode on the requesting thread
    bool help = false;
    bool version = false;
};

// Throws UsageError for anything it cannot accept.
RunOptions ParseRunOptions(const std::vector<std::string>& args);

struct UsageError {
    std::string message;
};

// The usage, with `program` as the command's name.
std::string RunUsageText(const std::string& program = "vantrice-run");
